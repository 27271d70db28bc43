// The gadget kinds over plain GTK widgets (text, string, check box, button, spin, image, scroll
// area) and the functions common to every kind, which ask the gadget's record (KindData,
// toolkit/gadget_kinds_internal.h) what its kind does. Lists: toolkit/list_gadget.cpp; trees:
// toolkit/tree_gadget.cpp.
#include "toolkit/gadget_kinds.h"

#include <gtk/gtk.h>

#include <sstream>
#include <utility>
#include <vector>

#include "toolkit/gadget_fit.h"
#include "toolkit/gadget_kinds_internal.h"
#include "toolkit/images.h"
#include "toolkit/list_view.h"
#include "toolkit/toolkit_internal.h"

namespace tk {

// Drops the reference the record took in SetGadgetFontByName.
KindData::~KindData() {
    if (fontProvider) g_object_unref(fontProvider);
}

namespace {

// Installed as the gadget's freeUserData; Kind compares against this function's address to know
// that userData is a KindData.
void FreeKindData(void* p) { delete static_cast<KindData*>(p); }

// Depth of live Silence objects; while above zero, QueueGadgetEvent discards events, so changes
// the program itself makes through the Set functions are not reported back as user events.
int g_silent = 0;

// Each handler gets the gadget's number packed in its data pointer, not a pointer to the record,
// so a freed gadget is caught by the lookup in QueueGadgetEvent.
void OnToggled(GtkToggleButton*, gpointer data) { QueueGadgetEvent(data, EventTypeLeftClick); }
void OnClicked(GtkButton*, gpointer data) { QueueGadgetEvent(data, EventTypeLeftClick); }
void OnChanged(GtkWidget*, gpointer data) { QueueGadgetEvent(data, EventTypeChange); }
// Returning FALSE lets the widget go on handling the focus change itself.
gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
    QueueGadgetEvent(data, EventTypeFocus);
    return FALSE;
}
gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    QueueGadgetEvent(data, EventTypeLostFocus);
    return FALSE;
}

// A text gadget: a label.
struct LabelKind : KindData {
    // An unchanged text returns early and costs no refit; a new one is refitted, since its width
    // changes the size that fits the box.
    void SetText(GadgetData& g, const std::string& text) override {
        if (g.text == text) return;
        gtk_label_set_text(GTK_LABEL(g.inner), text.c_str());
        g.text = text;
        FitGadgetToBox(g);
    }
};

// Check boxes and push buttons: a button's label; a check box's state is its tick.
struct ButtonKind : KindData {
    void SetText(GadgetData& g, const std::string& text) override {
        if (g.text == text) return;
        gtk_button_set_label(GTK_BUTTON(g.inner), text.c_str());
        g.text = text;
        FitGadgetToBox(g);
    }
    // Only toggle buttons (check boxes) have a state; a push button ignores it and reports 0.
    void SetState(GadgetData& g, int64_t state) override {
        if (GTK_IS_TOGGLE_BUTTON(g.inner))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(g.inner), state != 0);
    }
    int64_t State(GadgetData& g) override {
        return GTK_IS_TOGGLE_BUTTON(g.inner) &&
                       gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(g.inner))
                   ? 1
                   : 0;
    }
};

// A string gadget: the text is the entry's; its text colour (kNone: the theme's) is a Pango
// attribute of the entry.
struct EntryKind : KindData {
    // Low 24 bits of the colour as 0x00BBGGRR, or kNone.
    int64_t textColor = kNone;

    // Writes to the entry only when the text differs; g.text holds what was asked, while Text
    // reads the entry itself, so text the user typed is what comes back.
    void SetText(GadgetData& g, const std::string& text) override {
        if (text != gtk_entry_get_text(GTK_ENTRY(g.inner)))
            gtk_entry_set_text(GTK_ENTRY(g.inner), text.c_str());
        g.text = text;
    }
    std::string Text(GadgetData& g) override { return gtk_entry_get_text(GTK_ENTRY(g.inner)); }
};

// An image gadget keeps its own reference to the picture it shows.
struct ImageKind : KindData {
    cairo_surface_t* surface = nullptr;
    int image = static_cast<int>(kNone);

