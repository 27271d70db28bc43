// Registry of numbered gadgets and their placement in fixed containers.
#include "toolkit/gadgets.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <vector>

#include "toolkit/gadget_fit.h"
#include "toolkit/toolkit_internal.h"

namespace tk {
namespace {

// Never destroyed: a gadget's record belongs to the registry until its window closes, and a
// window may still be open when the process ends; destroying the map at exit would drop those
// records without their release (and run it after GTK's own state may be gone).
std::map<int, GadgetData>& g_gadgets = *new std::map<int, GadgetData>;
int g_nextDynamic = kFirstDynamicGadget;
std::vector<GtkWidget*> g_gadgetListStack;
std::map<int, int> g_labelOf;  // gadget -> the text gadget that labels it

void Label(int gadget, int labelGadget) {
    GadgetData* g = FindGadget(gadget);
    GadgetData* label = FindGadget(labelGadget);
    if (!g || !label) return;
    AtkObject* named = gtk_widget_get_accessible(g->inner);
    AtkObject* naming = gtk_widget_get_accessible(label->inner);
    atk_object_set_name(named, label->text.c_str());
    atk_object_add_relationship(named, ATK_RELATION_LABELLED_BY, naming);
    atk_object_add_relationship(naming, ATK_RELATION_LABEL_FOR, named);
}

void ApplyLabel(int gadget) {
    auto tie = g_labelOf.find(gadget);
    if (tie != g_labelOf.end()) Label(gadget, tie->second);
}

}  // namespace

int AllocateGadgetNumber() {
    while (g_gadgets.count(g_nextDynamic)) ++g_nextDynamic;
    return g_nextDynamic++;
}

GadgetData* AddGadget(int window, int number, GadgetKind kind, GtkWidget* outer, GtkWidget* inner,
                      int x, int y, int width, int height) {
    WindowData* w = FindWindow(window);
    if (!w || !outer) return nullptr;
    if (number == static_cast<int>(kNone)) number = AllocateGadgetNumber();
    // A gadget made anew in place of one that had the window's keyboard focus keeps it: the
    // next Tab goes on from there, not from the top of the window.
    bool hadFocus = false;
    if (GadgetData* old = FindGadget(number); old && old->window == window) {
        hadFocus = gtk_window_get_focus(GTK_WINDOW(w->widget)) == old->inner;
    }
    FreeGadget(number);
    GtkWidget* container = g_gadgetListStack.empty() ? w->content : g_gadgetListStack.back();
    gtk_widget_set_size_request(outer, width > 0 ? width : 1, height > 0 ? height : 1);
    gtk_fixed_put(GTK_FIXED(container), outer, x, y);
    gtk_widget_show_all(outer);
    GadgetData& g = g_gadgets[number];
    g = GadgetData{};
    g.number = number;
    g.window = window;
    g.kind = kind;
    g.outer = outer;
    g.inner = inner ? inner : outer;
    g.container = container;
    g.x = x;
    g.y = y;
    g.width = width;
    g.height = height;
    ApplyLabel(number);
    FitGadgetToBox(g);
    if (hadFocus && gtk_widget_get_can_focus(g.inner)) gtk_widget_grab_focus(g.inner);
    return &g;
}

void QueueGadgetEventOf(int gadget, int type) {
    if (GadgetData* g = FindGadget(gadget))
        QueueEvent(EventRecord{EventGadget, g->window, gadget, type, 0});
}

GadgetData* FindGadget(int gadget) {
    auto it = g_gadgets.find(gadget);
    return it == g_gadgets.end() ? nullptr : &it->second;
}

bool IsGadget(int gadget) { return FindGadget(gadget) != nullptr; }

namespace {

void ForgetGadgetsIn(GtkWidget* container);

// Drops the registry entries that match, and those of gadgets placed inside them, without
// destroying widgets: those go with their owner (a window, a scroll area), so that no entry
// keeps a destroyed widget.
template <class Match>
void ForgetGadgets(Match match) {
    std::vector<int> found;
    for (auto& [n, g] : g_gadgets) {
        if (match(g)) found.push_back(n);
    }
    for (int n : found) {
        auto it = g_gadgets.find(n);
        if (it == g_gadgets.end()) continue;
        GadgetData g = it->second;
        g_gadgets.erase(it);
        ForgetGadgetsIn(g.inner);
        if (g.freeUserData && g.userData) g.freeUserData(g.userData);
    }
}

void ForgetGadgetsIn(GtkWidget* container) {
    ForgetGadgets([container](const GadgetData& g) { return g.container == container; });
}

}  // namespace

void FreeGadget(int gadget) {
    auto it = g_gadgets.find(gadget);
    if (it == g_gadgets.end()) return;
    GadgetData g = it->second;
    g_gadgets.erase(it);
    ForgetGadgetsIn(g.inner);
    if (g.freeUserData && g.userData) g.freeUserData(g.userData);
    if (g.outer) gtk_widget_destroy(g.outer);
}

void FreeWindowGadgets(int window) {
    std::erase_if(g_gadgetListStack, [window](GtkWidget* c) {
        return gtk_widget_get_toplevel(c) == WindowWidget(window);
    });
    ForgetGadgets([window](const GadgetData& g) { return g.window == window; });
}

GtkWidget* GadgetWidget(int gadget) {
    GadgetData* g = FindGadget(gadget);
    return g ? g->inner : nullptr;
}

int64_t GadgetID(int gadget) {
    GadgetData* g = FindGadget(gadget);
    return g ? static_cast<int64_t>(reinterpret_cast<uintptr_t>(g->outer)) : 0;
}

namespace {
// A gadget without a container of the registry's (one laid out in a dialog's box) reports where
// its box put it, in window coordinates.
GtkAllocation BoxPlace(const GadgetData& g) {
    GtkAllocation place{};
    gtk_widget_get_allocation(g.outer, &place);
    return place;
}
}  // namespace

int GadgetX(int gadget) {
    GadgetData* g = FindGadget(gadget);
    return !g ? 0 : g->container ? g->x : BoxPlace(*g).x;
}
int GadgetY(int gadget) {
    GadgetData* g = FindGadget(gadget);
    return !g ? 0 : g->container ? g->y : BoxPlace(*g).y;
}
int GadgetWidth(int gadget) {
    GadgetData* g = FindGadget(gadget);
    return !g ? 0 : g->container ? g->width : BoxPlace(*g).width;
}
int GadgetHeight(int gadget) {
    GadgetData* g = FindGadget(gadget);
    return !g ? 0 : g->container ? g->height : BoxPlace(*g).height;
}

bool GadgetScreenPosition(int gadget, int& x, int& y) {
    GadgetData* g = FindGadget(gadget);
    if (!g || !gtk_widget_get_realized(g->outer)) return false;
    GtkWidget* top = gtk_widget_get_toplevel(g->outer);
    GdkWindow* topWindow = gtk_widget_get_window(top);
    int wx = 0, wy = 0;
    if (!topWindow || !gtk_widget_translate_coordinates(g->outer, top, 0, 0, &wx, &wy))
        return false;
    int ox = 0, oy = 0;
    gdk_window_get_origin(topWindow, &ox, &oy);
    x = ox + wx;
    y = oy + wy;
    return true;
}

void ResizeGadget(int gadget, int x, int y, int width, int height) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return;
    int nx = x != kNone ? x : g->x;
    int ny = y != kNone ? y : g->y;
    int nw = width != kNone ? width : g->width;
    int nh = height != kNone ? height : g->height;
    if (!g->container) return;  // its box places and sizes it
    if (nx != g->x || ny != g->y) gtk_fixed_move(GTK_FIXED(g->container), g->outer, nx, ny);
    const bool resized = nw != g->width || nh != g->height;
    if (resized) gtk_widget_set_size_request(g->outer, nw > 0 ? nw : 1, nh > 0 ? nh : 1);
    g->x = nx;
    g->y = ny;
    g->width = nw;
    g->height = nh;
    if (resized) FitGadgetToBox(*g);
}

