// Reading the keys of session, regex and preferences files, and the path and title texts.
#include "app/session_codec.h"

#include <algorithm>
#include <cctype>

#include "foundation/text_utils.h"

// Group-IDs outside -2..99 are pulled to the nearer end before the cut to 8 bits, so 150 becomes
// 99 and -300 becomes -2 instead of wrapping round, and every result fits in int8_t.
int8_t ClampGroupId(int64_t value) {
    return static_cast<int8_t>(std::clamp<int64_t>(value, kGroupIdMinimum, kGroupIdMaximum));
}

namespace {

// A box is ticked by any number but 0. Cutting the number to 8 bits first would untick it for
// 256 and every other multiple of 256.
int8_t ReadFlag(const tk::KeyValueDocument& file, std::string_view key, int64_t fallback) {
    return file.ReadInteger(key, fallback) != 0 ? 1 : 0;
}

}  // namespace

// Stops at the first of the eight names it finds; a file that holds none of them, such as one with
// only the preference keys, gives false.
bool HasRegexKeys(const tk::KeyValueDocument& file) {
    for (const char* key : {"regex", "anynewline", "dotall", "extended", "multiline", "nocase",
                            "refresh", "normalize_lfs"}) {
        if (file.HasKey(key)) return true;
    }
    return false;
}

void ReadRegexKeys(const tk::KeyValueDocument& file, SessionFields& s) {
    // A missing key reads as the empty text, and that is what gets unhexified.
    s.regex = UnHexifyString(file.ReadStringView("regex", ""));
    s.anyNewLine = ReadFlag(file, "anynewline", 0);
    s.dotAll = ReadFlag(file, "dotall", 0);
    s.extended = ReadFlag(file, "extended", 0);
    s.multiLine = ReadFlag(file, "multiline", 0);
    s.noCase = ReadFlag(file, "nocase", 0);
    s.refresh = ReadFlag(file, "refresh", 1);
    s.normalizeLfs = ReadFlag(file, "normalize_lfs", 1);
}

SessionFields ReadSessionKeys(const tk::KeyValueDocument& file) {
    SessionFields s;
    ReadRegexKeys(file, s);
    // Read at 64 bits and then clamped, so any number the file holds lands inside -2..99.
    s.groupId = ClampGroupId(file.ReadInteger("groupid", 0));
    s.sample = UnHexifyString(file.ReadStringView("sampledata", ""));
    return s;
}

PreferencesRecord ReadPreferenceKeys(const tk::KeyValueDocument& file) {
    PreferencesRecord p;
    p.previously_used_build = file.ReadInteger("previously_used_build", 0);
    p.line_wrap = file.ReadInteger("line_wrap", 0);
    p.show_tokens = file.ReadInteger("show_tokens", 0);
    return p;
}

std::string WithFileExtension(const std::string& answer, std::string_view extension) {
    std::string lower = answer;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The extension is looked for anywhere, not only at the end. With ".session", "Work.SESSION"
    // lowers to "work.session" and comes back as typed, while "work" becomes "work.session".
    if (lower.find(extension) != std::string::npos) return answer;
    return answer + std::string(extension);
}

std::string FilePartOf(const std::string& path) {
    // With "/home/u/a.session" the part is "a.session"; a path without "/" comes back whole, and
    // one ending in "/" gives the empty text.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryPartOf(const std::string& path) {
    // Keeps the trailing "/", so "/home/u/a.session" gives "/home/u/"; with no "/" the directory
    // part is empty.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string SessionWindowTitle(const std::string& sessionPath, bool modified) {
    return "Tekavo - [" + FilePartOf(sessionPath) + (modified ? "*]" : "]");
}