    ~ImageKind() override {
        if (surface) cairo_surface_destroy(surface);
    }
    // Releases the old reference before taking a new one; an image number ImageSurface does not
    // know clears the picture and makes State report kNone.
    void SetState(GadgetData& g, int64_t state) override {
        if (surface) cairo_surface_destroy(surface);
        cairo_surface_t* shown = ImageSurface(static_cast<int>(state));
        surface = shown ? cairo_surface_reference(shown) : nullptr;
        image = shown ? static_cast<int>(state) : static_cast<int>(kNone);
        if (shown)
            gtk_image_set_from_surface(GTK_IMAGE(g.inner), shown);
        else
            gtk_image_clear(GTK_IMAGE(g.inner));
    }
    int64_t State(GadgetData&) override { return image; }
};

struct ScrollAreaKind : KindData {
    GtkWidget* scrolled = nullptr;
    int innerWidth = 0, innerHeight = 0, step = 1;

    // Each call reapplies the inner size request from both stored fields; a step of zero or less
    // becomes 1.
    void SetAttribute(GadgetData& g, GadgetAttribute attribute, int64_t value) override {
        if (attribute == AttributeScrollAreaInnerWidth) innerWidth = static_cast<int>(value);
        if (attribute == AttributeScrollAreaInnerHeight) innerHeight = static_cast<int>(value);
        if (attribute == AttributeScrollStep) {
            step = value > 0 ? static_cast<int>(value) : 1;
            for (GtkAdjustment* adj :
                 {gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scrolled)),
                  gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled))}) {
                gtk_adjustment_set_step_increment(adj, step);
            }
        }
        gtk_widget_set_size_request(g.inner, innerWidth, innerHeight);
    }
    // Attributes this kind does not keep read as 0.
    int64_t Attribute(GadgetData&, GadgetAttribute attribute) override {
        if (attribute == AttributeScrollAreaInnerWidth) return innerWidth;
        if (attribute == AttributeScrollAreaInnerHeight) return innerHeight;
        if (attribute == AttributeScrollStep) return step;
        return 0;
    }
};

// The gadget and its record, or nullptr when either is missing.
GadgetData* KindGadget(int gadget, KindData** kind) {
    // Both the record and the kind data must exist; *kind is written even when the gadget is
    // missing.
    GadgetData* g = FindGadget(gadget);
    *kind = Kind(gadget);
    return g && *kind ? g : nullptr;
}

}  // namespace

// A gadget whose userData was installed with another free function has no KindData, and gets
// nullptr.
KindData* Kind(int gadget) {
    GadgetData* g = FindGadget(gadget);
    if (!g || g->freeUserData != &FreeKindData) return nullptr;
    return static_cast<KindData*>(g->userData);
}

// Scoped: events stay silent from construction to destruction, and nested Silence objects stack.
Silence::Silence() { ++g_silent; }
Silence::~Silence() { --g_silent; }

// Drops the event while silenced or once the gadget is gone; the queued record names the gadget's
// window and number.
void QueueGadgetEvent(gpointer data, int type) {
    if (g_silent > 0) return;
    int number = GPOINTER_TO_INT(data);
    GadgetData* g = FindGadget(number);
    if (!g) return;
    QueueEvent(EventRecord{EventGadget, g->window, number, type, 0});
}

namespace {

// GDK sends a plain press before each double press, so a left double click queues LeftClick,
// LeftClick, LeftDoubleClick; right clicks are taken on release, left clicks on press. FALSE keeps
// the view's own selection handling.
gboolean OnItemButton(GtkWidget*, GdkEventButton* ev, gpointer data) {
    if (ev->type == GDK_2BUTTON_PRESS && ev->button == 1) {
        QueueGadgetEvent(data, EventTypeLeftDoubleClick);
    } else if (ev->type == GDK_BUTTON_PRESS && ev->button == 1) {
        QueueGadgetEvent(data, EventTypeLeftClick);
    } else if (ev->type == GDK_BUTTON_RELEASE && ev->button == 3) {
        QueueGadgetEvent(data, EventTypeRightClick);
    } else if (ev->type == GDK_2BUTTON_PRESS && ev->button == 3) {
        QueueGadgetEvent(data, EventTypeRightDoubleClick);
    }
    return FALSE;
}

}  // namespace

