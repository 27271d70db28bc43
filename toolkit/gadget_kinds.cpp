// The gadget kinds over GTK widgets and the operations common to them. Every gadget made here
// carries a KindData record with what its kind needs beyond the registry entry.
#include "toolkit/gadget_kinds.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "toolkit/images.h"
#include "toolkit/list_model.h"
#include "toolkit/list_view.h"
#include "toolkit/toolkit_internal.h"

namespace tk {
namespace {

struct KindData {
    std::string fontFamily;
    int fontPoints = 0;
    GtkCssProvider* fontProvider = nullptr;
    // List view: its rows (toolkit/list_model.h); the view (toolkit/list_view.h) keeps the
    // columns.
    GtkTreeModel* listModel = nullptr;
    // Tree: the last item added on each level, the parents of the next items; every item in
    // display order (a tree store's iterators persist) with its level and the expansion asked
    // for it.
    GtkTreeStore* treeStore = nullptr;
    std::vector<GtkTreeIter> lastOnLevel;
    std::vector<GtkTreeIter> treeItems;
    std::vector<int> treeLevels;
    std::vector<uint8_t> treeStates;
    bool treeSuspended = false;  // the view is detached from the store
    // Items added while suspended, put into the store when the view resumes.
    struct PendingRow {
        std::string text;
        std::optional<GdkRGBA> front, back;
    };
    std::vector<PendingRow> pendingRows;
    // Image gadget: its own reference to the picture it shows.
    cairo_surface_t* surface = nullptr;
    int image = static_cast<int>(kNone);
    // Scroll area.
    GtkWidget* scrolled = nullptr;
    int innerWidth = 0, innerHeight = 0, step = 1;
};

void FreeKindData(void* p) {
    auto* k = static_cast<KindData*>(p);
    if (k->fontProvider) g_object_unref(k->fontProvider);
    if (k->listModel) g_object_unref(k->listModel);
    if (k->treeStore) g_object_unref(k->treeStore);
    if (k->surface) cairo_surface_destroy(k->surface);
    delete k;
}

// Programmatic changes emit the same GTK signals as the user's: while this is above 0 the
// signal handlers queue nothing.
int g_silent = 0;

struct Silence {
    Silence() { ++g_silent; }
    ~Silence() { --g_silent; }
};

KindData* Kind(int gadget) {
    GadgetData* g = FindGadget(gadget);
    if (!g || g->freeUserData != &FreeKindData) return nullptr;
    return static_cast<KindData*>(g->userData);
}

void QueueGadgetEvent(gpointer data, int type) {
    if (g_silent > 0) return;
    int number = GPOINTER_TO_INT(data);
    GadgetData* g = FindGadget(number);
    if (!g) return;
    QueueEvent(EventRecord{EventGadget, g->window, number, type, 0});
}

void OnToggled(GtkToggleButton*, gpointer data) { QueueGadgetEvent(data, EventTypeLeftClick); }
void OnClicked(GtkButton*, gpointer data) { QueueGadgetEvent(data, EventTypeLeftClick); }
void OnChanged(GtkWidget*, gpointer data) { QueueGadgetEvent(data, EventTypeChange); }

gboolean OnItemButton(GtkWidget*, GdkEventButton* ev, gpointer data) {
    if (ev->type == GDK_2BUTTON_PRESS && ev->button == 1) {
        QueueGadgetEvent(data, EventTypeLeftDoubleClick);
    } else if (ev->type == GDK_BUTTON_PRESS && ev->button == 1) {
        QueueGadgetEvent(data, EventTypeLeftClick);
    } else if (ev->type == GDK_BUTTON_PRESS && ev->button == 3) {
        QueueGadgetEvent(data, EventTypeRightClick);
    } else if (ev->type == GDK_2BUTTON_PRESS && ev->button == 3) {
        QueueGadgetEvent(data, EventTypeRightDoubleClick);
    }
    return FALSE;
}

// GTK's themes give widgets more room than the pixel layouts of the windows allow: the gadgets
// made here may be as small as their place.
void InstallCompactStyle() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    "spinbutton.tk-gadget, spinbutton.tk-gadget entry,"
                                    " spinbutton.tk-gadget button, entry.tk-gadget,"
                                    " checkbutton.tk-gadget {"
                                    "  min-height: 0; min-width: 0; padding-top: 0;"
                                    "  padding-bottom: 0; }\n"
                                    "spinbutton.tk-gadget button { padding: 0; border-width: 0;"
                                    "  border-left-width: 0; }\n"
                                    "spinbutton.tk-gadget entry { padding-left: 2px;"
                                    "  padding-right: 0; }\n"
                                    "checkbutton.tk-gadget check { margin: 0 3px 0 0;"
                                    "  min-height: 12px; min-width: 12px; }\n",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

int Register(int number, int window, GadgetKind kind, GtkWidget* outer, GtkWidget* inner, int x,
             int y, int width, int height, KindData* data = nullptr) {
    if (!FindWindow(window)) {
        if (g_object_is_floating(outer)) g_object_ref_sink(outer);
        g_object_unref(outer);
        if (data) FreeKindData(data);
        return -1;
    }
    InstallCompactStyle();
    gtk_style_context_add_class(gtk_widget_get_style_context(inner ? inner : outer), "tk-gadget");
    GadgetData* g = AddGadget(window, number, kind, outer, inner, x, y, width, height);
    g->userData = data ? data : new KindData;
    g->freeUserData = &FreeKindData;
    return g->number;
}

// The number the gadget will get, so that signal handlers can be connected before it is placed.
int NumberFor(int number) {
    return number == static_cast<int>(kNone) ? AllocateGadgetNumber() : number;
}

// Fonts are inherited through CSS only from the node itself, so every widget inside the gadget
// (the label of a check box, say) gets the provider too.
void ApplyFontCss(GtkWidget* widget, GtkCssProvider* css, bool add) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    if (add) {
        gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    } else {
        gtk_style_context_remove_provider(context, GTK_STYLE_PROVIDER(css));
    }
    if (!GTK_IS_CONTAINER(widget)) return;
    struct Walk {
        GtkCssProvider* css;
        bool add;
    } walk{css, add};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer p) {
            auto* w = static_cast<Walk*>(p);
            ApplyFontCss(child, w->css, w->add);
        },
        &walk);
}

