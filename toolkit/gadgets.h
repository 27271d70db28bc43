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
    GadgetComboBox,
    GadgetButtonImage,
    GadgetContainer,
    GadgetCanvas,
    GadgetScrollBar,
    GadgetMultiLineText,
};

struct GadgetData;
// The state, attribute and text operations of a kind made outside toolkit/gadget_kinds.cpp
// (toolkit/canvas_gadgets.cpp): the common procedures of gadget_kinds.h call them for a gadget
// that has them.
struct GadgetOperations {
    void (*setState)(GadgetData& gadget, int64_t state);
    int64_t (*getState)(GadgetData& gadget);
    void (*setAttribute)(GadgetData& gadget, int attribute, int64_t value);
    int64_t (*getAttribute)(GadgetData& gadget, int attribute);
    void (*setText)(GadgetData& gadget, const std::string& text);
    std::string (*getText)(GadgetData& gadget);
};

struct GadgetData {
    int number = -1;
    int window = -1;
    GadgetKind kind = GadgetUnknown;
    GtkWidget* outer = nullptr;      // what sits in the container (a scrolled window, a frame ...)
    GtkWidget* inner = nullptr;      // the widget that does the work
    GtkWidget* container = nullptr;  // the GtkFixed it was placed in; null in a dialog's box
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;
    void* userData = nullptr;  // kind-specific extra record, owned by the kind
    void (*freeUserData)(void*) = nullptr;
    const GadgetOperations* operations = nullptr;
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
// The gadget's native handle (its outer widget's address as a number), 0 for no gadget.
int64_t GadgetID(int gadget);
int GadgetX(int gadget);
int GadgetY(int gadget);
int GadgetWidth(int gadget);
int GadgetHeight(int gadget);
// The gadget's top-left corner in screen coordinates. False when the gadget does not exist or
// is not on the screen.
bool GadgetScreenPosition(int gadget, int& x, int& y);
// Moves and sizes a gadget; kNone keeps a value.
void ResizeGadget(int gadget, int x, int y, int width, int height);
void HideGadget(int gadget, bool hide);
// The mouse pointer relative to the gadget's top-left corner; false (0, 0) when the gadget or
// the pointer cannot be found.
bool GadgetMousePosition(int gadget, int& x, int& y);
// The height the gadget needs for its content at its width (GTK's natural height), whatever
// height it has now.
int GadgetRequiredHeight(int gadget);
// The gadget that has the keyboard focus in the active window, or -1.
int GetActiveGadget();

// Ties a gadget to the text gadget that labels it: screen readers hear the label's text as the
// gadget's name. The tie is kept by number, so a gadget made again under it is named too.
void SetGadgetLabel(int gadget, int labelGadget);
// The same for the gadget as it is now, without a tie: for a gadget whose number the layer handed
// out, which a later, unrelated gadget may get.
void LabelGadgetOnce(int gadget, int labelGadget);
// The name screen readers hear for the gadget as it is now, for one that no text gadget labels.
void SetGadgetAccessibleName(int gadget, const std::string& name);

// The gadget of the window that holds the keyboard focus (or a widget inside it), -1 for none.
int FocusedGadget(int window);

// New gadgets go into this scroll area's or container's inner area until CloseGadgetList.
void OpenGadgetList(int scrollAreaGadget);
// New gadgets go into the window's own area until CloseGadgetList, also while a scroll area's
// or container's list is open (a library procedure that makes gadgets for its caller).
void UseWindowGadgetList(int window);
void CloseGadgetList();

}  // namespace tk