// Both signals go to the one handler, which sorts them by event type and button.
void ConnectItemButtons(GtkWidget* view, int number) {
    for (const char* signal : {"button-press-event", "button-release-event"})
        g_signal_connect(view, signal, G_CALLBACK(OnItemButton), GINT_TO_POINTER(number));
}

GtkWidget* FramedScrolledWindow() {
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    return scrolled;
}

// For an unknown window, the widget tree and the kind data are destroyed here (a floating widget
// is sunk first so the unref really frees it) and -1 returned. The compact style is installed
// before the "tk-gadget" class is added, because its selectors match that class. userData is
// always a KindData afterwards, so Kind works for every gadget made here.
int Register(int number, int window, GadgetKind kind, GtkWidget* outer, GtkWidget* inner, int x,
             int y, int width, int height, KindData* data) {
    if (!FindWindow(window)) {
        if (g_object_is_floating(outer)) g_object_ref_sink(outer);
        g_object_unref(outer);
        delete data;
        return -1;
    }
    InstallCompactStyle();
    gtk_style_context_add_class(gtk_widget_get_style_context(inner ? inner : outer), "tk-gadget");
    GadgetData* g = AddGadget(window, number, kind, outer, inner, x, y, width, height);
    g->userData = data ? data : new KindData;
    g->freeUserData = &FreeKindData;
    return g->number;
}

// kNone asks for a fresh number; callers resolve it before connecting signals, because the
// handlers carry the number.
int NumberFor(int number) {
    return number == static_cast<int>(kNone) ? AllocateGadgetNumber() : number;
}

// TextRight wins over TextCenter; the text sits at the top of the box and is cut with an ellipsis
// at its end.
int TextGadget(int number, int window, int x, int y, int width, int height, const std::string& text,
               unsigned flags) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), (flags & TextRight)    ? 1.0f
                                           : (flags & TextCenter) ? 0.5f
                                                                  : 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    int n = Register(number, window, GadgetText, label, label, x, y, width, height, new LabelKind);
    // Recorded after registration, so LabelKind::SetText's equality check starts from the real
    // text.
    if (n >= 0) FindGadget(n)->text = text;
    return n;
}

int StringGadget(int number, int window, int x, int y, int width, int height,
                 const std::string& text, unsigned flags) {
    number = NumberFor(number);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
    gtk_entry_set_visibility(GTK_ENTRY(entry), (flags & StringPassword) == 0);
    // A one-character request keeps the entry's own minimum width small, so the box's width
    // decides.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    g_signal_connect(entry, "changed", G_CALLBACK(OnChanged), GINT_TO_POINTER(number));
    g_signal_connect(entry, "focus-in-event", G_CALLBACK(OnFocusIn), GINT_TO_POINTER(number));
    g_signal_connect(entry, "focus-out-event", G_CALLBACK(OnFocusOut), GINT_TO_POINTER(number));
    return Register(number, window, GadgetString, entry, entry, x, y, width, height, new EntryKind);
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
    // The text is stored in the record as well, for ButtonKind::SetText's comparison.
    int n = Register(number, window, GadgetCheckBox, box, box, x, y, width, height, new ButtonKind);
    if (n >= 0) FindGadget(n)->text = text;
    return n;
}

int ButtonGadget(int number, int window, int x, int y, int width, int height,
                 const std::string& text) {
    number = NumberFor(number);
    GtkWidget* button = gtk_button_new_with_label(text.c_str());
    g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), GINT_TO_POINTER(number));
    int n =
        Register(number, window, GadgetButton, button, button, x, y, width, height, new ButtonKind);
    if (n >= 0) FindGadget(n)->text = text;
    return n;
}

int ImageGadget(int number, int window, int x, int y, int width, int height, int image) {
    GtkWidget* widget = gtk_image_new();
    int n =
        Register(number, window, GadgetImage, widget, widget, x, y, width, height, new ImageKind);
    // Goes through ImageKind::SetState under Silence; an unknown image leaves the gadget empty.
    if (n >= 0) SetGadgetState(n, image);
    return n;
}

