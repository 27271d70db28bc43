// The spin gadget: a value within a range in a text field, with two small stacked step buttons
// at its right. GTK's own spin button needs more room than the small boxes the windows give it
// (its buttons alone took most of a 45-pixel box) and, made read-only, it ignores its buttons and
// keys too; here a read-only spin only refuses typing. The value changes by the buttons, Up and
// Down (one step), Page Up and Page Down (ten) and the wheel, always within the range.
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "toolkit/gadget_kinds.h"
#include "toolkit/gadget_kinds_internal.h"

namespace tk {
namespace {

// One Page Up or Page Down step, also given to the adjustment as its page increment.
constexpr double kPage = 10;

// The adjustment holds the value as a double together with its range, and the entry shows it
// rounded. Every change to the value emits value-changed, and OnValueChanged rewrites the field
// and queues the change event.
struct SpinKind : KindData {
    GtkAdjustment* adjustment = nullptr;  // the value and its range
    GtkWidget* entry = nullptr;

    // Releases the reference SpinGadget took with g_object_ref_sink.
    ~SpinKind() override { g_object_unref(adjustment); }

    // Only the field text changes; the adjustment keeps its value until TakeTypedValue parses the
    // text on Return or focus loss.
    void SetText(GadgetData& g, const std::string& text) override {
        if (text != gtk_entry_get_text(GTK_ENTRY(entry))) {
            gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
        }
        g.text = text;
    }
    std::string Text(GadgetData&) override { return gtk_entry_get_text(GTK_ENTRY(entry)); }
    // The adjustment clamps: with range 0..100, a state of 150 becomes 100. Show also runs when
    // the value did not change, when no value-changed arrives, so stray typed text is replaced by
    // the value.
    void SetState(GadgetData&, int64_t state) override {
        gtk_adjustment_set_value(adjustment, static_cast<double>(state));
        Show();
    }
    int64_t State(GadgetData&) override {
        return static_cast<int64_t>(std::lround(gtk_adjustment_get_value(adjustment)));
    }
    // Re-setting the current value pulls it into the new range; with value 80 and a new maximum of
    // 50, it becomes 50 and value-changed fires.
    void SetAttribute(GadgetData&, GadgetAttribute attribute, int64_t value) override {
        if (attribute == AttributeSpinMinimum) {
            gtk_adjustment_set_lower(adjustment, static_cast<double>(value));
        }
        if (attribute == AttributeSpinMaximum) {
            gtk_adjustment_set_upper(adjustment, static_cast<double>(value));
        }
        // The value stays within the new range.
        gtk_adjustment_set_value(adjustment, gtk_adjustment_get_value(adjustment));
        Show();
    }
    // Other attributes read 0. Bounds are truncated toward zero.
    int64_t Attribute(GadgetData&, GadgetAttribute attribute) override {
        if (attribute == AttributeSpinMinimum) {
            return static_cast<int64_t>(gtk_adjustment_get_lower(adjustment));
        }
        if (attribute == AttributeSpinMaximum) {
            return static_cast<int64_t>(gtk_adjustment_get_upper(adjustment));
        }
        return 0;
    }

