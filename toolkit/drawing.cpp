// 2D drawing through cairo and Pango. Every output is measured and drawn through one Pango
// context with fixed font options (grey antialiasing, metrics hinted to whole pixels, 96 dpi), so
// that a text rendered into an image without a display and one drawn on a canvas under Xvfb give
// the same pixels and every character measures a whole number of pixels.
#include "toolkit/drawing.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include "toolkit/canvas_gadgets.h"
#include "toolkit/fonts.h"
#include "toolkit/images.h"
#include "toolkit/toolkit.h"

namespace tk {
namespace {

// State of the one drawing in progress: cr is set only between a successful StartDrawing and
// StopDrawing, and every drawing and measuring call checks it before touching the output.
struct DrawingState {
    DrawingOutput output;
    cairo_t* cr = nullptr;
    int width = 0, height = 0;
    int mode = DrawTransparent;
};
DrawingState g_drawing;

// Made once by Layout and then shared by every measure and draw, including RenderTextImage, which
// saves and restores the layout's font around its own use.
PangoContext* g_context = nullptr;
PangoLayout* g_layout = nullptr;
PangoFontDescription* g_defaultFont = nullptr;

// The first call fixes the default font: the desktop's gtk-font-name when the toolkit is
// initialised and the setting is not empty, else "Sans 10". Later calls return the cached
// description, so a later change of the setting is not seen.
PangoFontDescription* DefaultFont() {
    if (g_defaultFont) return g_defaultFont;
    std::string name = "Sans 10";
    if (GtkSettings* settings = IsInitialised() ? gtk_settings_get_default() : nullptr) {
        gchar* desktop = nullptr;
        g_object_get(settings, "gtk-font-name", &desktop, nullptr);
        if (desktop && *desktop) name = desktop;
        g_free(desktop);
    }
    g_defaultFont = pango_font_description_from_string(name.c_str());
    return g_defaultFont;
}

// The layout every measuring and drawing goes through, made on first use.
PangoLayout* Layout() {
    if (g_layout) return g_layout;
    g_context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Grey antialiasing, metrics hinted to whole pixels and a fixed 96 dpi make the layout measure
    // and render the same way on every surface, whatever the display's own settings.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(g_context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(g_context, 96.0);
    g_layout = pango_layout_new(g_context);
    pango_layout_set_font_description(g_layout, DefaultFont());
    return g_layout;
}

const PangoFontDescription* FontFor(int font) {
    const PangoFontDescription* description = FontDescription(font);
    return description ? description : DefaultFont();
}

// The low byte is red: 0x0000FF gives red 1.0 with green and blue 0, and the high byte is ignored.
void SetSource(cairo_t* cr, uint32_t color) {
    cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                         ((color >> 16) & 0xFF) / 255.0);
}

// The logical size of the text in the layout's current font.
void Measure(std::string_view text, int& width, int& height) {
    PangoLayout* layout = Layout();
    // The text is passed with its length, so a string_view need not be terminated. The text stays
    // set in the layout for PaintText to draw.
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    width = logical.width;
    height = logical.height;
}

// The text set in the layout, drawn with its logical top-left at x, y; opaque: on back, clipped
// to the logical extents.
void PaintText(cairo_t* cr, int x, int y, std::string_view text, uint32_t front, uint32_t back,
               bool opaque) {
    int width = 0, height = 0;
    Measure(text, width, height);
    cairo_save(cr);
    // The clip limits the background to the logical box and stays in force while the text is
    // drawn; cairo_restore drops it, together with the source colour.
    if (opaque) {
        cairo_rectangle(cr, x, y, width, height);
        cairo_clip(cr);
        SetSource(cr, back);
        cairo_paint(cr);
    }
    SetSource(cr, front);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, Layout());
    cairo_restore(cr);
}

