// The list requester's display-free rules.
#include "gui/list_requester_rows.h"

#include <charconv>

#include "foundation/text_utils.h"
#include "gui/list_notation.h"
#include "platform/unicode.h"

namespace {

// Strips one leading "+", because std::from_chars rejects it, then reads the leading decimal
// number and stops at the first other character. When nothing can be read, or the number overflows
// int, value stays 0. So "120px" gives 120, "+50" gives 50, and "*" or "abc" give 0.
int LeadingNumber(std::string_view field) {
    int value = 0;
    if (field.starts_with('+')) field.remove_prefix(1);
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

// The separator goes only between parts, so an empty vector gives "" and a single part comes back
// as it is.
std::string Joined(const std::vector<std::string>& parts, char separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// An empty needle reports no match. This is what lets "!" alone list every row, since the caller
// negates the result. Each cell is lowered afresh on every call.
bool AnyCellContains(const std::vector<std::string>& cells, const std::string& lowered) {
    if (lowered.empty()) return false;
    for (const std::string& cell : cells) {
        if (utf::ToLower(cell).find(lowered) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::string EscapeListXmlAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // utf::DecodeNext reads one code point and moves i past it, so each iteration handles a whole
    // character, not a byte.
    for (size_t i = 0; i < text.size();) {
        const char32_t c = utf::DecodeNext(text, i);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                // TAB, LF and CR have already been taken by their cases, so what remains under
                // 0x20 are the other C0 controls. Leaving the switch here drops them, and the two
                // non-characters, without appending anything.
                if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) break;
                // (A byte that is no UTF-8 arrives as U+FFFD.)
                utf::AppendUtf8(out, c);
        }
    }
    return out;
}

std::vector<std::string_view> ListDataLines(std::string_view data) { return SplitText(data, '\n'); }

bool ListSearchPasses(std::string_view search, const std::vector<std::string>& cells) {
    // The hint counts as no search because the field shows it while it is empty.
    if (search.empty() || search == kListSearchHint) return true;
    const std::string lowered = utf::ToLower(search);
    // The plain match is tried first, on the whole text with any "!" prefix, so a cell that
    // literally contains "!x" is listed for the search "!x".
    if (AnyCellContains(cells, lowered)) return true;
    std::string_view rest = lowered;
    // The two-character prefixes are tested before "!", so "!=" is never read as "!" followed by
    // "=". A text with none of these prefixes that matched no cell is not listed.
    if (rest.starts_with("!=") || rest.starts_with("<>"))
        rest.remove_prefix(2);
    else if (rest.starts_with("!"))
        rest.remove_prefix(1);
    else
        return false;
    return !AnyCellContains(cells, std::string(rest));
}

int ListColumnWidth(std::string_view widths, size_t column) {
    // Spaces are removed before splitting, so "100 | 200" gives the fields "100" and "200". A
    // column past the last field gets 0.
    const std::string compact = ReplaceAll(widths, " ", "");
    const std::vector<std::string_view> fields = SplitText(compact, '|');
    return column < fields.size() ? LeadingNumber(fields[column]) : 0;
}

std::vector<int> ListStarColumnWidths(std::string_view widths, int listWidth) {
    const std::string compact = ReplaceAll(widths, " ", "");
    const std::vector<std::string_view> fields = SplitText(compact, '|');
    // Fields that are not "*" add their leading number, and a non-number adds 0.
    int fixed = 0, stars = 0;
    for (std::string_view field : fields) {
        if (field == "*")
            ++stars;
        else
            fixed += LeadingNumber(field);
    }
    std::vector<int> out;
    for (std::string_view field : fields) {
        // The division runs only for a "*" field, so stars is at least 1 there. Example: widths
        // "100|*|*" and list width 430 give fixed 100 and stars 2, so (430 - 100 - 30) / 2 = 150
        // and the result is {-1, 150, 150}. A narrow list can make the result negative.
        out.push_back(field == "*" ? (listWidth - fixed - 30) / stars : -1);
    }
    return out;
}

std::vector<uint8_t> PreselectedListLines(const std::vector<std::string_view>& lines,
                                          std::string_view preselection,
                                          const std::optional<std::string>& globalStyle,
                                          bool styleMarkup) {
    std::vector<uint8_t> marks(lines.size(), 0);
    // With no preselection every mark is 0 and the preselection is never prepared.
    if (preselection.empty()) return marks;
    const ListPreselection prepared =
        PrepareListPreselection(preselection, globalStyle, styleMarkup);
    // Each line is tested on its own, so two identical lines that match are both marked.
    for (size_t i = 0; i < lines.size(); ++i) marks[i] = ListDataLineMatches(lines[i], prepared);
    return marks;
}

std::string ListLineText(const std::vector<std::string>& cells) { return Joined(cells, '\t'); }

std::string ListColumnText(const std::vector<std::vector<std::string>>& rows, size_t column) {
    std::vector<std::string> cells;
    // A row shorter than the column adds an empty line, so the text has one line per row.
    for (const auto& row : rows) cells.push_back(column < row.size() ? row[column] : "");
    return Joined(cells, '\n');
}

std::string ListTableText(const std::vector<std::string>& titles,
                          const std::vector<std::vector<std::string>>& rows) {
    // The titles line comes first, so a table with no rows still yields it.
    std::vector<std::string> lines{ListLineText(titles)};
    for (const auto& row : rows) lines.push_back(ListLineText(row));
    return Joined(lines, '\n');
}

std::string ListGeometryKey(std::string_view program, std::string_view columns,
                            std::string_view widths, std::string_view name,
                            const std::vector<requester_geometry::Desktop>& desktops) {
    // Only widths loses its spaces; columns and name go into the key as given.
    std::string middle(columns);
    middle += '-';
    middle += ReplaceAll(widths, " ", "");
    middle += '-';
    middle += name;
    return requester_geometry::Key(program, middle, desktops);
}
