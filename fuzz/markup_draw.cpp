// Fuzz target: canvas markup measured, wrapped and drawn into an image, with its tag values and
// the caller's position taken from the input, numbers at the ends of the 64-bit range among them.
// Nothing may overflow (the build traps on undefined behaviour), and the measures stay sane.
//
// Input: one byte choosing the caller's x, one choosing its y (both from the table of edges
// below), one byte of flags (bit 0 greyed, bit 1 state only, bit 2 no background), then the line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/require.h"
#include "gui/markup_text.h"
#include "platform/process_facts.h"
#include "toolkit/drawing.h"
#include "toolkit/fonts.h"
#include "toolkit/images.h"

namespace {

constexpr int kFont = 1;
int g_image = -1;

constexpr int64_t kEdges[] = {INT64_MIN,
                              INT64_MIN + 1,
                              -MarkupPositionLimit - 1,
                              -MarkupPositionLimit,
                              INT32_MIN,
                              -1,
                              0,
                              1,
                              7,
                              INT32_MAX,
                              MarkupPositionLimit,
                              MarkupPositionLimit + 1,
                              INT64_MAX - 1,
                              INT64_MAX};

int64_t Edge(uint8_t byte) { return kEdges[byte % (sizeof kEdges / sizeof kEdges[0])]; }

// Runs that a background colour cached are let go after every input, so that the cache of the
// fuzzer's many colours does not grow without end.
void ForgetTextRuns() {
    for (const auto& [key, image] : TextRunCache) {
        if (image >= 0) tk::FreeImage(image);
    }
    TextRunCache.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tk::LoadFont(kFont, "Courier New", 8);
    g_image = tk::CreateImage(static_cast<int>(tk::kNone), 64, 16);
    Require(g_image >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int64_t x = Edge(data[0]), y = Edge(data[1]);
    const uint8_t flags = data[2];
    const std::string_view line(reinterpret_cast<const char*>(data + 3), size - 3);
    Require(tk::StartDrawing(tk::ImageOutput(g_image)));
    const int64_t width = MarkupTextWidth(line, kFont);
    Require(width >= -MarkupPositionLimit);
    Require(MarkupTextHeight(line, kFont, 0) >= MarkupTextHeight(line, kFont, 1));
    for (uint8_t mode = 0; mode < 4; ++mode) {
        const int64_t cut = MarkupWrapPosition(x, line, kFont, mode & 1, mode & 2);
        Require(cut >= 0 && cut <= static_cast<int64_t>(line.size()) + 1);
    }
    DrawMarkupText(x, y, line, kFont, (flags & 4) ? -1 : 0xFFFFFF, 0, flags & 1, flags & 2);
    tk::StopDrawing();
    ForgetTextRuns();
    return 0;
}
