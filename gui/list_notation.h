// The list requester's notation, as plain functions: data lines with their cells and two escapes,
// the style markup that colours rows and cells, gives a row an image, makes it unselectable and
// sets the list's font, how one data line becomes one row, how a data line is compared with the
// preselection, and how a row is written back.
//
// Rows are separated by LF, cells by "|"; "\\" stands for a backslash and "\|" for a "|" in a
// cell. Style blocks: "{{{...}}}" at the start of the data text (every row), "{{...}}" at the
// start of a row, "{...}" at the start of a cell; each holds key:value pairs separated by ";".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/process_facts.h"

// The notation's patterns (numbers of the toolkit's compiled expressions), made once by the
// first use of the functions below and kept for the life of the program.
extern int ListIconGlobalStyleRegex;  // ^\{\{\{.*?\}\}\}
extern int ListIconRowStyleRegex;     // ^\{\{.*?\}\}
extern int ListIconCellStyleRegex;    // ^\{.*?\} (a cell's block is cut by hand, see the .cpp)
extern int ListIconStyleMarkupRegex;  // \{+[^{}]*?\}+
// Compiles the patterns that do not exist yet.
void CreateListIconStyleRegexes();

// The cells of a data line, escapes decoded.
std::vector<std::string> DecodeListDataLine(std::string_view line);
// The cells as one data line: backslashes doubled, then "|" written "\|", joined by "|".
std::string EncodeListRow(const std::vector<std::string>& cells);

// The style text of the data text's global block (between its leading "{{{" and the first
// "}}}"), nullopt when it has none.
std::optional<std::string> ListGlobalStyle(std::string_view data);
// The value of the global style's first "font" entry, its spaces kept (a family name holds
// them), nullopt when there is none.
std::optional<std::string> ListGlobalFontText(std::string_view globalStyle);

// The image a row style names: by the platform's image number, or by an image's native handle
// (which the requester accepts only when it is one of the platform's images).
struct ListRowImage {
    enum Kind { None, Number, Handle } kind = None;
    int64_t value = 0;
    bool operator==(const ListRowImage&) const = default;
};
// Text and back colours, 0x00BBGGRR; kNone for none.
struct ListColors {
    int64_t front = tk::kNone;
    int64_t back = tk::kNone;
    bool operator==(const ListColors&) const = default;
};
// One data line as a row of the list: its cells with their style blocks taken off, the image of
// the row style's first image entry, the unselectable mark, and the colours (a cell's colour
// wins over its row's).
struct ListRow {
    std::vector<std::string> cells;
    ListRowImage image;
    bool unselectable = false;
    ListColors row;
    std::vector<ListColors> cellColors;  // one per cell
};
// The row a data line adds to the list. globalStyle is the data text's global style
// (ListGlobalStyle); without styleMarkup the cells are taken as they are and nothing is styled.
ListRow ListDataLineRow(std::string_view line, const std::optional<std::string>& globalStyle,
                        bool styleMarkup);

// A line of the data or of the preselection as the row it lists, in the notation: with style
// markup the blocks the notation reads (the global block at the start of a line when the data
// has one, the row's block, each cell's leading block) are taken off, and the escapes are written
// as EncodeListRow writes them. Braces anywhere else are text, and so is every brace without
// style markup.
std::string ListRowKey(std::string_view line, bool hasGlobalStyle, bool styleMarkup);
// The preselection prepared for ListDataLineMatches: its lines (trailing LFs removed) as row
// keys, read with the data text's global style and markup mode.
struct ListPreselection {
    std::unordered_set<std::string> keys;
    bool hasGlobalStyle = false;
    bool styleMarkup = true;
};
ListPreselection PrepareListPreselection(std::string_view preselection,
                                         const std::optional<std::string>& globalStyle,
                                         bool styleMarkup);
// Whether the data line names the same row as one of the preselection's lines: so a row matches
// with or without its style blocks, a returned row fed back as preselection matches its own line,
// and no line matches a row whose text differs from its own.
bool ListDataLineMatches(std::string_view line, const ListPreselection& prepared);
