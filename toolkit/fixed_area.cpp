// A GtkFixed that asks for no space of its own beyond its size request.
#include "toolkit/fixed_area.h"

#include <gtk/gtk.h>

namespace {

struct TkFixedArea {
    GtkFixed parent;
};
struct TkFixedAreaClass {
    GtkFixedClass parent_class;
};

G_DEFINE_TYPE(TkFixedArea, tk_fixed_area, GTK_TYPE_FIXED)

// GTK raises this to the size request set on the widget (the window's minimum size).
void NoPreferredSize(GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 0; }

void tk_fixed_area_class_init(TkFixedAreaClass* klass) {
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->get_preferred_width = NoPreferredSize;
    widget->get_preferred_height = NoPreferredSize;
}

void tk_fixed_area_init(TkFixedArea*) {}

}  // namespace

namespace tk {

GtkWidget* NewFixedArea() { return GTK_WIDGET(g_object_new(tk_fixed_area_get_type(), nullptr)); }

}  // namespace tk
