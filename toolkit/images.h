// Numbered images: pictures decoded from memory (PNG and the other formats gdk-pixbuf reads) or
// made blank, held as cairo image surfaces so that drawing code can paint into them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace tk {

// First number handed out for images made with the number kNone.
constexpr int kFirstDynamicImage = 1 << 20;

// Decodes a picture held in memory into image `image` (kNone hands out a number), replacing an
// image of that number. Returns the image's number, or -1 when the data is no picture.
int CatchImage(int image, const void* data, size_t size);
// A new image of the size filled with the RGB colour (0xRRGGBB, fully opaque). Returns its
// number, or -1 when the size is not positive.
int CreateImage(int image, int width, int height, uint32_t rgb = 0xFFFFFF);
bool IsImage(int image);
// Frees the image; gadgets that show it keep their own reference to the picture.
void FreeImage(int image);
int ImageWidth(int image);
int ImageHeight(int image);
// The image's surface (owned by the image), or null.
cairo_surface_t* ImageSurface(int image);
// A new image (number `image`, kNone hands one out) holding the part of `source` at x, y of the
// size. Returns -1 when the source does not exist or the part does not lie wholly inside it.
int GrabImage(int image, int source, int x, int y, int width, int height);
// The image encoded as PNG; empty when the image does not exist or cannot be encoded.
std::string EncodeImagePng(int image);
// The image's native handle (its surface's address as a number), 0 for no image.
int64_t ImageID(int image);
// The image whose native handle this is, or -1. The number is only compared with the handles of
// the images held, never used as an address.
int ImageFromID(int64_t handle);

// A new fully transparent 32-bit image of the size; its number, or -1 when the size is not
// positive.
int CreateTransparentImage(int image, int width, int height);
// Scales the image to the size with bilinear smoothing. False for no image or a size that is
// not positive.
bool ResizeImage(int image, int width, int height);
// Draws the source image into the target at x, y, blended by the source's alpha.
void DrawAlphaImage(int target, int source, int x, int y);

}  // namespace tk
