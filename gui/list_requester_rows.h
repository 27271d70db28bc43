// The list requester's rules that need no window, as plain functions: the title written into
// the dialog description, the search filter, the widths of the "*" columns, the marks kept per
// data line, the clipboard texts, the geometry file's key and the result.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/requester_geometry.h"

// The search field's hint, shown in grey while the field is empty and without the focus.
inline constexpr std::string_view kListSearchHint = "Enter search string ...";
// The result of a cancelled list requester.
inline constexpr std::string_view kListCancel = "***CANCEL***";

// The text as an XML attribute value: "&", "<", ">", "'" and the double quote as entities, TAB,
// LF and CR as character references, and the characters XML does not allow at all (the other C0
// controls, U+FFFE and U+FFFF) left out. (A dialog description with them would not parse.)
std::string EscapeListXmlAttribute(std::string_view text);

// The data text's lines: every LF ends one, and the text after the last LF is one more (empty
// when the text ends with LF).
std::vector<std::string_view> ListDataLines(std::string_view data);

// Whether a row with these cells is listed for the search text, case ignored: the hint or ""
// lists every row; a cell containing the text lists it; "!=" or "<>" followed by T, or "!"
// followed by T, list the rows in which no cell contains T. (No text contains "", so "!", "!="
// and "<>" alone list every row.)
bool ListSearchPasses(std::string_view search, const std::vector<std::string>& cells);

// The widths text's field for a column: its leading number, 0 when missing or not a number.
int ListColumnWidth(std::string_view widths, size_t column);
// The width of every "*" column for a list of this width: (list width - the sum of the other
// fields - 30) / the number of "*" fields, cut towards zero; one element per field of widths,
// -1 for the columns that are not "*".
std::vector<int> ListStarColumnWidths(std::string_view widths, int listWidth);

// Which data lines match the preselection at opening (gui/list_notation.h), one flag per line,
// read with the data text's global style (ListGlobalStyle) and markup mode. The marks are kept
// per data line while the requester runs, so rows that share their texts keep marks of their own.
std::vector<uint8_t> PreselectedListLines(const std::vector<std::string_view>& lines,
                                          std::string_view preselection,
                                          const std::optional<std::string>& globalStyle,
                                          bool styleMarkup);

// Clipboard texts: a line's cells joined by TAB; a column of every listed row joined by LF; the
// titles then every listed row, each joined by TAB, the lines joined by LF.
std::string ListLineText(const std::vector<std::string>& cells);
std::string ListColumnText(const std::vector<std::vector<std::string>>& rows, size_t column);
std::string ListTableText(const std::vector<std::string>& titles,
                          const std::vector<std::vector<std::string>>& rows);

// The geometry file's key: program "-" columns "-" widths (spaces removed) "-" name "-" the
// desktop list.
std::string ListGeometryKey(std::string_view program, std::string_view columns,
                            std::string_view widths, std::string_view name,
                            const std::vector<requester_geometry::Desktop>& desktops);