// The view of a list or tree gadget, nullptr for any other.
GtkWidget* ItemView(int gadget, KindData** kind) {
    GadgetData* g = FindGadget(gadget);
    *kind = Kind(gadget);
    if (!g || !*kind || (g->kind != GadgetListIcon && g->kind != GadgetTree)) return nullptr;
    return g->inner;
}

// The view of a tree gadget, nullptr for any other.
GtkTreeView* TreeView(int gadget, KindData** kind) {
    GtkWidget* view = ItemView(gadget, kind);
    return view && (*kind)->treeStore ? GTK_TREE_VIEW(view) : nullptr;
}

GtkTreeModel* ItemModel(KindData* k) {
    return k->listModel ? k->listModel : GTK_TREE_MODEL(k->treeStore);
}

// The iterator of the item with this index (display order for trees).
bool NthItem(KindData* k, int item, GtkTreeIter* iter) {
    if (item < 0) return false;
    GtkTreeModel* model = ItemModel(k);
    if (k->listModel) return gtk_tree_model_iter_nth_child(model, iter, nullptr, item);
    if (static_cast<size_t>(item) >= k->treeItems.size()) return false;
    *iter = k->treeItems[static_cast<size_t>(item)];
    return true;
}

// Columns of a tree's store: the text, the item data, and the text and background colours
// (unset when the item has none).
enum TreeColumn : int { kTreeText, kTreeData, kTreeFront, kTreeBack, kTreeColumns };

}  // namespace

int TextGadget(int number, int window, int x, int y, int width, int height, const std::string& text,
               unsigned flags) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), (flags & TextRight)    ? 1.0f
                                           : (flags & TextCenter) ? 0.5f
                                                                  : 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    int n = Register(number, window, GadgetText, label, label, x, y, width, height);
    if (n >= 0) FindGadget(n)->text = text;
    return n;
}

int StringGadget(int number, int window, int x, int y, int width, int height,
                 const std::string& text) {
    number = NumberFor(number);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    g_signal_connect(entry, "changed", G_CALLBACK(OnChanged), GINT_TO_POINTER(number));
    return Register(number, window, GadgetString, entry, entry, x, y, width, height);
}

int CheckBoxGadget(int number, int window, int x, int y, int width, int height,
                   const std::string& text) {
    number = NumberFor(number);
    GtkWidget* box = gtk_check_button_new_with_label(text.c_str());
    // The box keeps the width it is given; a text too long for it is shortened, not widened.
    if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(box)); GTK_IS_LABEL(label)) {
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    }
    // "toggled" comes for a click and for the keyboard alike: both are the same gadget event.
    g_signal_connect(box, "toggled", G_CALLBACK(OnToggled), GINT_TO_POINTER(number));
    int n = Register(number, window, GadgetCheckBox, box, box, x, y, width, height);
    if (n >= 0) FindGadget(n)->text = text;
    return n;
}

int ButtonGadget(int number, int window, int x, int y, int width, int height,
                 const std::string& text) {
    number = NumberFor(number);
    GtkWidget* button = gtk_button_new_with_label(text.c_str());
    g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), GINT_TO_POINTER(number));
    int n = Register(number, window, GadgetButton, button, button, x, y, width, height);
    if (n >= 0) FindGadget(n)->text = text;
    return n;
}

