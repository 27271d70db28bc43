// The list requester's notation over the toolkit's regular expressions and the style parser.
#include "gui/list_notation.h"

#include <charconv>

#include "editor/text_parsers.h"
#include "platform/pcre_regex.h"

// Each starts at 0 and holds the toolkit's number for a compiled pattern once
// CreateListIconStyleRegexes has run.
int ListIconGlobalStyleRegex = 0;
int ListIconRowStyleRegex = 0;
int ListIconCellStyleRegex = 0;
int ListIconStyleMarkupRegex = 0;

namespace {

// Compiles only when the stored number is not a live expression, so repeated calls reuse the first
// compilation.
void Make(int& regex, std::string_view pattern, unsigned options) {
    if (!tk::IsRegularExpression(regex)) regex = tk::CreateRegularExpression(pattern, options);
}

std::string Remove(int regex, std::string_view text) {
    return tk::ReplaceRegularExpression(regex, text, "");
}

// The text between the opening run of `open` and the first `close` after it, when the text
// begins with `open` and holds `close` (what the block patterns match).
std::optional<std::string> BlockStyle(std::string_view text, std::string_view open,
                                      std::string_view close) {
    if (!text.starts_with(open)) return std::nullopt;
    const size_t end = text.find(close, open.size());
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(open.size(), end - open.size()));
}

// An empty style gives an empty list without calling the parser.
std::vector<CssStyleEntry> Parse(const std::string& style) {
    std::vector<CssStyleEntry> list;
    if (!style.empty()) CssStyleParser(style, list, true);
    return list;
}

bool IsOneOf(const std::string& key, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys) {
        if (key == k) return true;
    }
    return false;
}