void HideGadget(int gadget, bool hide) {
    if (GadgetData* g = FindGadget(gadget)) gtk_widget_set_visible(g->outer, !hide);
}

bool GadgetMousePosition(int gadget, int& x, int& y) {
    x = y = 0;
    GadgetData* g = FindGadget(gadget);
    if (!g) return false;
    GtkWidget* toplevel = gtk_widget_get_toplevel(g->outer);
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (!window || !gtk_widget_is_toplevel(toplevel)) return false;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    int px = 0, py = 0;
    gdk_window_get_device_position(window, pointer, &px, &py, nullptr);
    // The toplevel's coordinates into the gadget's own, wherever it is nested.
    return gtk_widget_translate_coordinates(toplevel, g->outer, px, py, &x, &y);
}

int GadgetRequiredHeight(int gadget) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return 0;
    // A gadget fitted to its box needs the room of its text at the desktop's size.
    if (const int fitted = FittedKindRequiredHeight(*g); fitted >= 0) return fitted;
    // The size request would raise the answer to the height the gadget has now.
    gtk_widget_set_size_request(g->outer, g->width > 0 ? g->width : 1, -1);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height_for_width(g->outer, g->width > 0 ? g->width : 1, &minimum,
                                              &natural);
    gtk_widget_set_size_request(g->outer, g->width > 0 ? g->width : 1,
                                g->height > 0 ? g->height : 1);
    return natural;
}

int GetActiveGadget() { return FocusedGadget(GetActiveWindow()); }

void SetGadgetLabel(int gadget, int labelGadget) {
    g_labelOf[gadget] = labelGadget;
    ApplyLabel(gadget);
}

void LabelGadgetOnce(int gadget, int labelGadget) { Label(gadget, labelGadget); }

void SetGadgetAccessibleName(int gadget, const std::string& name) {
    if (GadgetData* g = FindGadget(gadget)) {
        atk_object_set_name(gtk_widget_get_accessible(g->inner), name.c_str());
    }
}

int FocusedGadget(int window) {
    GtkWidget* top = WindowWidget(window);
    if (!top) return -1;
    for (GtkWidget* w = gtk_window_get_focus(GTK_WINDOW(top)); w; w = gtk_widget_get_parent(w)) {
        for (const auto& [n, g] : g_gadgets) {
            if (g.window == window && (g.inner == w || g.outer == w)) return n;
        }
    }
    return -1;
}

void OpenGadgetList(int scrollAreaGadget) {
    GadgetData* g = FindGadget(scrollAreaGadget);
    if (g && (g->kind == GadgetScrollArea || g->kind == GadgetContainer)) {
        g_gadgetListStack.push_back(g->inner);
    }
}

void UseWindowGadgetList(int window) {
    if (WindowData* w = FindWindow(window)) g_gadgetListStack.push_back(w->content);
}

void CloseGadgetList() {
    if (!g_gadgetListStack.empty()) g_gadgetListStack.pop_back();
}

}  // namespace tk
