// Container and canvas gadgets. A canvas's widget only copies its backing image when GTK asks it
// to draw, so what the program draws there stays until it draws again.
#include "toolkit/canvas_gadgets.h"

#include <gtk/gtk.h>

#include "toolkit/fixed_area.h"
#include "toolkit/toolkit_internal.h"

namespace tk {
namespace {

struct CanvasKind {
    unsigned flags = 0;
    int64_t backColor = kNone;
    int64_t frontColor = kNone;
    cairo_surface_t* backing = nullptr;  // canvas only
};

void FreeCanvasKind(void* p) {
    auto* k = static_cast<CanvasKind*>(p);
    if (k->backing) cairo_surface_destroy(k->backing);
    delete k;
}

CanvasKind* Kind(GadgetData* g) {
    return g && g->freeUserData == &FreeCanvasKind ? static_cast<CanvasKind*>(g->userData)
                                                   : nullptr;
}

int NumberFor(int number) {
    return number == static_cast<int>(kNone) ? AllocateGadgetNumber() : number;
}

int Register(int number, int window, GadgetKind kind, GtkWidget* widget, int x, int y, int width,
             int height, unsigned flags) {
    if (!FindWindow(window)) {
        g_object_ref_sink(widget);
        g_object_unref(widget);
        return -1;
    }
    GadgetData* g = AddGadget(window, number, kind, widget, widget, x, y, width, height);
    auto* k = new CanvasKind;
    k->flags = flags;
    g->userData = k;
    g->freeUserData = &FreeCanvasKind;
    return g->number;
}

void SetSource(cairo_t* cr, int64_t color) {
    cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                         ((color >> 16) & 0xFF) / 255.0);
}

// Before GTK draws the children: the background colour and the flat border.
gboolean OnContainerDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    CanvasKind* k = Kind(FindGadget(GPOINTER_TO_INT(data)));
    if (!k) return FALSE;
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (k->backColor != kNone) {
        SetSource(cr, k->backColor);
        cairo_paint(cr);
    }
    if (k->flags & ContainerFlatBorder) {
        cairo_set_source_rgb(cr, 0.63, 0.63, 0.63);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
        cairo_stroke(cr);
    }
    return FALSE;
}

gboolean OnCanvasDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    if (cairo_surface_t* surface = CanvasImage(GPOINTER_TO_INT(data))) {
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
    }
    return TRUE;
}

}  // namespace

int ContainerGadget(int number, int window, int x, int y, int width, int height, unsigned flags) {
    number = NumberFor(number);
    GtkWidget* area = NewFixedArea();
    g_signal_connect(area, "draw", G_CALLBACK(OnContainerDraw), GINT_TO_POINTER(number));
    return Register(number, window, GadgetContainer, area, x, y, width, height, flags);
}

int CanvasGadget(int number, int window, int x, int y, int width, int height, unsigned flags) {
    number = NumberFor(number);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(area, (flags & CanvasKeyboard) != 0);
    g_signal_connect(area, "draw", G_CALLBACK(OnCanvasDraw), GINT_TO_POINTER(number));
    return Register(number, window, GadgetCanvas, area, x, y, width, height, flags);
}

void SetGadgetColor(int gadget, GadgetColorType type, int64_t color) {
    GadgetData* g = FindGadget(gadget);
    CanvasKind* k = Kind(g);
    if (!k) return;
    if (color != kNone) color &= 0xFFFFFF;
    (type == GadgetFrontColor ? k->frontColor : k->backColor) = color;
    gtk_widget_queue_draw(g->outer);
}

int64_t GetGadgetColor(int gadget, GadgetColorType type) {
    CanvasKind* k = Kind(FindGadget(gadget));
    if (!k) return kNone;
    return type == GadgetFrontColor ? k->frontColor : k->backColor;
}

cairo_surface_t* CanvasImage(int gadget) {
    GadgetData* g = FindGadget(gadget);
    CanvasKind* k = Kind(g);
    if (!k || g->kind != GadgetCanvas) return nullptr;
    const int width = g->width > 0 ? g->width : 0;
    const int height = g->height > 0 ? g->height : 0;
    if (k->backing && cairo_image_surface_get_width(k->backing) == width &&
        cairo_image_surface_get_height(k->backing) == height) {
        return k->backing;
    }
    if (k->backing) cairo_surface_destroy(k->backing);
    k->backing = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(k->backing);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    return k->backing;
}

void CanvasDrawn(int gadget) {
    GadgetData* g = FindGadget(gadget);
    if (!Kind(g)) return;
    cairo_surface_flush(CanvasImage(gadget));
    gtk_widget_queue_draw(g->inner);
}

}  // namespace tk