int SpinGadget(int number, int window, int x, int y, int width, int height, int minimum,
               int maximum, unsigned flags) {
    number = NumberFor(number);
    GtkWidget* spin = gtk_spin_button_new_with_range(minimum, maximum, 1);
    gtk_spin_button_set_digits(GTK_SPIN_BUTTON(spin), 0);
    gtk_entry_set_width_chars(GTK_ENTRY(spin), 1);
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), (flags & SpinNumeric) != 0);
    gtk_editable_set_editable(GTK_EDITABLE(spin), (flags & SpinReadOnly) == 0);
    g_signal_connect(spin, "value-changed", G_CALLBACK(OnChanged), GINT_TO_POINTER(number));
    return Register(number, window, GadgetSpin, spin, spin, x, y, width, height);
}

int ListIconGadget(int number, int window, int x, int y, int width, int height,
                   const std::string& firstColumnTitle, int firstColumnWidth, unsigned flags) {
    number = NumberFor(number);
    auto* k = new KindData;
    k->listModel = ListModelNew(1);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    GtkWidget* view = ListViewNew(k->listModel, {{firstColumnTitle, firstColumnWidth}});
    ListViewSetGridLines(view, (flags & ListGridLines) != 0);
    ListViewSetHeadersVisible(view, (flags & ListNoHeaders) == 0);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    g_signal_connect(view, "button-press-event", G_CALLBACK(OnItemButton), GINT_TO_POINTER(number));
    return Register(number, window, GadgetListIcon, scrolled, view, x, y, width, height, k);
}

int TreeGadget(int number, int window, int x, int y, int width, int height) {
    number = NumberFor(number);
    auto* k = new KindData;
    k->treeStore =
        gtk_tree_store_new(kTreeColumns, G_TYPE_STRING, G_TYPE_INT64, GDK_TYPE_RGBA, GDK_TYPE_RGBA);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(k->treeStore));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
    gtk_tree_view_append_column(
        GTK_TREE_VIEW(view),
        gtk_tree_view_column_new_with_attributes("", gtk_cell_renderer_text_new(), "text",
                                                 kTreeText, "foreground-rgba", kTreeFront,
                                                 "cell-background-rgba", kTreeBack, nullptr));
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    g_signal_connect(view, "button-press-event", G_CALLBACK(OnItemButton), GINT_TO_POINTER(number));
    return Register(number, window, GadgetTree, scrolled, view, x, y, width, height, k);
}

int ImageGadget(int number, int window, int x, int y, int width, int height, int image) {
    GtkWidget* widget = gtk_image_new();
    int n = Register(number, window, GadgetImage, widget, widget, x, y, width, height);
    if (n >= 0) SetGadgetState(n, image);
    return n;
}

int ScrollAreaGadget(int number, int window, int x, int y, int width, int height, int innerWidth,
                     int innerHeight, int scrollStep, unsigned flags) {
    auto* k = new KindData;
    k->scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(
        GTK_SCROLLED_WINDOW(k->scrolled),
        (flags & ScrollAreaBorderless) ? GTK_SHADOW_NONE : GTK_SHADOW_IN);
    GtkWidget* inner = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(k->scrolled), inner);
    if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(k->scrolled)); GTK_IS_VIEWPORT(viewport)) {
        gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
    }
    // The viewport resets the step on every allocation; the gadget's own step wins.
    for (GtkAdjustment* adj :
         {gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(k->scrolled)),
          gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(k->scrolled))}) {
        g_signal_connect(adj, "changed", G_CALLBACK(+[](GtkAdjustment* a, gpointer p) {
                             double step = static_cast<KindData*>(p)->step;
                             if (gtk_adjustment_get_step_increment(a) != step) {
                                 gtk_adjustment_set_step_increment(a, step);
                             }
                         }),
                         k);
    }
    int n = Register(number, window, GadgetScrollArea, k->scrolled, inner, x, y, width, height, k);
    if (n >= 0) {
        SetGadgetAttribute(n, AttributeScrollStep, scrollStep);
        SetGadgetAttribute(n, AttributeScrollAreaInnerWidth, innerWidth);
        SetGadgetAttribute(n, AttributeScrollAreaInnerHeight, innerHeight);
    }
    return n;
}

void SetGadgetText(int gadget, const std::string& text) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return;
    Silence silence;
    switch (g->kind) {
        case GadgetText:
            if (g->text == text) return;
            gtk_label_set_text(GTK_LABEL(g->inner), text.c_str());
            break;
        case GadgetCheckBox:
        case GadgetButton:
            if (g->text == text) return;
            gtk_button_set_label(GTK_BUTTON(g->inner), text.c_str());
            break;
        case GadgetString:
        case GadgetSpin:
            if (text == gtk_entry_get_text(GTK_ENTRY(g->inner))) return;
            gtk_entry_set_text(GTK_ENTRY(g->inner), text.c_str());
            break;
        default:
            break;
    }
    g->text = text;
}

std::string GetGadgetText(int gadget) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return {};
    if (g->kind == GadgetString || g->kind == GadgetSpin)
        return gtk_entry_get_text(GTK_ENTRY(g->inner));
    return g->text;
}