int ScrollAreaGadget(int number, int window, int x, int y, int width, int height, int innerWidth,
                     int innerHeight, int scrollStep, unsigned flags) {
    // The record is made first because the adjustment handlers below point at it; Register deletes
    // it if the window is unknown.
    auto* k = new ScrollAreaKind;
    k->scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(
        GTK_SCROLLED_WINDOW(k->scrolled),
        (flags & ScrollAreaBorderless) ? GTK_SHADOW_NONE : GTK_SHADOW_IN);
    // A fixed container places children at pixel positions; being unscrollable, it gets a viewport
    // from the scrolled window, whose own frame is removed below so only one border shows.
    GtkWidget* inner = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(k->scrolled), inner);
    if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(k->scrolled)); GTK_IS_VIEWPORT(viewport)) {
        gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
    }
    // The viewport resets the step on every allocation; the gadget's own step wins.
    for (GtkAdjustment* adj :
         {gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(k->scrolled)),
          gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(k->scrolled))}) {
        // Restores the gadget's step after every change; the inequality keeps the reset from
        // setting the value again when it already matches.
        g_signal_connect(adj, "changed", G_CALLBACK(+[](GtkAdjustment* a, gpointer p) {
                             double step = static_cast<ScrollAreaKind*>(p)->step;
                             if (gtk_adjustment_get_step_increment(a) != step) {
                                 gtk_adjustment_set_step_increment(a, step);
                             }
                         }),
                         k);
    }
    int n = Register(number, window, GadgetScrollArea, k->scrolled, inner, x, y, width, height, k);
    if (n >= 0) {
        // Each call reapplies the whole size request, so after the last call both inner dimensions
        // are in place; the step goes first so the adjustments get it at once.
        SetGadgetAttribute(n, AttributeScrollStep, scrollStep);
        SetGadgetAttribute(n, AttributeScrollAreaInnerWidth, innerWidth);
        SetGadgetAttribute(n, AttributeScrollAreaInnerHeight, innerHeight);
    }
    return n;
}

// Tried in order: an operations table, a kind record (silenced, so a string gadget's "changed"
// queues no event), a combo box, then the plain text field.
void SetGadgetText(int gadget, const std::string& text) {
    if (GadgetData* g = FindGadget(gadget); g && g->operations)
        return g->operations->setText(*g, text);
    KindData* k = nullptr;
    GadgetData* g = KindGadget(gadget, &k);
    if (!g) {
        // The combo box keeps its text in its entry, not in a kind record.
        if (IsGadget(gadget) && FindGadget(gadget)->kind == GadgetComboBox) {
            SetComboBoxText(gadget, text);
        } else if ((g = FindGadget(gadget))) {
            g->text = text;
        }
        return;
    }
    Silence silence;
    k->SetText(*g, text);
}

// Reads the kind record before the operations table, the reverse of SetGadgetText; unknown gadgets
// give an empty string.
std::string GetGadgetText(int gadget) {
    KindData* k = nullptr;
    if (GadgetData* g = KindGadget(gadget, &k)) return k->Text(*g);
    GadgetData* g = FindGadget(gadget);
    if (g && g->operations) return g->operations->getText(*g);
    if (g && g->kind == GadgetComboBox) return ComboBoxText(gadget);
    return g ? g->text : std::string();
}

void SetGadgetState(int gadget, int64_t state) {
    if (GadgetData* g = FindGadget(gadget); g && g->operations)
        return g->operations->setState(*g, state);
    KindData* k = nullptr;
    GadgetData* g = KindGadget(gadget, &k);
    if (!g) return;
    Silence silence;
    k->SetState(*g, state);
}

// 0 for an unknown gadget or one with neither an operations table nor a record.
int64_t GetGadgetState(int gadget) {
    if (GadgetData* g = FindGadget(gadget); g && g->operations) return g->operations->getState(*g);
    KindData* k = nullptr;
    GadgetData* g = KindGadget(gadget, &k);
    return g ? k->State(*g) : 0;
}

void SetGadgetAttribute(int gadget, GadgetAttribute attribute, int64_t value) {
    if (GadgetData* g = FindGadget(gadget); g && g->operations)
        return g->operations->setAttribute(*g, attribute, value);
    KindData* k = nullptr;
    GadgetData* g = KindGadget(gadget, &k);
    if (!g) return;
    Silence silence;
    k->SetAttribute(*g, attribute, value);
}

