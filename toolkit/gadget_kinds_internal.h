// What the files of the gadget kinds share (toolkit/gadget_kinds.cpp, list_gadget.cpp,
// tree_gadget.cpp and any further kind): the per-gadget record of a kind, whose virtual
// operations are the kind's answer to the common gadget functions, and the helpers that make,
// register and silence gadgets. Not for use outside toolkit/.
#pragma once
#include <gtk/gtk.h>

#include <cstdint>
#include <string>

#include "toolkit/gadget_kinds.h"

namespace tk {

// The record every gadget made by a kind carries beyond its registry entry. A kind derives its
// own record and overrides what its gadgets do; the defaults are those of a gadget for which
// the operation means nothing.
struct KindData {
    virtual ~KindData();

    // SetGadgetText and GetGadgetText: by default only the registry's text.
    virtual void SetText(GadgetData& g, const std::string& text) { g.text = text; }
    virtual std::string Text(GadgetData& g) { return g.text; }
    virtual void SetState(GadgetData&, int64_t) {}
    virtual int64_t State(GadgetData&) { return 0; }
    virtual void SetAttribute(GadgetData&, GadgetAttribute, int64_t) {}
    virtual int64_t Attribute(GadgetData&, GadgetAttribute) { return 0; }

    // Items of lists and trees.
    // The text is moved in: a tree may get a row per character of a long expression.
    virtual int AddItem(GadgetData&, int /*position*/, std::string, int /*sublevel*/) { return -1; }
    virtual void ClearItems(GadgetData&) {}
    virtual int CountItems() { return 0; }
    virtual std::string ItemText(int /*item*/, int /*column*/) { return {}; }
    virtual void SetItemData(int /*item*/, int64_t) {}
    virtual int64_t ItemData(int /*item*/) { return 0; }
    // Lists: an item's state (ListItemStateFlags); false when the kind has none of its own.
    virtual bool SetItemState(GadgetData&, int /*item*/, int /*state*/) { return false; }
    virtual bool ItemState(GadgetData&, int /*item*/, int* /*state*/) { return false; }

    std::string fontFamily;
    int fontPoints = 0;
    GtkCssProvider* fontProvider = nullptr;
};

// The gadget's record when a kind made it, nullptr otherwise (no such gadget, or one registered
// elsewhere, such as an editor).
KindData* Kind(int gadget);
// The record when it is of type T (a kind's own record), nullptr otherwise.
template <class T>
T* KindOf(int gadget) {
    return dynamic_cast<T*>(Kind(gadget));
}

// Places the gadget and hands it the record (a plain KindData when none is given). Returns the
// gadget's number, or -1 when the window does not exist (the widget and record are freed).
int Register(int number, int window, GadgetKind kind, GtkWidget* outer, GtkWidget* inner, int x,
             int y, int width, int height, KindData* data = nullptr);
// The number the gadget will get, so that signal handlers can be connected before it is placed.
int NumberFor(int number);

// Programmatic changes emit the same GTK signals as the user's: while a Silence lives the
// signal handlers queue nothing.
struct Silence {
    Silence();
    ~Silence();
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;
};
// Queues an event of the type for the gadget whose number is the signal's data, unless silenced.
void QueueGadgetEvent(gpointer gadgetNumber, int type);
// The clicks of a list or tree view become its gadget's events: left clicks and double clicks
// when pressed, a right click when the right button comes up (the release goes to the view that
// took the press), so that the popup menu it usually opens meets no button still held.
void ConnectItemButtons(GtkWidget* view, int gadgetNumber);
// A scrolled window with a frame, as lists and trees sit in.
GtkWidget* FramedScrolledWindow();

}  // namespace tk
