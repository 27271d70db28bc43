// Fuzz target for memory strings: whatever the bytes and the format, every line is valid UTF-8
// and the end comes after at most one read per byte, plus one.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/memory_strings.h"
#include "fuzz/require.h"
#include "platform/process_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the format; the rest is the memory string.
    static const int64_t kFormats[] = {2, 24, 25, tk::kNone};
    const int64_t format = kFormats[data[0] % 4];
    const size_t length = size - 1;
    // Detection reads the whole checked block: the size -65535 stands for it.
    const bool checked = format == tk::kNone && length > 0;
    MemoryBlock block;
    const void* text = data + 1;
    if (checked) {
        block.reset(AllocateMemoryWithCheck(static_cast<int64_t>(length), kMemoryNoClear));
        std::memcpy(block.get(), data + 1, length);
        text = block.get();
    }
    Require(OpenMemoryString(text, checked ? tk::kNone : static_cast<int64_t>(length), format) ==
            1);
    size_t reads = 0;
    while (!EOM(text)) {
        Require(++reads <= length + 1);
        const std::string line = ReadMemoryString(text);
        Require(g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr));
        const std::string marker = ReadMemoryStringEndMarker();
        Require(marker.empty() || marker == "\r" || marker == "\n" || marker == "\r\n" ||
                marker == "\n\r");
    }
    CloseMemoryString(text);
    return 0;
}