int64_t GetGadgetAttribute(int gadget, GadgetAttribute attribute) {
    if (GadgetData* g = FindGadget(gadget); g && g->operations)
        return g->operations->getAttribute(*g, attribute);
    KindData* k = nullptr;
    GadgetData* g = KindGadget(gadget, &k);
    return g ? k->Attribute(*g, attribute) : 0;
}

void GadgetToolTip(int gadget, const std::string& text) {
    if (GadgetData* g = FindGadget(gadget)) gtk_widget_set_tooltip_text(g->outer, text.c_str());
}

std::string GetGadgetToolTip(int gadget) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return {};
    // The widget returns a new copy, freed once it is in the std::string.
    gchar* text = gtk_widget_get_tooltip_text(g->outer);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Fitting stops first: its own style then sets no font size and a label's size attribute is
// cleared, so the size set here holds. Both providers share one priority.
void SetGadgetFontByName(int gadget, const std::string& family, int points) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return;
    KindData* k = Kind(gadget);
    StopFittingGadget(*g);
    std::ostringstream css;
    css << "* { font-family: \"" << family << "\"; font-size: " << points << "pt; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.str().c_str(), -1, nullptr);
    // Removed from every widget inside the gadget, not just the outer one, because ApplyFontCss
    // added it to each.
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

void SetGadgetTextColor(int gadget, int64_t color) {
    auto* k = KindOf<EntryKind>(gadget);
    if (!k) return;
    // Anything but kNone keeps only the colour's low 24 bits.
    k->textColor = color == kNone ? kNone : (color & 0xFFFFFF);
    PangoAttrList* attributes = pango_attr_list_new();
    if (color != kNone) {
        // 0x00BBGGRR to Pango's 16-bit channels.
        const auto channel = [&](int shift) {
            return static_cast<guint16>(((k->textColor >> shift) & 0xFF) * 257);
        };
        pango_attr_list_insert(attributes,
                               pango_attr_foreground_new(channel(0), channel(8), channel(16)));
    }
    // For kNone the list is empty, which drops any foreground attribute and leaves the theme's
    // colour.
    gtk_entry_set_attributes(GTK_ENTRY(FindGadget(gadget)->inner), attributes);
    pango_attr_list_unref(attributes);
}

int64_t GetGadgetTextColor(int gadget) {
    auto* k = KindOf<EntryKind>(gadget);
    return k ? k->textColor : kNone;
}

// Set on the outer widget; GTK carries sensitivity down to the widgets inside it.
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

namespace {

// The handler's data: which of Tab and Shift+Tab move the focus.
enum TabKeysMoving : int { TabMoves = 1, ShiftTabMoves = 2 };

// Ctrl and Alt combinations pass through. Shift+Tab arrives either as ISO_Left_Tab or as Tab with
// Shift held. When the key is handled, TRUE keeps the widget from acting on it, and the toplevel
// moves the focus instead.
gboolean MoveFocusOnTab(GtkWidget* widget, GdkEventKey* ev, gpointer keys) {
    const bool tab = ev->keyval == GDK_KEY_Tab || ev->keyval == GDK_KEY_KP_Tab ||
                     ev->keyval == GDK_KEY_ISO_Left_Tab;
    if (!tab || (ev->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) return FALSE;
    const bool back = ev->keyval == GDK_KEY_ISO_Left_Tab || (ev->state & GDK_SHIFT_MASK);
    if (!(GPOINTER_TO_INT(keys) & (back ? ShiftTabMoves : TabMoves))) return FALSE;
    g_signal_emit_by_name(gtk_widget_get_toplevel(widget), "move-focus",
                          back ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD);
    return TRUE;
}

}  // namespace

// Disconnects any earlier handler of this function first, so repeated calls never stack; with both
// keys false none remains.
void SetTabMovesFocus(int gadget, bool tab, bool shiftTab) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return;
    g_signal_handlers_disconnect_matched(g->inner, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(&MoveFocusOnTab), nullptr);
    // Tab only gives 1, Shift+Tab only 2, both 3.
    const int keys = (tab ? TabMoves : 0) | (shiftTab ? ShiftTabMoves : 0);
    if (keys) {
        g_signal_connect(g->inner, "key-press-event", G_CALLBACK(MoveFocusOnTab),
                         GINT_TO_POINTER(keys));
    }
}