void SetGadgetState(int gadget, int64_t state) {
    GadgetData* g = FindGadget(gadget);
    KindData* k = Kind(gadget);
    if (!g || !k) return;
    Silence silence;
    switch (g->kind) {
        case GadgetCheckBox:
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(g->inner), state != 0);
            break;
        case GadgetSpin:
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(g->inner), static_cast<double>(state));
            break;
        case GadgetListIcon:
            ListViewSelect(g->inner, static_cast<int>(state));
            break;
        case GadgetTree: {
            GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(g->inner));
            GtkTreeIter iter;
            if (NthItem(k, static_cast<int>(state), &iter))
                gtk_tree_selection_select_iter(sel, &iter);
            else
                gtk_tree_selection_unselect_all(sel);
            break;
        }
        case GadgetImage: {
            int image = static_cast<int>(state);
            if (k->surface) cairo_surface_destroy(k->surface);
            cairo_surface_t* surface = ImageSurface(image);
            k->surface = surface ? cairo_surface_reference(surface) : nullptr;
            k->image = surface ? image : static_cast<int>(kNone);
            if (surface)
                gtk_image_set_from_surface(GTK_IMAGE(g->inner), surface);
            else
                gtk_image_clear(GTK_IMAGE(g->inner));
            break;
        }
        default:
            break;
    }
}

int64_t GetGadgetState(int gadget) {
    GadgetData* g = FindGadget(gadget);
    KindData* k = Kind(gadget);
    if (!g || !k) return 0;
    switch (g->kind) {
        case GadgetCheckBox:
            return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(g->inner)) ? 1 : 0;
        case GadgetSpin:
            return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(g->inner));
        case GadgetListIcon:
            return ListViewSelected(g->inner);
        case GadgetTree: {
            GtkTreeIter iter;
            GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(g->inner));
            if (!gtk_tree_selection_get_selected(sel, nullptr, &iter)) return -1;
            for (size_t i = 0; i < k->treeItems.size(); ++i) {
                if (k->treeItems[i].user_data == iter.user_data) return static_cast<int64_t>(i);
            }
            return -1;
        }
        case GadgetImage:
            return k->image;
        default:
            return 0;
    }
}

void SetGadgetAttribute(int gadget, GadgetAttribute attribute, int64_t value) {
    GadgetData* g = FindGadget(gadget);
    KindData* k = Kind(gadget);
    if (!g || !k) return;
    Silence silence;
    if (g->kind == GadgetSpin) {
        double min = 0, max = 0;
        gtk_spin_button_get_range(GTK_SPIN_BUTTON(g->inner), &min, &max);
        if (attribute == AttributeSpinMinimum) min = static_cast<double>(value);
        if (attribute == AttributeSpinMaximum) max = static_cast<double>(value);
        gtk_spin_button_set_range(GTK_SPIN_BUTTON(g->inner), min, max);
    } else if (g->kind == GadgetScrollArea) {
        if (attribute == AttributeScrollAreaInnerWidth) k->innerWidth = static_cast<int>(value);
        if (attribute == AttributeScrollAreaInnerHeight) k->innerHeight = static_cast<int>(value);
        if (attribute == AttributeScrollStep) {
            k->step = value > 0 ? static_cast<int>(value) : 1;
            for (GtkAdjustment* adj :
                 {gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(k->scrolled)),
                  gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(k->scrolled))}) {
                gtk_adjustment_set_step_increment(adj, k->step);
            }
        }
        gtk_widget_set_size_request(g->inner, k->innerWidth, k->innerHeight);
    }
}

int64_t GetGadgetAttribute(int gadget, GadgetAttribute attribute) {
    GadgetData* g = FindGadget(gadget);
    KindData* k = Kind(gadget);
    if (!g || !k) return 0;
    if (g->kind == GadgetSpin) {
        double min = 0, max = 0;
        gtk_spin_button_get_range(GTK_SPIN_BUTTON(g->inner), &min, &max);
        if (attribute == AttributeSpinMinimum) return static_cast<int64_t>(min);
        if (attribute == AttributeSpinMaximum) return static_cast<int64_t>(max);
    } else if (g->kind == GadgetScrollArea) {
        if (attribute == AttributeScrollAreaInnerWidth) return k->innerWidth;
        if (attribute == AttributeScrollAreaInnerHeight) return k->innerHeight;
        if (attribute == AttributeScrollStep) return k->step;
    }
    return 0;
}

void GadgetToolTip(int gadget, const std::string& text) {
    if (GadgetData* g = FindGadget(gadget)) gtk_widget_set_tooltip_text(g->outer, text.c_str());
}

std::string GetGadgetToolTip(int gadget) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return {};
    gchar* text = gtk_widget_get_tooltip_text(g->outer);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void SetGadgetFontByName(int gadget, const std::string& family, int points) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return;
    KindData* k = Kind(gadget);
    std::ostringstream css;
    css << "* { font-family: \"" << family << "\"; font-size: " << points << "pt; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.str().c_str(), -1, nullptr);
    if (k && k->fontProvider) {
        // The earlier font must not compete with the new one.
        ApplyFontCss(g->outer, k->fontProvider, false);
        g_object_unref(k->fontProvider);
        k->fontProvider = nullptr;
    }
    ApplyFontCss(g->outer, provider, true);
    if (k) {
        k->fontProvider = provider;
        k->fontFamily = family;
        k->fontPoints = points;
    } else {
        g_object_unref(provider);
    }
}