    // The field shows the value.
    void Show() {
        // Rounds the same way as State, so 2.5 shows "3". The entry is rewritten only when its
        // text differs.
        const std::string text =
            std::to_string(static_cast<long>(std::lround(gtk_adjustment_get_value(adjustment))));
        if (text != gtk_entry_get_text(GTK_ENTRY(entry))) {
            gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
        }
    }
    // The adjustment clamps the result: at 0 of range 0..100, Step(-1) leaves 0 and emits no
    // change.
    void Step(double by) {
        gtk_adjustment_set_value(adjustment, gtk_adjustment_get_value(adjustment) + by);
    }
};

// The gadget number arrives as signal user data and is looked up on every call; each caller checks
// the result for null.
SpinKind* SpinOf(gpointer number) { return KindOf<SpinKind>(GPOINTER_TO_INT(number)); }

// What a screen reader meets: the field is a spin button whose value it can read and set within
// the range (GTK's entry would report a plain text).
const char kAdjustmentKey[] = "tk-spin-adjustment";

// An entry type that differs from GtkEntry only in its accessible type, set in
// tk_spin_entry_class_init.
struct TkSpinEntry {
    GtkEntry parent;
};
struct TkSpinEntryClass {
    GtkEntryClass parent_class;
};
// The entry's accessible extended with AtkValue, through ValueInit.
struct TkSpinAccessible {
    GtkEntryAccessible parent;
};
struct TkSpinAccessibleClass {
    GtkEntryAccessibleClass parent_class;
};

void ValueInit(AtkValueIface* iface);

G_DEFINE_TYPE_WITH_CODE(TkSpinAccessible, tk_spin_accessible, GTK_TYPE_ENTRY_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, ValueInit))
G_DEFINE_TYPE(TkSpinEntry, tk_spin_entry, GTK_TYPE_ENTRY)

GtkAdjustment* AdjustmentOf(gpointer accessible) {
    // Reaches the adjustment through the accessible's widget, where SpinGadget stored it under
    // kAdjustmentKey. The result is null when the accessible has no widget.
    GtkWidget* entry = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    return entry ? static_cast<GtkAdjustment*>(g_object_get_data(G_OBJECT(entry), kAdjustmentKey))
                 : nullptr;
}

void GetValueAndText(AtkValue* value, gdouble* current, gchar** text) {
    GtkAdjustment* a = AdjustmentOf(value);
    const double v = a ? gtk_adjustment_get_value(a) : 0;
    if (current) *current = v;
    // Rounds like Show, so the spoken text matches the field. The string is newly allocated for
    // the caller.
    if (text) *text = g_strdup_printf("%ld", std::lround(v));
}

AtkRange* GetRange(AtkValue* value) {
    GtkAdjustment* a = AdjustmentOf(value);
    return a ? atk_range_new(gtk_adjustment_get_lower(a), gtk_adjustment_get_upper(a), nullptr)
             : nullptr;
}

// One unit, the same step as the buttons and the arrow keys.
gdouble GetIncrement(AtkValue*) { return 1; }

// Set as the buttons would: a whole number, within the range.
void SetValue(AtkValue* value, gdouble v) {
    // NaN and infinities are ignored. A value of 3.6 becomes 4 and is then clamped by the
    // adjustment, and the change flows through OnValueChanged like a button press.
    GtkAdjustment* a = AdjustmentOf(value);
    if (a && std::isfinite(v)) gtk_adjustment_set_value(a, std::round(v));
}

void ValueInit(AtkValueIface* iface) {
    iface->get_value_and_text = GetValueAndText;
    iface->get_range = GetRange;
    iface->get_increment = GetIncrement;
    iface->set_value = SetValue;
}

AtkRole SpinRole(AtkObject*) { return ATK_ROLE_SPIN_BUTTON; }

// Reports the field as a spin button instead of an entry's text role.
void tk_spin_accessible_class_init(TkSpinAccessibleClass* klass) {
    ATK_OBJECT_CLASS(klass)->get_role = SpinRole;
}
void tk_spin_accessible_init(TkSpinAccessible*) {}

void tk_spin_entry_class_init(TkSpinEntryClass* klass) {
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), tk_spin_accessible_get_type());
}
void tk_spin_entry_init(TkSpinEntry*) {}

// Runs for every value change: buttons, keys, wheel, typing, SetState, attributes and the screen
// reader. The field is updated first, so the accessible signal carries the new text. The gadget
// event is queued even when the kind lookup fails.
void OnValueChanged(GtkAdjustment*, gpointer number) {
    if (SpinKind* k = SpinOf(number)) {
        k->Show();
        // A screen reader hears of the new value.
        const double v = gtk_adjustment_get_value(k->adjustment);
        g_signal_emit_by_name(gtk_widget_get_accessible(k->entry), "value-changed", v,
                              gtk_entry_get_text(GTK_ENTRY(k->entry)));
    }
    QueueGadgetEvent(number, EventTypeChange);
}

gboolean OnKey(GtkWidget*, GdkEventKey* ev, gpointer number) {
    SpinKind* k = SpinOf(number);
    // Ctrl and Alt chords go on unhandled, so the window's shortcuts still see them. The keys
    // handled below return TRUE, so the entry does not act on them as well.
    if (!k || (ev->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) return FALSE;
    switch (ev->keyval) {
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            k->Step(1);
            return TRUE;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            k->Step(-1);
            return TRUE;
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up:
            k->Step(kPage);
            return TRUE;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down:
            k->Step(-kPage);
            return TRUE;
        default:
            return FALSE;
    }
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* ev, gpointer number) {
    SpinKind* k = SpinOf(number);
    if (!k) return FALSE;
    double dx = 0, dy = 0;
    if (ev->direction == GDK_SCROLL_UP) dy = -1;
    if (ev->direction == GDK_SCROLL_DOWN) dy = 1;
    // For smooth scrolling only the sign of dy counts, so a scroll of any size moves one step. A
    // purely sideways scroll changes nothing but is still consumed.
    if (ev->direction == GDK_SCROLL_SMOOTH) {
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(ev), &dx, &dy);
    }
    if (dy < 0) k->Step(1);
    if (dy > 0) k->Step(-1);
    return TRUE;
}

