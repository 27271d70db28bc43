// Fuzz target: the list requester's notation takes any text. Encoding then decoding gives the
// cells back, every row has one colour record per cell, and a line matches a preselection made
// of itself.
#include "gui/list_notation.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The input as cells split at byte 1.
    std::vector<std::string> cells(1);
    for (char c : input) {
        if (c == '\x01')
            cells.emplace_back();
        else
            cells.back() += c;
    }
    if (DecodeListDataLine(EncodeListRow(cells)) != cells) std::abort();

    const auto global = ListGlobalStyle(input);
    if (global) ListGlobalFontText(*global);
    size_t from = 0;
    for (int n = 0; n < 64; ++n) {
        const size_t end = input.find('\n', from);
        const std::string line = input.substr(from, end - from);
        for (bool markup : {false, true}) {
            const ListRow row = ListDataLineRow(line, global, markup);
            if (row.cells.empty() || row.cellColors.size() != row.cells.size()) std::abort();
            // Every line fed back as the preselection marks its own row.
            if (!ListDataLineMatches(line, PrepareListPreselection(line, global, markup)))
                std::abort();
        }
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return 0;
}