std::string GadgetFontFamily(int gadget) {
    KindData* k = Kind(gadget);
    return k ? k->fontFamily : std::string();
}

int GadgetFontPoints(int gadget) {
    KindData* k = Kind(gadget);
    return k ? k->fontPoints : 0;
}

void DisableGadget(int gadget, bool disabled) {
    if (GadgetData* g = FindGadget(gadget)) gtk_widget_set_sensitive(g->outer, !disabled);
}

bool IsGadgetDisabled(int gadget) {
    GadgetData* g = FindGadget(gadget);
    return g && !gtk_widget_get_sensitive(g->outer);
}

void SetActiveGadget(int gadget) {
    if (GadgetData* g = FindGadget(gadget)) gtk_widget_grab_focus(g->inner);
}

GadgetKind GadgetType(int gadget) {
    GadgetData* g = FindGadget(gadget);
    return g ? g->kind : GadgetUnknown;
}

void AddGadgetColumn(int gadget, int position, const std::string& title, int width) {
    KindData* k = nullptr;
    GtkWidget* view = ItemView(gadget, &k);
    if (!view || !k->listModel) return;
    std::vector<ListViewColumn> columns = ListViewColumns(view);
    size_t old = columns.size();
    size_t at =
        position < 0 || static_cast<size_t>(position) > old ? old : static_cast<size_t>(position);
    columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(at), {title, width});
    ListModelInsertColumn(k->listModel, at);
    ListViewSetColumns(view, std::move(columns));
}

int CountGadgetColumns(int gadget) {
    KindData* k = nullptr;
    GtkWidget* view = ItemView(gadget, &k);
    return view && k->listModel ? static_cast<int>(ListViewColumns(view).size()) : 0;
}

int AddGadgetItem(int gadget, int position, const std::string& text, int sublevel) {
    KindData* k = nullptr;
    if (!ItemView(gadget, &k)) return -1;
    if (k->listModel) return ListModelInsert(k->listModel, position, text);
    if (sublevel < 0) sublevel = 0;
    if (k->treeSuspended) {
        const int deepest = k->treeLevels.empty() ? 0 : k->treeLevels.back() + 1;
        k->pendingRows.push_back({text, std::nullopt, std::nullopt});
        k->treeLevels.push_back(sublevel < deepest ? sublevel : deepest);
        k->treeStates.push_back(0);
        return static_cast<int>(k->treeLevels.size()) - 1;
    }
    if (static_cast<size_t>(sublevel) > k->lastOnLevel.size())
        sublevel = static_cast<int>(k->lastOnLevel.size());
    GtkTreeIter iter;
    GtkTreeIter* parent =
        sublevel > 0 ? &k->lastOnLevel[static_cast<size_t>(sublevel - 1)] : nullptr;
    // After the last item of this level under the same parent (none: the parent's first child);
    // appending would walk all siblings each time.
    GtkTreeIter* previous = static_cast<size_t>(sublevel) < k->lastOnLevel.size()
                                ? &k->lastOnLevel[static_cast<size_t>(sublevel)]
                                : nullptr;
    gtk_tree_store_insert_after(k->treeStore, &iter, parent, previous);
    gtk_tree_store_set(k->treeStore, &iter, kTreeText, text.c_str(), kTreeData, int64_t{0}, -1);
    k->lastOnLevel.resize(static_cast<size_t>(sublevel));
    k->lastOnLevel.push_back(iter);
    k->treeItems.push_back(iter);
    k->treeLevels.push_back(sublevel);
    k->treeStates.push_back(0);
    return static_cast<int>(k->treeItems.size()) - 1;
}

void ClearGadgetItems(int gadget) {
    KindData* k = nullptr;
    if (!ItemView(gadget, &k)) return;
    if (k->listModel) {
        // An empty model in place of the old one: clearing it row by row under the view makes
        // the view handle every deletion.
        GtkTreeModel* empty = ListModelNew(ListModelColumns(k->listModel));
        ListViewSetModel(FindGadget(gadget)->inner, empty);
        g_object_unref(k->listModel);
        k->listModel = empty;
    } else {
        gtk_tree_store_clear(k->treeStore);
        k->lastOnLevel.clear();
        k->treeItems.clear();
        k->treeLevels.clear();
        k->treeStates.clear();
        k->pendingRows.clear();
    }
}

int CountGadgetItems(int gadget) {
    KindData* k = nullptr;
    if (!ItemView(gadget, &k)) return 0;
    if (k->listModel) return ListModelCount(k->listModel);
    return static_cast<int>(k->treeLevels.size());
}

