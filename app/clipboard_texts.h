// The texts the Edit menu moves through the clipboard, worked out without a display: the
// expression as a string expression with Chr(34) and back, the expression with its
// metacharacters escaped, the CreateRegularExpression statement, the copy of the result list
// and the replacement answer. Reading and writing the clipboard, the editors and the
// requesters are left to the menu actions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/info_report.h"
#include "regex/result_layout.h"

// The expression as a string expression of the served language whose value is the
// expression: each double quote becomes " + Chr(34) + ", and a double quote at either end is
// written as Chr(34) outside the literal, so every literal it opens is closed.
//   abc -> "abc"    a"b -> "a" + Chr(34) + "b"    "ab" -> Chr(34) + "ab" + Chr(34)
std::string QuoteWithChr34(std::string_view expression);

// Reads a pasted string expression back into the expression: every double quote at either
// end goes, then " + chr(34) + ", chr(34) + " and " + chr(34) (any letter case, in that
// order) each become one double quote. Gives back what QuoteWithChr34 made from any
// expression that neither is a single double quote nor contains chr(34) itself.
std::string UnquoteChr34(std::string_view clipboardText);

// The text as a literal pattern: every backslash doubled, and a backslash put before each of
// ( ) [ ] { } . * + ? ^ $ : | < >
std::string EscapeRegexMetacharacters(std::string_view text);

// The ticked option boxes of the main window.
struct RegexOptionBoxes {
    bool dotAll = false;
    bool extended = false;
    bool multiLine = false;
    bool anyNewLine = false;
    bool noCase = false;
};

// "regex.i = CreateRegularExpression(#PB_Any, " + the quoted expression + the ticked options
// (", " then the flag names joined by " | ", in the order DotAll, Extended, MultiLine,
// AnyNewLine, NoCase; nothing when none is ticked) + ")".
std::string CreateRegularExpressionStatement(std::string_view expression,
                                             const RegexOptionBoxes& boxes);

// The original texts of the cells of a row 0 to rows - 1, put into cells.
using ResultCellsOf = std::function<void(size_t row, std::vector<std::string_view>& cells)>;

// The result list as clipboard text: per row the cells of columns 0 to extraColumns
// separated by TAB, each row ended by CR LF; the empty text for no rows. The cells are the
// rows' original texts, never the escaped texts the list shows, so a match that holds the
// text "{TAB}" is copied as written. trimmed drops each cell's trailing characters with a
// code of 32 or less. A row with fewer cells gives empty ones.
std::string ResultListCopyText(size_t rows, const ResultCellsOf& cellsOf, int64_t extraColumns,
                               bool trimmed);

// The replacement the user asked for with the replacement requester: nothing (cancel) for an
// empty answer, the empty replacement for "*remove*", else the answer as typed.
std::optional<std::string> ReplacementFromAnswer(std::string_view answer);

// The message of a replacement that matching stopped short of the end, e.g. "Matching stopped
// after 3 matches: time limit. The sample-data was not replaced; the clipboard is unchanged."
std::string ReplacementStoppedMessage(const SampleMatchCount& count);

// Texts of the menu actions' requesters and messages.
inline constexpr const char* kReplacementPrompt =
    "Enter replacement string (*remove* for delete) ...";
inline constexpr const char* kReplacedMessage = "The replaced sample-data is in the clipboard.";
inline constexpr const char* kStatementMessage =
    "Your CreateRegularExpression statement has been created.\nGet it from the clipboard!";