GadgetKind GadgetType(int gadget) {
    GadgetData* g = FindGadget(gadget);
    return g ? g->kind : GadgetUnknown;
}

int AddGadgetItem(int gadget, int position, std::string text, int sublevel) {
    KindData* k = nullptr;
    GadgetData* g = KindGadget(gadget, &k);
    // A negative sublevel is taken as 0; -1 when the gadget has no kind record.
    return g ? k->AddItem(*g, position, std::move(text), sublevel < 0 ? 0 : sublevel) : -1;
}

void ClearGadgetItems(int gadget) {
    KindData* k = nullptr;
    if (GadgetData* g = KindGadget(gadget, &k)) k->ClearItems(*g);
}

int CountGadgetItems(int gadget) {
    KindData* k = Kind(gadget);
    return k ? k->CountItems() : 0;
}

std::string GetGadgetItemText(int gadget, int item, int column) {
    KindData* k = Kind(gadget);
    return k ? k->ItemText(item, column) : std::string();
}

void SetGadgetItemData(int gadget, int item, int64_t data) {
    if (KindData* k = Kind(gadget)) k->SetItemData(item, data);
}

int64_t GetGadgetItemData(int gadget, int item) {
    KindData* k = Kind(gadget);
    return k ? k->ItemData(item) : 0;
}

namespace testing {

// Realizes the widget so it has a GdkWindow; a tree view takes clicks on its bin window, below its
// column titles, so x and y count from the rows.
void SimulateClickAt(int gadget, int button, double x, double y, unsigned modifiers,
                     bool doubleClick) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return;
    gtk_widget_realize(g->inner);
    GdkWindow* target = GTK_IS_TREE_VIEW(g->inner)
                            ? gtk_tree_view_get_bin_window(GTK_TREE_VIEW(g->inner))
                            : gtk_widget_get_window(g->inner);
    if (!target) return;
    // A double click copies GDK's real order: press, release, press, double press, release.
    std::vector<GdkEventType> sequence{GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE};
    if (doubleClick)
        sequence = {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS,
                    GDK_BUTTON_RELEASE};
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
    for (GdkEventType type : sequence) {
        GdkEvent* ev = gdk_event_new(type);
        // Each event holds its own reference to the window, released by gdk_event_free.
        ev->button.window = GDK_WINDOW(g_object_ref(target));
        ev->button.send_event = TRUE;
        ev->button.time = GDK_CURRENT_TIME;
        ev->button.button = static_cast<guint>(button);
        ev->button.x = x;
        ev->button.y = y;
        ev->button.state = modifiers;
        // Handlers that ask an event for its device find the seat's pointer.
        if (seat) gdk_event_set_device(ev, gdk_seat_get_pointer(seat));
        gtk_widget_event(g->inner, ev);
        gdk_event_free(ev);
    }
}

// Clears the entry, then inserts one UTF-8 character at a time at an advancing position, so
// "changed" fires for each character as with typing.
void TypeGadgetText(int gadget, const std::string& text) {
    GadgetData* g = FindGadget(gadget);
    if (!g || !GTK_IS_ENTRY(g->inner)) return;
    GtkEditable* editable = GTK_EDITABLE(g->inner);
    if (gtk_entry_get_text_length(GTK_ENTRY(g->inner)) > 0)
        gtk_editable_delete_text(editable, 0, -1);
    gint position = 0;
    for (const char* c = text.c_str(); *c; c = g_utf8_next_char(c)) {
        gtk_editable_insert_text(editable, c, static_cast<gint>(g_utf8_next_char(c) - c),
                                 &position);
    }
}

void SimulateClick(int gadget, int button, bool doubleClick) {
    GadgetData* g = FindGadget(gadget);
    if (!g) return;
    // Below a list's column titles: on its first row.
    const double y = g->kind == GadgetListIcon ? ListViewHeaderHeight(g->inner) + 5 : 5;
    SimulateClickAt(gadget, button, 5, y, 0, doubleClick);
}

}  // namespace testing

}  // namespace tk