std::string GetGadgetItemText(int gadget, int item, int column) {
    KindData* k = nullptr;
    if (!ItemView(gadget, &k)) return {};
    if (k->listModel)
        return column < 0 ? std::string()
                          : ListModelCell(k->listModel, item, static_cast<size_t>(column));
    GtkTreeIter iter;
    if (column != 0 || !NthItem(k, item, &iter)) return {};
    gchar* text = nullptr;
    gtk_tree_model_get(ItemModel(k), &iter, kTreeText, &text, -1);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void SetGadgetItemData(int gadget, int item, int64_t data) {
    KindData* k = nullptr;
    if (!ItemView(gadget, &k)) return;
    if (k->listModel) {
        ListModelSetData(k->listModel, item, data);
        return;
    }
    GtkTreeIter iter;
    if (NthItem(k, item, &iter)) gtk_tree_store_set(k->treeStore, &iter, kTreeData, data, -1);
}

int64_t GetGadgetItemData(int gadget, int item) {
    KindData* k = nullptr;
    if (!ItemView(gadget, &k)) return 0;
    if (k->listModel) return ListModelData(k->listModel, item);
    GtkTreeIter iter;
    if (!NthItem(k, item, &iter)) return 0;
    gint64 data = 0;
    gtk_tree_model_get(ItemModel(k), &iter, kTreeData, &data, -1);
    return data;
}

void SetGadgetItemColor(int gadget, int item, int column, int64_t color) {
    KindData* k = nullptr;
    if (ItemView(gadget, &k) && k->listModel) ListModelSetColor(k->listModel, item, column, color);
}

int64_t GetGadgetItemColor(int gadget, int item, int column) {
    KindData* k = nullptr;
    if (!ItemView(gadget, &k) || !k->listModel) return kNone;
    return ListModelColor(k->listModel, item, column);
}

namespace {

// A new model of the list's columns, filled by fill before any view shows it: no row is
// measured or drawn one by one.
template <class Fill>
void ReplaceListModel(int gadget, Fill&& fill) {
    KindData* k = nullptr;
    GtkWidget* view = ItemView(gadget, &k);
    if (!view || !k->listModel) return;
    GtkTreeModel* model = ListModelNew(ListModelColumns(k->listModel));
    fill(model);
    g_object_unref(k->listModel);
    k->listModel = model;
    ListViewSetModel(view, model);
}

}  // namespace

void SetGadgetItems(int gadget, std::vector<GadgetItemRow> rows) {
    ReplaceListModel(gadget, [&](GtkTreeModel* model) { ListModelAssign(model, std::move(rows)); });
}

void SetGadgetItemSource(int gadget, GadgetItemSource source) {
    ReplaceListModel(gadget,
                     [&](GtkTreeModel* model) { ListModelProvide(model, std::move(source)); });
}

namespace {

// The tree's store and the iterator of the item, or nullptr for anything else.
GtkTreeStore* TreeItem(int gadget, int item, GtkTreeView** view, KindData** kind,
                       GtkTreeIter* iter) {
    *view = TreeView(gadget, kind);
    if (!*view || !NthItem(*kind, item, iter)) return nullptr;
    return (*kind)->treeStore;
}

// The item added while the view was suspended and not yet stored, or nullptr.
KindData::PendingRow* PendingItem(int gadget, int item) {
    KindData* k = nullptr;
    if (!ItemView(gadget, &k) || !k->treeSuspended || item < 0) return nullptr;
    const size_t stored = k->treeItems.size();
    if (static_cast<size_t>(item) < stored ||
        static_cast<size_t>(item) >= stored + k->pendingRows.size()) {
        return nullptr;
    }
    return &k->pendingRows[static_cast<size_t>(item) - stored];
}

// Puts the pending items into an empty store. A tree store finds a row's path by counting its
// earlier siblings on every insert, so appending costs the square of the siblings; here every
// row is inserted as its parent's first child while its earlier siblings do not exist yet
// (siblings in reverse order, each one's subtree right after it), which keeps each insert at the
// cost of its depth.
void StoreRowsIntoEmptyStore(KindData* k) {
    const size_t n = k->pendingRows.size();
    std::vector<std::vector<size_t>> children(n + 1);  // index n: the top level
    std::vector<size_t> open;                          // the last row of each level so far
    for (size_t r = 0; r < n; ++r) {
        const size_t level = static_cast<size_t>(k->treeLevels[r]);
        open.resize(level);
        children[level == 0 ? n : open[level - 1]].push_back(r);
        open.push_back(r);
    }
    k->treeItems.assign(n, GtkTreeIter{});
    struct Frame {
        GtkTreeIter parent;
        bool hasParent;
        size_t list;  // index into children
        size_t left;
    };
    std::vector<Frame> stack{{GtkTreeIter{}, false, n, children[n].size()}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.left == 0) {
            stack.pop_back();
            continue;
        }
        const size_t r = children[f.list][--f.left];
        const KindData::PendingRow& row = k->pendingRows[r];
        GtkTreeIter iter;
        gtk_tree_store_insert_with_values(k->treeStore, &iter, f.hasParent ? &f.parent : nullptr, 0,
                                          kTreeText, row.text.c_str(), kTreeData, int64_t{0},
                                          kTreeFront, row.front ? &*row.front : nullptr, kTreeBack,
                                          row.back ? &*row.back : nullptr, -1);
        k->treeItems[r] = iter;
        if (!children[r].empty()) stack.push_back({iter, true, r, children[r].size()});
    }
    k->lastOnLevel.clear();
    for (size_t r = 0; r < n; ++r) {
        k->lastOnLevel.resize(static_cast<size_t>(k->treeLevels[r]));
        k->lastOnLevel.push_back(k->treeItems[r]);
    }
}

// Moves the items added while suspended into the store.
void StorePendingRows(KindData* k) {
    if (k->pendingRows.empty()) return;
    if (k->treeItems.empty()) {
        StoreRowsIntoEmptyStore(k);
    } else {
        // Behind existing items: one by one, as if added now.
        const size_t first = k->treeItems.size();
        for (size_t r = 0; r < k->pendingRows.size(); ++r) {
            const KindData::PendingRow& row = k->pendingRows[r];
            const size_t level = static_cast<size_t>(k->treeLevels[first + r]);
            GtkTreeIter iter;
            GtkTreeIter* parent = level > 0 ? &k->lastOnLevel[level - 1] : nullptr;
            GtkTreeIter* previous =
                level < k->lastOnLevel.size() ? &k->lastOnLevel[level] : nullptr;
            gtk_tree_store_insert_after(k->treeStore, &iter, parent, previous);
            gtk_tree_store_set(k->treeStore, &iter, kTreeText, row.text.c_str(), kTreeFront,
                               row.front ? &*row.front : nullptr, kTreeBack,
                               row.back ? &*row.back : nullptr, -1);
            k->lastOnLevel.resize(level);
            k->lastOnLevel.push_back(iter);
            k->treeItems.push_back(iter);
        }
    }
    k->pendingRows.clear();
}

// True for a top-level row and for a row whose parent is expanded (and so shown itself).
bool ParentShowsChildren(GtkTreeView* view, GtkTreePath* path) {
    if (gtk_tree_path_get_depth(path) <= 1) return true;
    GtkTreePath* parent = gtk_tree_path_copy(path);
    gtk_tree_path_up(parent);
    const bool shown = gtk_tree_view_row_expanded(view, parent);
    gtk_tree_path_free(parent);
    return shown;
}

// Shows the item as the state asked for it says, when its parent shows its children (GTK
// ignores expanding a row that is hidden); an item that opens shows its descendants as they
// were asked for, top-down, since GTK opens every child row collapsed.
void ApplyItemState(GtkTreeView* view, KindData* k, size_t item) {
    if (k->treeSuspended) return;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(k->treeStore), &k->treeItems[item]);
    const bool shown = ParentShowsChildren(view, path);
    if (shown && k->treeStates[item] == ItemCollapsed) gtk_tree_view_collapse_row(view, path);
    const bool opened =
        shown && k->treeStates[item] == ItemExpanded && gtk_tree_view_expand_row(view, path, FALSE);
    gtk_tree_path_free(path);
    if (!opened) return;
    for (size_t d = item + 1; d < k->treeItems.size() && k->treeLevels[d] > k->treeLevels[item];
         ++d) {
        if (k->treeStates[d] != ItemExpanded) continue;
        GtkTreePath* child =
            gtk_tree_model_get_path(GTK_TREE_MODEL(k->treeStore), &k->treeItems[d]);
        if (ParentShowsChildren(view, child)) gtk_tree_view_expand_row(view, child, FALSE);
        gtk_tree_path_free(child);
    }
}

}  // namespace

