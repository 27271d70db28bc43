// State that the regex analysis shares with the workbench: the compiled user expression, whether
// its last compile failed, and the rows of the result list as they were filled.
#pragma once
#include <cstdint>
#include <vector>

#include "regex/result_layout.h"

// Number of the compiled user expression (toolkit regex), 0 when there is none. Written only by
// CheckRegularExpression.
extern int CompiledRegex;
// Set when the last compile failed.
extern bool RegexInvalid;

// The rows of the result list with their original cell texts (the copy to the clipboard reads
// these, not the escaped texts shown), and the extra columns of the table form.
extern std::vector<ResultListRow> ResultListRows;
extern int64_t ResultListExtraColumns;
