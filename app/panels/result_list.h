// The result list of the main window (gadget 7): rebuilt from all matches of the compiled user
// expression in the sample text, as one column or as a table by the Group-ID, each row carrying
// its whole match; and the selection of a row's match in the result visualizer.
#pragma once
#include <cstdint>
#include <string>

#include "regex/result_layout.h"

// The data block of one row: the whole match, its 1-based character position in the searched
// text (the sample after line-feed normalisation) and its length in characters.
struct ResultRowData {
    std::string text;
    int64_t position = 1;
    int64_t length = 0;
};

// Rebuilds the list from the sample editor's text as the pass holds it (SearchedSampleText of
// editor_texts.h), the Group-ID and "Normalize LFs"; ResultListCount takes what the
// examination found. With no valid expression the list is left empty in its current form.
// Returns 0.
int FillResultList();

// The matches of the last fill while they still belong to CompiledRegex and to the searched
// text as it is now (the visualizer styles from them); nullptr otherwise.
const ResultMatches* CurrentResultListMatches();

// The data block of a row of the list, nullptr for a row that has none. Made when asked: it
// stays until the next fill or the next call.
const ResultRowData* ResultRowDataOfRow(int row);

// The row whose match was selected last by SelectResultRowMatch (nullptr before).
extern const ResultRowData* ClickedResultRow;

// Selects the match of the list's selected row in the visualizer, its line scrolled into view.
// Returns false, doing nothing, when no row is selected.
bool SelectResultRowMatch();