void SetGadgetItemText(int gadget, int item, const std::string& text) {
    if (KindData::PendingRow* row = PendingItem(gadget, item)) {
        row->text = text;
        return;
    }
    GtkTreeView* view = nullptr;
    KindData* k = nullptr;
    GtkTreeIter iter;
    if (GtkTreeStore* store = TreeItem(gadget, item, &view, &k, &iter)) {
        gtk_tree_store_set(store, &iter, kTreeText, text.c_str(), -1);
    }
}

void SetGadgetItemColor(int gadget, int item, ItemColorType type, int64_t color) {
    std::optional<GdkRGBA> rgba;
    if (color != kNone) {
        rgba = GdkRGBA{static_cast<double>(color & 0xFF) / 255.0,
                       static_cast<double>((color >> 8) & 0xFF) / 255.0,
                       static_cast<double>((color >> 16) & 0xFF) / 255.0, 1.0};
    }
    if (KindData::PendingRow* row = PendingItem(gadget, item)) {
        (type == ItemFrontColor ? row->front : row->back) = rgba;
        return;
    }
    GtkTreeView* view = nullptr;
    KindData* k = nullptr;
    GtkTreeIter iter;
    GtkTreeStore* store = TreeItem(gadget, item, &view, &k, &iter);
    if (!store) return;
    gtk_tree_store_set(store, &iter, type == ItemFrontColor ? kTreeFront : kTreeBack,
                       rgba ? &*rgba : nullptr, -1);
}