// A leading decimal integer, 0 when there is none.
int64_t LeadingInteger(std::string_view text) {
    int64_t value = 0;
    if (text.starts_with('+')) text.remove_prefix(1);
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Applies the colour entries (and, for rows, the unselectable mark) in text order.
void ApplyColors(const std::vector<CssStyleEntry>& entries, ListColors& colors,
                 bool* unselectable) {
    for (const CssStyleEntry& e : entries) {
        if (unselectable && IsOneOf(e.key, {"unselectable", "locked", "disabled"})) {
            *unselectable = true;
        } else if (IsOneOf(e.key, {"color", "fontcolor", "font-color", "fgc", "fg", "fc"})) {
            colors.front = GetRgbFromString(e.value);
        } else if (IsOneOf(e.key, {"backgroundcolor", "background-color", "bgc", "bg", "bc"})) {
            colors.back = GetRgbFromString(e.value);
        }
    }
}

// The first image or image-id entry decides the image; with neither, the kind is None and the
// value 0.
ListRowImage FirstImage(const std::vector<CssStyleEntry>& entries) {
    for (const CssStyleEntry& e : entries) {
        if (IsOneOf(e.key, {"image", "image#"}))
            return {ListRowImage::Number, LeadingInteger(e.value)};
        if (IsOneOf(e.key, {"imageid", "image-id"}))
            return {ListRowImage::Handle, LeadingInteger(e.value)};
    }
    return {};
}

// Only spaces and tabs are trimmed; an all-blank text gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Join(const std::vector<std::string>& parts, char separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// Always yields at least one part: "" gives {""} and "a\n" gives {"a", ""}.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        const size_t at = text.find('\n', from);
        parts.emplace_back(text.substr(from, at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

}  // namespace

// Safe to call before every use; only patterns not yet compiled are made.
void CreateListIconStyleRegexes() {
    Make(ListIconGlobalStyleRegex, R"(^\{\{\{.*?\}\}\})", PCRE_DOTALL | PCRE_NEWLINE_ANYCRLF);
    Make(ListIconRowStyleRegex, R"(^\{\{.*?\}\})", PCRE_DOTALL | PCRE_NEWLINE_ANYCRLF);
    Make(ListIconCellStyleRegex, R"(^\{.*?\})",
         PCRE_MULTILINE | PCRE_DOTALL | PCRE_NEWLINE_ANYCRLF);
    Make(ListIconStyleMarkupRegex, R"(\{+[^{}]*?\}+)", 0);
}

// A backslash escapes only a backslash or "|"; before any other character, or at the end, it is
// kept as text. For example, "a\|b|c\\" gives {"a|b", "c\"}. An empty line gives one empty cell,
// and a trailing "|" adds an empty cell.
std::vector<std::string> DecodeListDataLine(std::string_view line) {
    std::vector<std::string> cells(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '|')) {
            cells.back() += line[++i];
        } else if (c == '|') {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// Inverse of DecodeListDataLine: {"a|b", "c\"} becomes "a\|b|c\\", which decodes back to the same
// cells.
std::string EncodeListRow(const std::vector<std::string>& cells) {
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += '|';
        for (char c : cells[i]) {
            if (c == '\\' || c == '|') out += '\\';
            out += c;
        }
    }
    return out;
}

std::optional<std::string> ListGlobalStyle(std::string_view data) {
    return BlockStyle(data, "{{{", "}}}");
}

// Keys are compared after trimming spaces and tabs; the first "font" entry wins.
std::optional<std::string> ListGlobalFontText(std::string_view globalStyle) {
    std::vector<CssStyleEntry> entries;
    CssStyleParser(std::string(globalStyle), entries, false);
    for (const CssStyleEntry& e : entries) {
        if (TrimBlanks(e.key) == "font") return std::string(TrimBlanks(e.value));
    }
    return std::nullopt;
}

namespace {

// A data line's cells with the style blocks the notation reads taken off, and those blocks'
// style texts (none without style markup).
struct LineCells {
    std::vector<std::string> cells;
    std::optional<std::string> rowStyle;
    std::vector<std::string> cellStyles;  // one per cell, "" for none
};

// The decoded cells are joined with LF so that the dot-all block patterns can match a global or
// row block whose text spans cell separators. SplitLines then splits the remainder back into
// cells.
LineCells SplitLineCells(std::string_view line, bool hasGlobalStyle, bool styleMarkup) {
    LineCells out;
    if (!styleMarkup) {
        out.cells = DecodeListDataLine(line);
        out.cellStyles.resize(out.cells.size());
        return out;
    }
    CreateListIconStyleRegexes();
    std::string text = Join(DecodeListDataLine(line), '\n');
    if (hasGlobalStyle) text = Remove(ListIconGlobalStyleRegex, text);
    out.rowStyle = BlockStyle(text, "{{", "}}");
    if (out.rowStyle) text = Remove(ListIconRowStyleRegex, text);
    out.cells = SplitLines(text);
    // Each cell's block is taken off that cell alone, up to the cell's first "}". (The cell
    // pattern run over the cells joined together lets a cell with "{" but no "}" take the
    // following cells with it.)
    for (std::string& cell : out.cells) {
        const std::optional<std::string> style = BlockStyle(cell, "{", "}");
        // The style plus its two braces are erased: "{fg:1}abc" gives the style "fg:1" (4
        // characters), and 6 characters are erased, leaving "abc".
        if (style) cell.erase(0, style->size() + 2);
        out.cellStyles.push_back(style.value_or(""));
    }
    return out;
}

}  // namespace

// Row colours are applied global style first, then the row style, so the row's own entries win.
// Cell colours are kept apart, one entry per cell. Without markup, cellColors still holds one
// uncoloured entry per cell.
ListRow ListDataLineRow(std::string_view line, const std::optional<std::string>& globalStyle,
                        bool styleMarkup) {
    LineCells split = SplitLineCells(line, globalStyle.has_value(), styleMarkup);
    ListRow row;
    row.cells = std::move(split.cells);
    if (!styleMarkup) {
        row.cellColors.resize(row.cells.size());
        return row;
    }
    const std::vector<CssStyleEntry> rowEntries = Parse(split.rowStyle.value_or(""));
    row.image = FirstImage(rowEntries);
    if (globalStyle) ApplyColors(Parse(*globalStyle), row.row, &row.unselectable);
    ApplyColors(rowEntries, row.row, &row.unselectable);
    for (const std::string& style : split.cellStyles) {
        ApplyColors(Parse(style), row.cellColors.emplace_back(), nullptr);
    }
    return row;
}

// Data lines and preselection lines both pass through this function, so the same row written with
// different escapes or style blocks gives the same key. For example, "x\y" and "x\\y" both give
// "x\\y".
std::string ListRowKey(std::string_view line, bool hasGlobalStyle, bool styleMarkup) {
    return EncodeListRow(SplitLineCells(line, hasGlobalStyle, styleMarkup).cells);
}

ListPreselection PrepareListPreselection(std::string_view preselection,
                                         const std::optional<std::string>& globalStyle,
                                         bool styleMarkup) {
    ListPreselection prepared;
    prepared.hasGlobalStyle = globalStyle.has_value();
    prepared.styleMarkup = styleMarkup;
    while (preselection.ends_with('\n')) preselection.remove_suffix(1);
    for (const std::string& line : SplitLines(preselection)) {
        prepared.keys.insert(ListRowKey(line, prepared.hasGlobalStyle, styleMarkup));
    }
    return prepared;
}

// Needs a ListPreselection built from the same data text's global style and markup mode.
bool ListDataLineMatches(std::string_view line, const ListPreselection& prepared) {
    return prepared.keys.count(ListRowKey(line, prepared.hasGlobalStyle, prepared.styleMarkup)) !=
           0;
}
