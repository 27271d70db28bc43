// The rows a list-icon gadget is filled with at once: rows held as texts, or a source that makes
// each row's text when asked. The list's model (toolkit/list_model.h) stores them; the gadget's
// functions (toolkit/gadget_kinds.h) take them from the program.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/process_facts.h"

namespace tk {

// One row of a list view for SetGadgetItems.
struct GadgetItemRow {
    std::string text;  // the cells separated by "\n"
    int64_t data = 0;
    int64_t rowColor = kNone;        // background of the whole row
    int64_t firstCellColor = kNone;  // background of the first cell
};

// Rows of a list view whose texts are made when asked: a list of a million rows then holds no
// text of its own. A row's data is its index; the colours are those of every row.
struct GadgetItemSource {
    int count = 0;
    // The text of row 0 to count - 1: its cells separated by "\n", as GadgetItemRow::text.
    std::function<std::string(int row)> text;
    int64_t rowColor = kNone;
    int64_t firstCellColor = kNone;
};

}  // namespace tk
