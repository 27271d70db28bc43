// XML dialogs: expat reads the description into a tree of elements; opening a window builds GTK
// boxes from it and moves the gadgets, made by the ordinary gadget kinds, into them.
#include "toolkit/xml_dialog.h"

#include <expat.h>
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "toolkit/gadget_fit.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/toolkit_internal.h"

namespace tk {
namespace {

// One parsed element: its tag name, its attributes by name and its child elements in document
// order, all owned here so the tree is freed with the dialog.
struct Element {
    std::string kind;
    std::map<std::string, std::string> attributes;
    std::vector<std::unique_ptr<Element>> children;

    // A missing attribute reads as an empty string, which Number turns into 0.
    std::string Attribute(const std::string& key) const {
        auto it = attributes.find(key);
        return it == attributes.end() ? std::string() : it->second;
    }
    // Whether the "|"-separated flags attribute holds the word.
    bool Flag(const std::string& word) const {
        // Wrapping the list and the word in "|" matches whole words only: flags="sizeable|tool"
        // becomes "|sizeable|tool|", which holds "|tool|" but not "|too|".
        const std::string flags = "|" + Attribute("flags") + "|";
        return flags.find("|" + word + "|") != std::string::npos;
    }
};

struct Dialog {
    std::vector<std::unique_ptr<Element>> windows;
    // -1 while no window is open; a dialog with a window of 0 or more cannot be opened again.
    int window = -1;
    // After opening, the window's content area holds the box's reference, so this pointer does not
    // own it.
    GtkWidget* root = nullptr;
    bool automaticMinimum = false;
    // Gadget numbers by the elements' name attributes; a name used twice keeps the gadget built
    // last.
    std::map<std::string, int> gadgets;
};

std::map<int, Dialog> g_dialogs;
// Starts at 1 and only grows, so 0 can mark a failed CreateXmlDialog and freed numbers are not
// reused.
int g_nextDialog = 1;

const std::set<std::string> kKinds = {"window", "vbox",        "hbox",     "text",
                                      "string", "buttonimage", "listicon", "button"};

struct ParseState {
    std::vector<std::unique_ptr<Element>> top;
    // Elements whose end tag has not come yet, innermost last; the raw pointers stay valid because
    // moving a unique_ptr does not move the Element.
    std::vector<Element*> open;
    // Set by any element outside kKinds; parsing goes on and CreateXmlDialog rejects the result.
    bool unknown = false;
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* state = static_cast<ParseState*>(data);
    if (!kKinds.count(name)) state->unknown = true;
    auto element = std::make_unique<Element>();
    element->kind = name;
    // Expat passes attributes as name, value pairs ending in a null entry, so the loop steps by
    // two.
    for (int i = 0; attributes[i]; i += 2) element->attributes[attributes[i]] = attributes[i + 1];
    Element* raw = element.get();
    if (state->open.empty())
        state->top.push_back(std::move(element));
    else
        state->open.back()->children.push_back(std::move(element));
    // The new element becomes the parent of every element that starts before its end tag.
    state->open.push_back(raw);
}

void OnEnd(void* data, const XML_Char*) { static_cast<ParseState*>(data)->open.pop_back(); }

int Number(const std::string& text) {
    // Base 10; text not starting with a number, the empty one included, gives 0.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Makes the element's widget: a box with its items, or a gadget taken out of the window's gadget
// area. Returns null for an element that makes nothing.
GtkWidget* Build(Dialog& d, const Element& e) {
    if (e.kind == "vbox" || e.kind == "hbox") {
        GtkWidget* box = gtk_box_new(
            e.kind == "vbox" ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, 5);
        // 1-based position among the items that make a widget; 0, as when the attribute is absent,
        // lets no item grow.
        const int expand = Number(e.Attribute("expand"));
        int index = 0;
        for (const auto& child : e.children) {
            GtkWidget* widget = Build(d, *child);
            if (!widget) continue;
            // With expand="2" over text, string and button, only the string takes the extra space.
            const bool grows = ++index == expand;
            gtk_box_pack_start(GTK_BOX(box), widget, grows, TRUE, 0);
            g_object_unref(widget);
        }
        // Sinking the floating reference gives the caller an owned reference, like the gadget
        // branch, so every caller unrefs after packing.
        return g_object_ref_sink(box);
    }
    const int none = static_cast<int>(kNone);
    const std::string text = e.Attribute("text");
    int gadget = -1;
    if (e.kind == "text") {
        gadget = TextGadget(none, d.window, 0, 0, 1, 1, text);
    } else if (e.kind == "string") {
        gadget = StringGadget(none, d.window, 0, 0, 1, 1, text);
    } else if (e.kind == "button") {
        gadget = ButtonGadget(none, d.window, 0, 0, 1, 1, text);
    } else if (e.kind == "buttonimage") {
        gadget = ButtonImageGadget(none, d.window, 0, 0, 1, 1, none);
    } else if (e.kind == "listicon") {
        unsigned flags = 0;
        for (const auto& [name, flag] :
             {std::pair{"fullrowselect", ListFullRowSelect},
              std::pair{"multiselect", ListMultiSelect}, std::pair{"checkboxes", ListCheckBoxes},
              std::pair{"alwaysshowselection", ListAlwaysShowSelection}}) {
            if (e.Flag(name)) flags |= flag;
        }
        gadget =
            ListIconGadget(none, d.window, 0, 0, 1, 1, text, Number(e.Attribute("width")), flags);
    }
    // gadget stays -1 for an element kind with no branch above.
    GadgetData* g = FindGadget(gadget);
    if (!g) return nullptr;
    // Out of the gadget area into the box, which sizes it from now on.
    GtkWidget* widget = GTK_WIDGET(g_object_ref(g->outer));
    gtk_container_remove(GTK_CONTAINER(g->container), widget);
    // -1, -1 clears the 1 x 1 request so the widget asks for its own size; a list asks for at
    // least 40 x 40 instead.
    gtk_widget_set_size_request(widget, -1, -1);
    if (e.kind == "listicon") gtk_widget_set_size_request(widget, 40, 40);
    g->container = nullptr;
    // Its text was fitted to the 1 x 1 box it was made in; the box gives it room from now on.
    StopFittingGadget(*g);
    if (!e.Attribute("name").empty()) d.gadgets[e.Attribute("name")] = gadget;
    return widget;
}

// Does nothing unless minwidth or minheight was "auto" and a root box exists.
void ApplyMinimum(Dialog& d) {
    if (!d.automaticMinimum || !d.root) return;
    int minWidth = 0, minHeight = 0, natural = 0;
    gtk_widget_get_preferred_width(d.root, &minWidth, &natural);
    // Height is measured at the minimum width, where wrapped text may need the most lines.
    gtk_widget_get_preferred_height_for_width(d.root, minWidth, &minHeight, &natural);
    WindowBounds(d.window, minWidth, minHeight, static_cast<int>(kNone), static_cast<int>(kNone));
    // Only grows: a 200 x 100 window with a 250 x 80 minimum becomes 250 x 100.
    if (WindowWidth(d.window) < minWidth || WindowHeight(d.window) < minHeight) {
        ResizeWindow(d.window, static_cast<int>(kNone), static_cast<int>(kNone),
                     std::max(WindowWidth(d.window), minWidth),
                     std::max(WindowHeight(d.window), minHeight));
    }
}

}  // namespace

int CreateXmlDialog(std::string_view description) {
    ParseState state;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    const bool ok = XML_Parse(parser, description.data(), static_cast<int>(description.size()),
                              XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    // Malformed XML, an element outside the dialect or no element at all store nothing.
    if (!ok || state.unknown || state.top.empty()) return 0;
    const int dialog = g_nextDialog++;
    g_dialogs[dialog].windows = std::move(state.top);
    return dialog;
}

bool IsXmlDialog(int dialog) { return g_dialogs.count(dialog) != 0; }

int OpenXmlDialogWindow(int dialog, const std::string& name, int x, int y, int width, int height,
                        int parent) {
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end() || it->second.window >= 0) return -1;
    Dialog& d = it->second;
    const Element* found = nullptr;
    for (const auto& e : d.windows) {
        // No break, so among several matches the last one wins.
        if (e->kind == "window" && e->Attribute("name") == name) found = e.get();
    }
    if (!found) return -1;
    // Opened hidden so it first appears after the layout and minimum size are set.
    unsigned flags = WindowInvisible;
    if (found->Flag("sizeable")) flags |= WindowSizeGadget;
    if (found->Flag("systemmenu")) flags |= WindowSystemMenu;
    if (found->Flag("tool")) flags |= WindowTool;
    const int window = AllocateWindowNumber();
    if (!OpenWindow(window, x, y, width, height, found->Attribute("text"), flags, parent))
        return -1;
    d.window = window;
    d.automaticMinimum =
        found->Attribute("minwidth") == "auto" || found->Attribute("minheight") == "auto";
    // Only the first child that makes a widget becomes the window's box; later children are not
    // built.
    for (const auto& child : found->children) {
        if (GtkWidget* widget = Build(d, *child)) {
            d.root = widget;
            break;
        }
    }
    if (d.root) {
        GtkWidget* content = WindowContent(window);
        gtk_container_set_border_width(GTK_CONTAINER(d.root), 5);
        // Without a size of its own, the gadget area gives the layout all of its room.
        gtk_fixed_put(GTK_FIXED(content), d.root, 0, 0);
        // The fixed container now holds the box, so Build's reference is dropped.
        g_object_unref(d.root);
        gtk_widget_show_all(d.root);
        ApplyMinimum(d);
    }
    HideWindow(window, false);
    return window;
}

int XmlDialogWindow(int dialog) {
    auto it = g_dialogs.find(dialog);
    return it == g_dialogs.end() ? -1 : it->second.window;
}

int XmlDialogGadget(int dialog, const std::string& name) {
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end()) return -1;
    auto g = it->second.gadgets.find(name);
    // A gadget freed since the window opened gives -1 although its name is still recorded.
    return g == it->second.gadgets.end() || !IsGadget(g->second) ? -1 : g->second;
}

void RefreshXmlDialog(int dialog) {
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end() || !it->second.root) return;
    // Measuring the minimum again first lets longer texts grow the window before the layout is
    // redone.
    ApplyMinimum(it->second);
    gtk_widget_queue_resize(it->second.root);
}

void FreeXmlDialog(int dialog) {
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end()) return;
    // The window, if open, closes first; erasing then frees the element tree and the name table.
    if (it->second.window >= 0) CloseWindow(it->second.window);
    g_dialogs.erase(it);
}

}  // namespace tk
