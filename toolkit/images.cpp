// Numbered images held as cairo image surfaces; pictures are decoded with gdk-pixbuf, scaled and
// blended with cairo.
#include "toolkit/images.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <map>

#include "toolkit/toolkit.h"

namespace tk {
namespace {

// Each number owns one reference to its surface, and FreeImage and a replacing StoreImage release
// it.
std::map<int, cairo_surface_t*> g_images;
int g_nextImage = kFirstDynamicImage;

// Files the surface under the number, taking over its reference, and returns the number used; with
// kNone, numbers already held from g_nextImage on are skipped, and the counter moves past the one
// handed out.
int StoreImage(int image, cairo_surface_t* surface) {
    if (image == static_cast<int>(kNone)) {
        while (g_images.count(g_nextImage)) ++g_nextImage;
        image = g_nextImage++;
    }
    // An image already under the number is destroyed first, so replacing it never leaks its
    // surface.
    FreeImage(image);
    g_images[image] = surface;
    return image;
}

}  // namespace

int CatchImage(int image, const void* data, size_t size) {
    if (!data || size == 0) return -1;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool ok = gdk_pixbuf_loader_write(loader, static_cast<const guchar*>(data), size, nullptr);
    // The loader is closed even when the write failed, because the close is evaluated first, so it
    // always finishes; a picture counts only when both steps succeed.
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    int result = -1;
    if (pixbuf) {
        // The pixbuf belongs to the loader, so the surface is made from it before the loader is
        // released below.
        result = StoreImage(image, gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr));
    }
    g_object_unref(loader);
    return result;
}

int CreateImage(int image, int width, int height, uint32_t rgb) {
    if (width <= 0 || height <= 0) return -1;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // Splits 0xRRGGBB into channels from 0 to 1: 0x336699 gives 0.2, 0.4 and 0.6.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return StoreImage(image, surface);
}

int GrabImage(int image, int source, int x, int y, int width, int height) {
    cairo_surface_t* from = ImageSurface(source);
    if (!from || x < 0 || y < 0 || width <= 0 || height <= 0) return -1;
    const int fullWidth = cairo_image_surface_get_width(from);
    const int fullHeight = cairo_image_surface_get_height(from);
    // Compared by subtraction so that x + width cannot overflow; with a source 100 wide, x 90 and
    // width 20 fail because 90 > 80.
    if (x > fullWidth - width || y > fullHeight - height) return -1;
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(part);
    // SOURCE copies the pixels together with their alpha instead of compositing them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Offsetting by -x, -y puts the source's point x, y at the part's origin.
    cairo_set_source_surface(cr, from, -x, -y);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The source may be the image being replaced: store the part only after painting from it.
    return StoreImage(image, part);
}

std::string EncodeImagePng(int image) {
    cairo_surface_t* surface = ImageSurface(image);
    if (!surface) return {};
    std::string bytes;
    // A lambda with no capture converts to cairo's write callback; the closure is the string being
    // filled, one chunk per call.
    auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(surface, append, &bytes) != CAIRO_STATUS_SUCCESS) {
        return {};
    }
    return bytes;
}

bool IsImage(int image) { return g_images.count(image) != 0; }

void FreeImage(int image) {
    auto it = g_images.find(image);
    if (it == g_images.end()) return;
    cairo_surface_destroy(it->second);
    g_images.erase(it);
}

int ImageWidth(int image) {
    cairo_surface_t* s = ImageSurface(image);
    return s ? cairo_image_surface_get_width(s) : 0;
}

int ImageHeight(int image) {
    cairo_surface_t* s = ImageSurface(image);
    return s ? cairo_image_surface_get_height(s) : 0;
}

cairo_surface_t* ImageSurface(int image) {
    auto it = g_images.find(image);
    return it == g_images.end() ? nullptr : it->second;
}

int64_t ImageID(int image) {
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(ImageSurface(image)));
}

int ImageFromID(int64_t handle) {
    if (handle == 0) return -1;
    for (auto& [number, surface] : g_images) {
        if (static_cast<int64_t>(reinterpret_cast<uintptr_t>(surface)) == handle) return number;
    }
    return -1;
}

int CreateTransparentImage(int image, int width, int height) {
    if (width <= 0 || height <= 0) return -1;
    // A new image surface is cleared to transparent black.
    return StoreImage(image, cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

bool ResizeImage(int image, int width, int height) {
    cairo_surface_t* source = ImageSurface(image);
    if (!source || width <= 0 || height <= 0) return false;
    cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(scaled);
    // The scale factors map the whole source onto the new size: 100x50 to 200x25 gives 2 and 0.5.
    cairo_scale(cr, static_cast<double>(width) / cairo_image_surface_get_width(source),
                static_cast<double>(height) / cairo_image_surface_get_height(source));
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // Border pixels blend with themselves, not with the transparency beyond the edge.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    // StoreImage frees the old surface only now, after it has been painted from.
    StoreImage(image, scaled);
    return true;
}

void DrawAlphaImage(int target, int source, int x, int y) {
    cairo_surface_t* to = ImageSurface(target);
    cairo_surface_t* from = ImageSurface(source);
    if (!to || !from) return;
    cairo_t* cr = cairo_create(to);
    // The default OVER operator blends the source by its alpha onto the target's pixels.
    cairo_set_source_surface(cr, from, x, y);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Completes pending drawing, so code that reads the surface afterwards sees the result.
    cairo_surface_flush(to);
}

}  // namespace tk