// A typed value counts when Return is pressed or the field loses the focus.
void TakeTypedValue(GtkEntry* entry, gpointer number) {
    // strtol takes the leading number: "42abc" gives 42, while "abc" parses nothing and the value
    // stays. Out-of-range numbers saturate in strtol and are then clamped by the adjustment. Show
    // then always rewrites the field from the value.
    SpinKind* k = SpinOf(number);
    if (!k) return;
    const char* text = gtk_entry_get_text(entry);
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end != text) gtk_adjustment_set_value(k->adjustment, static_cast<double>(value));
    k->Show();
}

// FALSE lets the entry do its own focus-out handling too.
gboolean OnFocusOut(GtkWidget* entry, GdkEvent*, gpointer number) {
    TakeTypedValue(GTK_ENTRY(entry), number);
    return FALSE;
}

void OnUp(GtkButton*, gpointer number) {
    if (SpinKind* k = SpinOf(number)) k->Step(1);
}
void OnDown(GtkButton*, gpointer number) {
    if (SpinKind* k = SpinOf(number)) k->Step(-1);
}

// Stacked small buttons: the 8-pixel icon keeps them tiny. The accessible name gives screen
// readers a label, and the widget name and "tk-spin-step" class let CSS style them.
GtkWidget* StepButton(const char* name, const char* label, const char* icon, GCallback onClick,
                      gpointer number) {
    GtkWidget* button = gtk_button_new();
    gtk_widget_set_name(button, name);
    atk_object_set_name(gtk_widget_get_accessible(button), label);
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
    gtk_image_set_pixel_size(GTK_IMAGE(image), 8);
    gtk_container_add(GTK_CONTAINER(button), image);
    // The field keeps the keyboard focus; the buttons are for the pointer.
    gtk_widget_set_can_focus(button, FALSE);
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "tk-spin-step");
    g_signal_connect(button, "clicked", onClick, number);
    return button;
}

}  // namespace

// The value starts at the minimum. The box is the placed widget and the entry is the inner one;
// each signal carries the gadget number as user data.
int SpinGadget(int number, int window, int x, int y, int width, int height, int minimum,
               int maximum, unsigned flags) {
    number = NumberFor(number);
    gpointer key = GINT_TO_POINTER(number);
    auto* k = new SpinKind;
    k->adjustment = GTK_ADJUSTMENT(
        g_object_ref_sink(gtk_adjustment_new(minimum, minimum, maximum, 1, kPage, 0)));
    k->entry = GTK_WIDGET(g_object_new(tk_spin_entry_get_type(), nullptr));
    // Stored before any accessible query, so AdjustmentOf can find it.
    g_object_set_data(G_OBJECT(k->entry), kAdjustmentKey, k->adjustment);
    // One character lets the field shrink into small boxes; packing lets it grow to fill the rest.
    gtk_entry_set_width_chars(GTK_ENTRY(k->entry), 1);
    // Read-only only blocks typing; keys, wheel and buttons still step the value.
    gtk_editable_set_editable(GTK_EDITABLE(k->entry), (flags & SpinReadOnly) == 0);
    if (flags & SpinNumeric)
        gtk_entry_set_input_purpose(GTK_ENTRY(k->entry), GTK_INPUT_PURPOSE_NUMBER);
    // The entry receives wheel events only with this mask.
    gtk_widget_add_events(k->entry, GDK_SCROLL_MASK);
    g_signal_connect(k->entry, "key-press-event", G_CALLBACK(OnKey), key);
    g_signal_connect(k->entry, "scroll-event", G_CALLBACK(OnScroll), key);
    g_signal_connect(k->entry, "activate", G_CALLBACK(TakeTypedValue), key);
    g_signal_connect(k->entry, "focus-out-event", G_CALLBACK(OnFocusOut), key);
    g_signal_connect(k->adjustment, "value-changed", G_CALLBACK(OnValueChanged), key);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Homogeneous packing gives the two buttons equal halves of the height.
    gtk_box_set_homogeneous(GTK_BOX(buttons), TRUE);
    gtk_box_pack_start(
        GTK_BOX(buttons),
        StepButton("tk-spin-up", "Increase", "pan-up-symbolic", G_CALLBACK(OnUp), key), TRUE, TRUE,
        0);
    gtk_box_pack_start(
        GTK_BOX(buttons),
        StepButton("tk-spin-down", "Decrease", "pan-down-symbolic", G_CALLBACK(OnDown), key), TRUE,
        TRUE, 0);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(box), "tk-spin");
    gtk_box_pack_start(GTK_BOX(box), k->entry, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), buttons, FALSE, FALSE, 0);
    // Creating the adjustment emits no value-changed, so the field is filled here to show the
    // minimum from the start.
    k->Show();
    return Register(number, window, GadgetSpin, box, k->entry, x, y, width, height, k);
}

}  // namespace tk
