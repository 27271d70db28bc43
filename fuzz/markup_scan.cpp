// Fuzz target: the markup scanner takes any line; its items cover the line in order, none ends
// past it, and positions grow by at least one character per item.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gui/markup_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    size_t next = 0;
    int64_t position = 0;
    for (const MarkupItem& item : ScanMarkupLine(line)) {
        if (item.begin != next || item.end <= item.begin || item.end > line.size()) std::abort();
        if (item.lastPosition <= position) std::abort();
        if (item.kind == MarkupItem::Tag && item.name.size() > 12) std::abort();
        next = item.end;
        position = item.lastPosition;
    }
    if (next != line.size()) std::abort();
    return 0;
}
