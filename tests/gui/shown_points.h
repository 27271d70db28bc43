// The size at which a widget's text is shown, for tests of fitted texts: a label's own size
// attribute where the fitting gave it one, else the font of its style.
#pragma once
#include <gtk/gtk.h>

namespace testsupport {

inline double ShownPoints(GtkWidget* widget) {
    if (PangoAttrList* attributes =
            GTK_IS_LABEL(widget) ? gtk_label_get_attributes(GTK_LABEL(widget)) : nullptr) {
        PangoAttrIterator* at = pango_attr_list_get_iterator(attributes);
        const PangoAttribute* size = pango_attr_iterator_get(at, PANGO_ATTR_SIZE);
        if (!size) size = pango_attr_iterator_get(at, PANGO_ATTR_ABSOLUTE_SIZE);
        const int units = size ? reinterpret_cast<const PangoAttrSize*>(size)->size : 0;
        pango_attr_iterator_destroy(at);
        if (size) return static_cast<double>(units) / PANGO_SCALE;
    }
    PangoFontDescription* font = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(widget), gtk_widget_get_state_flags(widget),
                          "font", &font, nullptr);
    const double points = static_cast<double>(pango_font_description_get_size(font)) / PANGO_SCALE;
    pango_font_description_free(font);
    return points;
}

}  // namespace testsupport
