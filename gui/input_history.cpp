// The input requester's history file as plain functions over its bytes.
#include "gui/input_history.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "foundation/text_utils.h"
#include "platform/files.h"
#include "platform/unicode.h"

namespace {

// Skipped at the start of read files and written at the start of every rewrite.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The text before the line's first TAB.
std::string_view LineKey(std::string_view line) { return line.substr(0, line.find('\t')); }

// The text after the line's first TAB up to the next TAB (or the line's end).
std::string_view LineList(std::string_view line) {
    // A line without TAB has an empty list; for example "k<TAB>a|b<TAB>x" gives "a|b".
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    const std::string_view rest = line.substr(tab + 1);
    return rest.substr(0, rest.find('\t'));
}

}  // namespace

std::optional<std::string> ReadInputHistoryFile(const std::string& path, std::string* reason) {
    struct stat st;
    // Only ENOENT counts as missing, and stat follows links, so a link to nothing reads as empty.
    // Every other case is left to ReadWholeFile, which fills *reason when it refuses.
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return std::string();
    std::string bytes;
    if (!tk::ReadWholeFile(path, bytes, reason, kMaxInputHistoryFileBytes)) return std::nullopt;
    return bytes;
}

// For example, "/usr/bin/app" and "search" give "/usr/bin/app-search".
std::string InputHistoryKey(std::string_view program, std::string_view history) {
    std::string key(program);
    key += '-';
    key += history;
    return key;
}

namespace {

// The file's lines as they are stored, without their LF: the byte-order mark skipped, the text
// after the last LF a line only when it is not empty.
std::vector<std::string_view> RawLines(std::string_view fileBytes) {
    if (fileBytes.starts_with(kByteOrderMark)) fileBytes.remove_prefix(kByteOrderMark.size());
    std::vector<std::string_view> lines;
    // A file holding only the byte-order mark, or nothing at all, has no lines.
    if (fileBytes.empty()) return lines;
    // One final LF is dropped so that "a\nb\n" gives the lines "a" and "b", with no empty last
    // line.
    if (fileBytes.ends_with('\n')) fileBytes.remove_suffix(1);
    for (std::string_view line : SplitText(fileBytes, '\n')) lines.push_back(line);
    return lines;
}

// A stored line without the CR of a CR LF end.
std::string_view WithoutCr(std::string_view line) {
    // Removes one CR only, so a line can be matched whatever line end it was stored with.
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

}  // namespace

std::vector<std::string> InputHistoryLines(std::string_view fileBytes) {
    std::vector<std::string> lines;
    for (std::string_view line : RawLines(fileBytes))
        lines.push_back(utf::MakeValid(WithoutCr(line)));
    return lines;
}

std::optional<std::string> StoredInputHistory(std::string_view fileBytes, std::string_view key) {
    // The first line with the key wins; later lines with the same key are ignored.
    for (const std::string& line : InputHistoryLines(fileBytes)) {
        if (LineKey(line) == key) return std::string(LineList(line));
    }
    return std::nullopt;
}

std::vector<std::string> OfferedInputEntries(std::string_view defaultText, std::string_view entries,
                                             bool sort) {
    // "|a||b|" becomes "|a|b|" here and "a|b" after the trim below.
    std::string cleaned = ReplaceAll(entries, "||", "|");
    const size_t first = cleaned.find_first_not_of('|');
    cleaned = first == std::string::npos
                  ? std::string()
                  : cleaned.substr(first, cleaned.find_last_not_of('|') - first + 1);
    std::vector<std::string> elements;
    if (!cleaned.empty()) {
        for (std::string_view element : SplitText(cleaned, '|')) {
            // Elements after the first empty one are dropped.
            if (element.empty()) break;
            // A repeated text keeps the place of its first occurrence.
            if (std::find(elements.begin(), elements.end(), element) == elements.end())
                elements.emplace_back(element);
        }
    }
    if (sort) {
        // Stable, so texts that differ only in case keep their input order.
        std::stable_sort(elements.begin(), elements.end(),
                         [](const std::string& a, const std::string& b) {
                             return utf::ToLower(a) < utf::ToLower(b);
                         });
    }
    std::vector<std::string> offered;
    // The default text comes first even when entries does not hold it; its copies are left out of
    // the rest below.
    if (!defaultText.empty()) offered.emplace_back(defaultText);
    for (std::string& element : elements) {
        if (element != defaultText) offered.push_back(std::move(element));
    }
    return offered;
}

std::optional<std::string> InputHistoryAfterAccept(std::string_view fileBytes, std::string_view key,
                                                   std::string_view text, int64_t maxEntries) {
    // An empty text or one holding TAB, LF or CR leaves the file as it is.
    if (text.empty() || text.find_first_of("\t\n\r") != std::string_view::npos) return std::nullopt;
    if (maxEntries <= 0 && maxEntries != kHistoryUnlimited) return std::nullopt;
    // Only the key's own line is rebuilt; every other line is written back byte for byte.
    std::vector<std::string_view> lines = RawLines(fileBytes);
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](std::string_view l) { return LineKey(WithoutCr(l)) == key; });
    // A missing key gets an empty line at the end; insert returns a valid iterator to it.
    if (line == lines.end()) line = lines.insert(lines.end(), std::string_view());
    std::vector<std::string> list{std::string(text)};
    for (std::string_view element : SplitText(LineList(WithoutCr(*line)), '|')) {
        // Earlier entries keep their order, without empties or copies of the new text; only this
        // line is decoded with MakeValid.
        if (!element.empty() && element != text) list.push_back(utf::MakeValid(element));
    }
    // For example, with maxEntries 3, the list [new, a, b, c] becomes [new, a, b].
    if (maxEntries != kHistoryUnlimited && list.size() > static_cast<size_t>(maxEntries))
        list.resize(static_cast<size_t>(maxEntries));
    std::string newLine(key);
    newLine += '\t';
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) newLine += '|';
        newLine += list[i];
    }
    *line = newLine;
    // Other lines keep their stored bytes, a CR included; the rebuilt line ends in LF alone.
    std::string bytes(kByteOrderMark);
    for (std::string_view l : lines) {
        bytes += l;
        bytes += '\n';
    }
    return bytes;
}
