// Clipboard texts of the Edit menu: Chr(34) quoting and unquoting, metacharacter escaping,
// the CreateRegularExpression statement and the result-list copy. Every character these
// rules look at is ASCII, so they work on UTF-8 bytes without decoding.
#include "app/clipboard_texts.h"

#include <cstddef>

namespace {

constexpr char kQuote = '"';
// Closes the literal, adds Chr(34) and reopens it, so a"b becomes "a" + Chr(34) + "b".
constexpr std::string_view kQuoteInside = "\" + Chr(34) + \"";

// Only A to Z are lowered. UTF-8 bytes above 127 pass unchanged, so only ASCII patterns match
// without regard to case.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view pattern) {
    // Callers pass at below text.size(), so the subtraction cannot wrap. Fewer remaining bytes
    // than the pattern means no match.
    if (text.size() - at < pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (AsciiLower(text[at + i]) != AsciiLower(pattern[i])) return false;
    }
    return true;
}

// Every occurrence of pattern (ASCII letters in any case), left to right, becomes one quote.
std::string CollapseToQuote(std::string_view text, std::string_view pattern) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (StartsWithNoCase(text, i, pattern)) {
            out += kQuote;
            // The matched text is skipped whole, and scanning resumes after it. The quote just
            // written is never examined again.
            i += pattern.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The inner part of a literal: each quote closes the literal, adds Chr(34) and reopens it.
void AppendLiteralBody(std::string& out, std::string_view body) {
    for (char c : body) {
        if (c == kQuote) {
            out += kQuoteInside;
        } else {
            out += c;
        }
    }
}

std::string_view TrimChar(std::string_view text, char c) {
    while (!text.empty() && text.front() == c) text.remove_prefix(1);
    while (!text.empty() && text.back() == c) text.remove_suffix(1);
    return text;
}

void AppendCell(std::string& out, std::string_view cell, bool trimmed) {
    if (trimmed) {
        // UTF-8 lead and continuation bytes are 128 or more, so only ASCII spaces and control
        // characters go.
        while (!cell.empty() && static_cast<unsigned char>(cell.back()) <= 32) {
            cell.remove_suffix(1);
        }
    }
    out += cell;
}

}  // namespace

std::string QuoteWithChr34(std::string_view expression) {
    const bool leading = !expression.empty() && expression.front() == kQuote;
    const bool trailing = !expression.empty() && expression.back() == kQuote;
    // The rules are tried in this order; a lone quote is leading only.
    bool openWithChr = false;
    bool closeWithChr = false;
    std::string_view body = expression;
    // A lone quote is both first and last character but has size 1, so it takes the leading
    // branch: " becomes Chr(34) + "".
    if (leading && trailing && expression.size() >= 2) {
        openWithChr = closeWithChr = true;
        body = body.substr(1, body.size() - 2);
    } else if (leading) {
        openWithChr = true;
        body.remove_prefix(1);
    } else if (trailing) {
        closeWithChr = true;
        body.remove_suffix(1);
    }
    std::string out;
    out.reserve(expression.size() + 32);
    if (openWithChr) out += "Chr(34) + ";
    out += kQuote;
    AppendLiteralBody(out, body);
    out += kQuote;
    if (closeWithChr) out += " + Chr(34)";
    return out;
}

std::string UnquoteChr34(std::string_view clipboardText) {
    std::string text(TrimChar(clipboardText, kQuote));
    // The longest form is collapsed first, so it yields one quote, not pieces for the shorter
    // forms. For example, "a" + Chr(34) + "b" loses its end quotes to a" + Chr(34) + "b, which
    // this step turns into a"b.
    text = CollapseToQuote(text, "\" + chr(34) + \"");
    text = CollapseToQuote(text, "chr(34) + \"");
    return CollapseToQuote(text, "\" + chr(34)");
}

std::string EscapeRegexMetacharacters(std::string_view text) {
    constexpr std::string_view kMeta = "()[]{}.*+?^$:|<>";
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else {
            // A backslash is not in kMeta. It is handled above so it is doubled rather than
            // escaped twice.
            if (kMeta.find(c) != std::string_view::npos) out += '\\';
            out += c;
        }
    }
    return out;
}

std::string CreateRegularExpressionStatement(std::string_view expression,
                                             const RegexOptionBoxes& boxes) {
    std::string options;
    if (boxes.dotAll) options += "#PB_RegularExpression_DotAll | ";
    if (boxes.extended) options += "#PB_RegularExpression_Extended | ";
    if (boxes.multiLine) options += "#PB_RegularExpression_MultiLine | ";
    if (boxes.anyNewLine) options += "#PB_RegularExpression_AnyNewLine | ";
    if (boxes.noCase) options += "#PB_RegularExpression_NoCase | ";
    // Each flag ends with " | ", so the trims strip the last separator: "X | Y | " becomes "X |
    // Y". With no box ticked the result is empty.
    std::string_view list = TrimChar(TrimChar(TrimChar(options, ' '), '|'), ' ');
    std::string statement = "regex.i = CreateRegularExpression(#PB_Any, ";
    statement += QuoteWithChr34(expression);
    if (!list.empty()) {
        statement += ", ";
        statement += list;
    }
    statement += ')';
    return statement;
}

std::string ResultListCopyText(size_t rows, const ResultCellsOf& cellsOf, int64_t extraColumns,
                               bool trimmed) {
    std::string out;
    // A negative extraColumns still gives one column. extraColumns 2 gives three columns and two
    // TABs per row.
    const size_t columns = extraColumns < 0 ? 1 : static_cast<size_t>(extraColumns) + 1;
    std::vector<std::string_view> cells;
    for (size_t row = 0; row < rows; ++row) {
        cells.clear();
        cellsOf(row, cells);
        for (size_t column = 0; column < columns; ++column) {
            // A missing cell adds nothing, but its TAB is still written, so later columns stay
            // aligned.
            if (column < cells.size()) AppendCell(out, cells[column], trimmed);
            if (column + 1 < columns) out += '\t';
        }
        out += "\r\n";
    }
    return out;
}

std::optional<std::string> ReplacementFromAnswer(std::string_view answer) {
    if (answer.empty()) return std::nullopt;
    // Only the exact lower-case text "*remove*" means deletion. Any other case is taken as the
    // replacement itself.
    if (answer == "*remove*") return std::string();
    return std::string(answer);
}

std::string ReplacementStoppedMessage(const SampleMatchCount& count) {
    // The notice from MatchingStoppedNotice gives the start of the message, and this sentence is
    // appended to it.
    return MatchingStoppedNotice(count) +
           ". The sample-data was not replaced; the clipboard is unchanged.";
}
