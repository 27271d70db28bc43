// Pixel reading for the GUI tests.
#include "tests/support/pixels.h"

#include <gtk/gtk.h>

namespace testsupport {

uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) +
                               static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

WidgetPicture::WidgetPicture(GtkWidget* widget)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                          gtk_widget_get_allocated_width(widget),
                                          gtk_widget_get_allocated_height(widget))) {
    cairo_t* cr = cairo_create(surface_);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
}

WidgetPicture::~WidgetPicture() { cairo_surface_destroy(surface_); }

int WidgetPicture::Width() const { return cairo_image_surface_get_width(surface_); }
int WidgetPicture::Height() const { return cairo_image_surface_get_height(surface_); }

bool SamePixels(cairo_surface_t* a, cairo_surface_t* b) {
    const int width = cairo_image_surface_get_width(a);
    const int height = cairo_image_surface_get_height(a);
    if (width != cairo_image_surface_get_width(b) || height != cairo_image_surface_get_height(b)) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
        }
    }
    return true;
}

}  // namespace testsupport
