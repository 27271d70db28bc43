// Reading pixels back in GUI tests: a pixel of a cairo image surface as 0xRRGGBB, a widget
// painted into a picture of its size, and the comparison of two pictures.
#pragma once
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _GtkWidget GtkWidget;

namespace testsupport {

// The pixel at x, y as 0xRRGGBB (ARGB32 and RGB24 surfaces; alpha is left out).
uint32_t PixelAt(cairo_surface_t* surface, int x, int y);

// A widget drawn into an RGB picture of its allocated size, as GTK paints it.
class WidgetPicture {
  public:
    explicit WidgetPicture(GtkWidget* widget);
    ~WidgetPicture();
    WidgetPicture(const WidgetPicture&) = delete;
    WidgetPicture& operator=(const WidgetPicture&) = delete;
    uint32_t At(int x, int y) const { return PixelAt(surface_, x, y); }
    int Width() const;
    int Height() const;

  private:
    cairo_surface_t* surface_;
};

// True when both surfaces have the same size and the same colour in every pixel.
bool SamePixels(cairo_surface_t* a, cairo_surface_t* b);

}  // namespace testsupport
