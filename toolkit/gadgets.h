// Numbered gadgets: the registry that maps a gadget number to its GTK widgets, its window and
// its place. Gadget kinds build on this (toolkit/gadget_*.cpp); the editor wrapper registers
// its editors here too.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/toolkit.h"

namespace tk {

enum GadgetKind : int {
    GadgetUnknown = 0,
    GadgetText,
    GadgetString,
    GadgetCheckBox,
    GadgetListIcon,
    GadgetTree,
    GadgetSpin,
    GadgetImage,
    GadgetScrollArea,
    GadgetEditor,
    GadgetButton,
};

struct GadgetData {
    int number = -1;
    int window = -1;
    GadgetKind kind = GadgetUnknown;
    GtkWidget* outer = nullptr;      // what sits in the container (a scrolled window, a frame ...)
    GtkWidget* inner = nullptr;      // the widget that does the work
    GtkWidget* container = nullptr;  // the GtkFixed it was placed in
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;
    void* userData = nullptr;  // kind-specific extra record, owned by the kind
    void (*freeUserData)(void*) = nullptr;
};

// First number handed out for gadgets made inside library procedures.
constexpr int kFirstDynamicGadget = 1 << 20;
int AllocateGadgetNumber();

// Places outer at x, y with the size into the current gadget list of the window (its content,
// or the scroll area opened with OpenGadgetList) and registers it under the number, replacing
// a gadget of that number.
GadgetData* AddGadget(int window, int number, GadgetKind kind, GtkWidget* outer, GtkWidget* inner,
                      int x, int y, int width, int height);
GadgetData* FindGadget(int gadget);
bool IsGadget(int gadget);
void FreeGadget(int gadget);
GtkWidget* GadgetWidget(int gadget);  // the inner widget
int GadgetX(int gadget);
int GadgetY(int gadget);
int GadgetWidth(int gadget);
int GadgetHeight(int gadget);
// Moves and sizes a gadget; kNone keeps a value.
void ResizeGadget(int gadget, int x, int y, int width, int height);
void HideGadget(int gadget, bool hide);

// Ties a gadget to the text gadget that labels it: screen readers hear the label's text as the
// gadget's name. The tie is kept by number, so a gadget made again under it is named too.
void SetGadgetLabel(int gadget, int labelGadget);

// The gadget of the window that holds the keyboard focus (or a widget inside it), -1 for none.
int FocusedGadget(int window);

// New gadgets go into this scroll area's inner area until CloseGadgetList.
void OpenGadgetList(int scrollAreaGadget);
void CloseGadgetList();

}  // namespace tk
