// The desktop clipboard through GTK's CLIPBOARD selection.
#include "toolkit/clipboard.h"

#include <gtk/gtk.h>

#include "toolkit/images.h"

namespace tk {

namespace {

GtkClipboard* Clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// Text from another program: bytes that are not valid UTF-8 become U+FFFD.
std::string ValidText(const char* bytes, gssize length) {
    if (g_utf8_validate(bytes, length, nullptr)) return std::string(bytes, length);
    gchar* valid = g_utf8_make_valid(bytes, length);
    std::string result = valid;
    g_free(valid);
    return result;
}

}  // namespace

void SetClipboardText(const std::string& text) {
    gtk_clipboard_set_text(Clipboard(), text.data(), static_cast<gint>(text.size()));
}

bool SetClipboardImage(int image) {
    cairo_surface_t* surface = ImageSurface(image);
    if (!surface) return false;
    GdkPixbuf* pixbuf =
        gdk_pixbuf_get_from_surface(surface, 0, 0, cairo_image_surface_get_width(surface),
                                    cairo_image_surface_get_height(surface));
    if (!pixbuf) return false;
    gtk_clipboard_set_image(Clipboard(), pixbuf);
    g_object_unref(pixbuf);
    return true;
}

std::string GetClipboardText() {
    // The UTF-8 target is read as its bytes: GTK's text conversion would turn every CR LF
    // into LF, and the copies of the result list end their rows with CR LF.
    GtkSelectionData* data =
        gtk_clipboard_wait_for_contents(Clipboard(), gdk_atom_intern_static_string("UTF8_STRING"));
    if (data) {
        gint length = 0;
        const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
        std::string result;
        bool got = bytes && length >= 0;
        if (got) result = ValidText(reinterpret_cast<const char*>(bytes), length);
        gtk_selection_data_free(data);
        if (got) return result;
    }
    // An owner without the UTF-8 target: GTK converts whatever text it offers.
    gchar* text = gtk_clipboard_wait_for_text(Clipboard());
    if (!text) return {};
    std::string result = text;
    g_free(text);
    return result;
}

}  // namespace tk
