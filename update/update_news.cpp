// The update news and the embedded byte ranges (see the header).
#include "update/update_news.h"

#include <vector>

#include "foundation/build_info.h"
#include "foundation/callstack.h"
#include "foundation/regex_extract.h"
#include "gui/edit_text_requester.h"
#include "platform/keyvalue_file.h"
#include "platform/pcre_regex.h"
#include "platform/text_formats.h"
#include "resources/resources.h"

namespace {

constexpr unsigned kDotAll = 4;
// An entry runs from a bracketed build number such as [812] lazily up to the next "[" or the end
// of the text; the lookahead leaves that "[" for the next match to start at.
const char kEntryPattern[] = "\\[[0-9]+\\].*?(?=(\\[|$))";
const char kNewsName[] = "UpdateNews";
constexpr int64_t kNewsFlags =
    EtrRememberGeometry | EtrHiddenUntilBuilt | EtrEscapeDiscards | EtrReadOnly | EtrWrapLines;

// Only LF is stripped; CR was already removed by BuildUpdateNews. For example, "\n\nabc\n" gives
// "abc", and empty or all-LF text gives empty.
std::string TrimLineFeeds(std::string_view text) {
    size_t start = text.find_first_not_of('\n');
    if (start == std::string_view::npos) return {};
    size_t end = text.find_last_not_of('\n');
    return std::string(text.substr(start, end - start + 1));
}

}  // namespace

std::string ReadBinaryFromDatasection2String(const unsigned char* start, const unsigned char* end) {
    CallstackScope s("ReadBinaryFromDatasection2String");
    if (!start || !end || end <= start) return {};
    std::string_view bytes(reinterpret_cast<const char*>(start), static_cast<size_t>(end - start));
    int format = tk::FormatAscii;
    size_t skip = 0;
    // The UTF-8 mark is tested first; FF FE means UTF-16 little-endian, and both marks are skipped
    // before decoding.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        format = tk::FormatUtf8;
        skip = 3;
    } else if (bytes.starts_with("\xFF\xFE")) {
        format = tk::FormatUnicode;
        skip = 2;
    }
    // Zero bytes end the text, also where the range ends inside a UTF-16 unit.
    std::string block(bytes.substr(skip));
    // Two zero bytes end 8-bit and UTF-16 text alike. With 5 UTF-16 bytes the block becomes 7
    // bytes, and the extra zero makes 8 so the last unit is whole.
    block.append(2, '\0');
    if (format == tk::FormatUnicode && block.size() % 2 != 0) block += '\0';
    return tk::DecodeText(block, format);
}

// There is no null or order check here, so a reversed range gives a negative length, while
// ReadBinaryFromDatasection2String gives empty text for it.
int64_t GetBinaryLengthFromDatasection(const unsigned char* start, const unsigned char* end) {
    CallstackScope s("GetBinaryLengthFromDatasection");
    return end - start;
}

std::string BuildUpdateNews(std::string_view resourceText, int64_t previouslyUsedBuild) {
    std::string text;
    text.reserve(resourceText.size());
    for (char c : resourceText) {
        if (c != '\r') text += c;
    }
    std::vector<std::string> entries;
    // A result of 0 means the expression could not be made, and the news is then empty.
    int regex = tk::CreateRegularExpression(kEntryPattern, kDotAll);
    if (regex == 0) return {};
    ExtractRegularExpression2List(regex, text, entries, 0, true, true);
    tk::FreeRegularExpression(regex);

    std::string news;
    for (const std::string& entry : entries) {
        size_t close = entry.find(']');
        if (close == std::string::npos) continue;
        // The number keeps its brackets, e.g. "[812]", so its size plus one skips the header and
        // the character after it.
        std::string number = entry.substr(0, close + 1);
        // The header and the line feed after it are not part of the body.
        std::string body =
            number.size() + 1 < entry.size() ? TrimLineFeeds(entry.substr(number.size() + 1)) : "";
        std::erase(number, '[');
        std::erase(number, ']');
        // Builds at or below the one used before were already shown.
        if (tk::LeadingDecimal(number) <= previouslyUsedBuild) continue;
        if (!news.empty()) news += "\n" + std::string(46, '-') + "\n\n";
        news += "Update-News for Tekavo V2.0 (Build " + number + ")\n\n" + body + "\n";
    }
    return news;
}

void ShowUpdateNews(int64_t& previouslyUsedBuild, bool (*savePreferences)()) {
    // When the user already ran this build or a newer one, nothing is shown or stored.
    if (previouslyUsedBuild >= kBuildNumber) return;
    std::string resource;
    if (const EmbeddedResource* r = FindEmbeddedResource("updatenews.txt")) {
        resource = ReadBinaryFromDatasection2String(r->data, r->data + r->size);
    }
    std::string news = BuildUpdateNews(resource, previouslyUsedBuild);
    EditTextRequesterFromString("Update-News ...", news, 0, kNewsFlags, kNewsName, nullptr, nullptr,
                                nullptr);
    // The build is stored even when the news was empty, so the same builds are never offered
    // again.
    previouslyUsedBuild = kBuildNumber;
    if (savePreferences) savePreferences();
}