void Fill(cairo_t* cr, int x, int y, int width, int height, uint32_t color) {
    if (width <= 0 || height <= 0) return;
    cairo_save(cr);
    // Without antialiasing, a rectangle on whole-pixel coordinates covers exactly width by height
    // pixels, with no blended edge.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SetSource(cr, color);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

DrawingOutput CanvasOutput(int gadget) { return {DrawingOutput::Canvas, gadget}; }
DrawingOutput ImageOutput(int image) { return {DrawingOutput::Image, image}; }

bool StartDrawing(DrawingOutput output) {
    // Any drawing in progress ends first, so its cairo context is destroyed and a canvas is told
    // it was drawn.
    StopDrawing();
    cairo_surface_t* surface = nullptr;
    if (output.kind == DrawingOutput::Canvas) surface = CanvasImage(output.number);
    if (output.kind == DrawingOutput::Image) surface = ImageSurface(output.number);
    if (!surface) return false;
    g_drawing.output = output;
    g_drawing.cr = cairo_create(surface);
    g_drawing.width = cairo_image_surface_get_width(surface);
    g_drawing.height = cairo_image_surface_get_height(surface);
    // Each drawing starts transparent and in the default font, whatever the last one set.
    g_drawing.mode = DrawTransparent;
    pango_layout_set_font_description(Layout(), DefaultFont());
    return true;
}

void StopDrawing() {
    if (!g_drawing.cr) return;
    cairo_destroy(g_drawing.cr);
    // Only a canvas is told. Its number is read here, before the state is reset below.
    if (g_drawing.output.kind == DrawingOutput::Canvas) CanvasDrawn(g_drawing.output.number);
    g_drawing = DrawingState{};
}

int OutputWidth() { return g_drawing.cr ? g_drawing.width : 0; }
int OutputHeight() { return g_drawing.cr ? g_drawing.height : 0; }

void DrawingFont(int font) {
    if (g_drawing.cr) pango_layout_set_font_description(Layout(), FontFor(font));
}

int TextWidth(std::string_view text) {
    if (!g_drawing.cr) return 0;
    int width = 0, height = 0;
    Measure(text, width, height);
    return width;
}

int TextHeight(std::string_view text) {
    if (!g_drawing.cr) return 0;
    int width = 0, height = 0;
    Measure(text, width, height);
    return height;
}

void DrawingMode(int mode) { g_drawing.mode = mode; }

void DrawText(int x, int y, std::string_view text, uint32_t front, uint32_t back) {
    if (!g_drawing.cr) return;
    PaintText(g_drawing.cr, x, y, text, front, back, (g_drawing.mode & DrawOpaque) != 0);
}

void Box(int x, int y, int width, int height, uint32_t color) {
    if (g_drawing.cr) Fill(g_drawing.cr, x, y, width, height, color);
}

void Line(int x1, int y1, int x2, int y2, uint32_t color) {
    cairo_t* cr = g_drawing.cr;
    if (!cr) return;
    // Horizontal and vertical lines become filled boxes that include both ends: (6,5) to (2,5)
    // gives a box at x 2, y 5, 5 wide and 1 high.
    if (x1 == x2 || y1 == y2) {
        Fill(cr, x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, (x1 < x2 ? x2 - x1 : x1 - x2) + 1,
             (y1 < y2 ? y2 - y1 : y1 - y2) + 1, color);
        return;
    }
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SetSource(cr, color);
    cairo_set_line_width(cr, 1);
    // The half-pixel offsets put the 1-pixel stroke on pixel centres. The end pixels are filled
    // afterwards, because the stroke may leave them unset.
    cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
    cairo_stroke(cr);
    cairo_restore(cr);
    Fill(cr, x1, y1, 1, 1, color);
    Fill(cr, x2, y2, 1, 1, color);
}

void DrawAlphaImage(int image, int x, int y) {
    cairo_surface_t* surface = ImageSurface(image);
    if (!g_drawing.cr || !surface) return;
    cairo_save(g_drawing.cr);
    // Painting with cairo's default OVER operator blends the image through its alpha channel, with
    // its top-left corner at x, y.
    cairo_set_source_surface(g_drawing.cr, surface, x, y);
    cairo_paint(g_drawing.cr);
    cairo_restore(g_drawing.cr);
}

int RenderTextImage(std::string_view text, int font, uint32_t front, uint32_t back) {
    PangoLayout* layout = Layout();
    // The drawing in progress keeps its font.
    PangoFontDescription* previous =
        pango_font_description_copy(pango_layout_get_font_description(layout));
    // A copy is kept because setting the layout's font replaces the description it returned.
    pango_layout_set_font_description(layout, FontFor(font));
    int width = 0, height = 0;
    Measure(text, width, height);
    int image = -1;
    // An empty text measures 0 wide, so no image is made and -1 is returned. The previous font is
    // restored either way.
    if (width > 0 && height > 0) {
        image = CreateImage(static_cast<int>(kNone), width, height);
        cairo_t* cr = cairo_create(ImageSurface(image));
        PaintText(cr, 0, 0, text, front, back, true);
        cairo_destroy(cr);
        // The flush completes cairo's drawing before the image's pixels are used outside cairo.
        cairo_surface_flush(ImageSurface(image));
    }
    pango_layout_set_font_description(layout, previous);
    pango_font_description_free(previous);
    return image;
}

int64_t ParseNumber(std::string_view text) {
    size_t i = 0;
    // A minus must come first and the dollar after it: "-$1F" gives -31 and "12ab" gives 12, while
    // "$-5" gives 0.
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    const bool hex = i < text.size() && text[i] == '$';
    if (hex) ++i;
    uint64_t value = 0;  // unsigned: an overlong number wraps instead of overflowing
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        value = value * (hex ? 16u : 10u) + static_cast<uint64_t>(digit);
    }
    // Negating in unsigned arithmetic and casting back gives the two's-complement result without
    // signed overflow.
    return static_cast<int64_t>(negative ? 0u - value : value);
}

}  // namespace tk