int64_t GetGadgetItemColor(int gadget, int item, ItemColorType type) {
    GtkTreeView* view = nullptr;
    KindData* k = nullptr;
    GtkTreeIter iter;
    GtkTreeStore* store = TreeItem(gadget, item, &view, &k, &iter);
    if (!store) return kNone;
    GdkRGBA* rgba = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(store), &iter,
                       type == ItemFrontColor ? kTreeFront : kTreeBack, &rgba, -1);
    if (!rgba) return kNone;
    auto byte = [](double v) { return static_cast<int64_t>(v * 255.0 + 0.5); };
    int64_t color = byte(rgba->red) | (byte(rgba->green) << 8) | (byte(rgba->blue) << 16);
    gdk_rgba_free(rgba);
    return color;
}

void SetGadgetItemState(int gadget, int item, int state) {
    KindData* k = nullptr;
    GtkTreeView* view = TreeView(gadget, &k);
    if (!view || item < 0 || static_cast<size_t>(item) >= k->treeStates.size()) return;
    const int wanted = state & (ItemExpanded | ItemCollapsed);
    if (!wanted) return;
    k->treeStates[static_cast<size_t>(item)] =
        static_cast<uint8_t>(wanted == ItemCollapsed ? ItemCollapsed : ItemExpanded);
    ApplyItemState(view, k, static_cast<size_t>(item));
}

void SuspendGadgetItemView(int gadget, bool suspended) {
    KindData* k = nullptr;
    GtkTreeView* view = TreeView(gadget, &k);
    if (!view || k->treeSuspended == suspended) return;
    k->treeSuspended = suspended;
    if (suspended) {
        gtk_tree_view_set_model(view, nullptr);
        return;
    }
    StorePendingRows(k);
    gtk_tree_view_set_model(view, GTK_TREE_MODEL(k->treeStore));
    // Top-down: a row opens only when its parent shows it. The items are in tree order with
    // their levels, so each row's path and whether its parent is open follow from the row
    // before it: asking the store for a path walks the row's siblings, which made a wide
    // tree quadratic.
    std::vector<gint> indices;  // the path of the current row
    std::vector<bool> open;     // open[d]: the row's ancestor at depth d shows its children
    for (size_t i = 0; i < k->treeItems.size(); ++i) {
        const size_t level =
            std::min(static_cast<size_t>(std::max(k->treeLevels[i], 0)), indices.size());
        if (level < indices.size()) {
            indices.resize(level + 1);
            ++indices[level];
        } else {
            indices.push_back(0);
        }
        open.resize(level + 1);
        open[level] = false;
        const bool shown = level == 0 || open[level - 1];
        if (!shown || k->treeStates[i] != ItemExpanded) continue;
        GtkTreePath* path = gtk_tree_path_new_from_indicesv(indices.data(), indices.size());
        open[level] = gtk_tree_view_expand_row(view, path, FALSE);
        gtk_tree_path_free(path);
    }
}

int GetGadgetItemState(int gadget, int item) {
    GtkTreeView* view = nullptr;
    KindData* k = nullptr;
    GtkTreeIter iter;
    GtkTreeStore* store = TreeItem(gadget, item, &view, &k, &iter);
    if (!store || !gtk_tree_model_iter_has_child(GTK_TREE_MODEL(store), &iter)) return 0;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(store), &iter);
    const bool expanded = gtk_tree_view_row_expanded(view, path);
    gtk_tree_path_free(path);
    return expanded ? ItemExpanded : ItemCollapsed;
}

namespace testing {

void SimulateClick(int gadget, int button, bool doubleClick) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return;
    gtk_widget_realize(g->inner);
    GdkWindow* target = GTK_IS_TREE_VIEW(g->inner)
                            ? gtk_tree_view_get_bin_window(GTK_TREE_VIEW(g->inner))
                            : gtk_widget_get_window(g->inner);
    // Below a list's column titles: on its first row.
    const double y = g->kind == GadgetListIcon ? ListViewHeaderHeight(g->inner) + 5 : 5;
    if (!target) return;
    std::vector<GdkEventType> sequence{GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE};
    if (doubleClick)
        sequence = {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS,
                    GDK_BUTTON_RELEASE};
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
    for (GdkEventType type : sequence) {
        GdkEvent* ev = gdk_event_new(type);
        ev->button.window = GDK_WINDOW(g_object_ref(target));
        ev->button.send_event = TRUE;
        ev->button.time = GDK_CURRENT_TIME;
        ev->button.button = static_cast<guint>(button);
        ev->button.x = 5;
        ev->button.y = y;
        if (seat) gdk_event_set_device(ev, gdk_seat_get_pointer(seat));
        gtk_widget_event(g->inner, ev);
        gdk_event_free(ev);
    }
}

}  // namespace testing

}  // namespace tk
