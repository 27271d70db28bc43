// Fuzz target for whole-file decoding: whatever the bytes and the caller's default format, the
// text is valid UTF-8 and holds no zero character.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/file_reading.h"
#include "fuzz/require.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the default format; the rest is the file.
    static const int kFormats[] = {0, 2, 24, 25, 7};
    int format = kFormats[data[0] % 5];
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    FileText result = DecodeFileBytes(bytes, format);
    Require(g_utf8_validate(result.text.data(), static_cast<gssize>(result.text.size()), nullptr));
    Require(result.text.find('\0') == std::string::npos);
    Require(!(result.markFound && result.declarationFound));
    return 0;
}
