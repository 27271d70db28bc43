// The push button that shows an image, over GtkButton with a GtkImage (which holds its own
// reference to the surface, so the image may be freed).
#include <gtk/gtk.h>

#include "toolkit/gadget_kinds.h"
#include "toolkit/images.h"
#include "toolkit/toolkit_internal.h"

namespace tk {
namespace {

void OnClicked(GtkButton*, gpointer data) {
    QueueGadgetEventOf(GPOINTER_TO_INT(data), EventTypeLeftClick);
}

void ShowImage(GtkWidget* picture, int image) {
    if (cairo_surface_t* surface = ImageSurface(image))
        gtk_image_set_from_surface(GTK_IMAGE(picture), surface);
    else
        gtk_image_clear(GTK_IMAGE(picture));
}

}  // namespace

int ButtonImageGadget(int number, int window, int x, int y, int width, int height, int image) {
    if (!FindWindow(window)) return -1;
    if (number == static_cast<int>(kNone)) number = AllocateGadgetNumber();
    GtkWidget* button = gtk_button_new();
    GtkWidget* picture = gtk_image_new();
    ShowImage(picture, image);
    gtk_button_set_image(GTK_BUTTON(button), picture);
    gtk_button_set_always_show_image(GTK_BUTTON(button), TRUE);
    g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), GINT_TO_POINTER(number));
    GadgetData* g =
        AddGadget(window, number, GadgetButtonImage, button, button, x, y, width, height);
    return g ? g->number : -1;
}

void SetButtonImage(int gadget, int image) {
    GadgetData* g = FindGadget(gadget);
    if (!g || g->kind != GadgetButtonImage) return;
    ShowImage(gtk_button_get_image(GTK_BUTTON(g->inner)), image);
}

}  // namespace tk
