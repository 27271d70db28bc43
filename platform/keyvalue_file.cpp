// Reading and rewriting of key = value files.
#include "platform/keyvalue_file.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/files.h"
#include "platform/text_formats.h"
#include "platform/unicode.h"

namespace tk {

namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimTrailingBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view TrimLeadingBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

// True when the decoding of a line gives its own bytes: no zero byte (where decoding stops) and
// valid UTF-8 in a UTF-8 file, plain ASCII in an 8-bit one.
bool DecodesToItself(std::string_view raw, bool utf8) {
    if (std::memchr(raw.data(), 0, raw.size()) != nullptr) return false;
    if (utf8) return g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr);
    bool ascii = false;
    return utf::IsValid(raw, &ascii) && ascii;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// The parts of one line, where they lie in it.
struct LineParts {
    KeyValueLine::Kind kind = KeyValueLine::Entry;
    std::string_view key;
    std::string_view value;
};

LineParts SplitLine(std::string_view line) {
    LineParts result;
    if (line.front() == ';') {
        line.remove_prefix(1);
        if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        result.kind = KeyValueLine::Comment;
        result.key = line;
    } else if (line.front() == '[') {
        line.remove_prefix(1);
        size_t close = line.find(']');
        result.kind = KeyValueLine::Group;
        result.key = line.substr(0, close);
    } else {
        size_t eq = line.find('=');
        result.key = TrimTrailingBlanks(line.substr(0, eq));
        if (eq != std::string_view::npos) result.value = TrimLeadingBlanks(line.substr(eq + 1));
    }
    return result;
}

// Where the line from start ends: its first CR or LF, or the end of the bytes. memchr finds the
// LF, then the CR before it, so each byte is looked at about twice (a value of hundreds of
// megabytes is one line).
size_t LineEnd(std::string_view bytes, size_t start) {
    const char* from = bytes.data() + start;
    const size_t rest = bytes.size() - start;
    const void* lf = std::memchr(from, '\n', rest);
    const size_t lineLength = lf ? static_cast<size_t>(static_cast<const char*>(lf) - from) : rest;
    const void* cr = std::memchr(from, '\r', lineLength);
    return start + (cr ? static_cast<size_t>(static_cast<const char*>(cr) - from) : lineLength);
}

// Calls each(parts, inPlace) for every line that is not empty, in file order; inPlace tells
// that the parts lie in bytes (the line decodes to itself) and not in a decoded copy.
template <class Each>
void ForEachLine(std::string_view bytes, Each each) {
    bool utf8 = bytes.substr(0, kMark.size()) == kMark;
    if (utf8) bytes.remove_prefix(kMark.size());
    size_t start = 0;
    while (start <= bytes.size()) {
        const size_t end = LineEnd(bytes, start);
        std::string_view raw = bytes.substr(start, end - start);
        start = end + 1;
        // A line that decodes to itself is parsed where it lies: a value of hundreds of
        // megabytes (a session's sample) is not copied to be decoded.
        std::string text;
        std::string_view line = raw;
        const bool inPlace = DecodesToItself(raw, utf8);
        if (!inPlace) {
            text = utf8 ? DecodeUtf8(raw) : DecodeLatin1(raw);
            line = text;
        }
        line = TrimLeadingBlanks(line);
        if (line.empty()) continue;
        each(SplitLine(line), inPlace);
    }
}

KeyValueLine Copied(const LineParts& parts) {
    return KeyValueLine{parts.kind, std::string(parts.key), std::string(parts.value)};
}

// From this length on, a value may take the file's own buffer instead of a copy.
constexpr size_t kOwnedValueBytes = 64 * 1024;

}  // namespace

int64_t LeadingDecimal(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so that the lowest value fits.
    int64_t value = 0;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        if (value < (kMin + digit) / 10) {
            saturated = true;
            value = kMin;
            continue;
        }
        if (!saturated) value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == kMin) return std::numeric_limits<int64_t>::max();
    return -value;
}

KeyValueDocument KeyValueDocument::Parse(std::string_view bytes) {
    KeyValueDocument doc;
    ForEachLine(bytes, [&](const LineParts& parts, bool) { doc.lines_.push_back(Copied(parts)); });
    return doc;
}

KeyValueDocument KeyValueDocument::ParseOwned(std::string&& bytes) {
    KeyValueDocument doc;
    size_t ownedLine = std::string::npos, ownedAt = 0, ownedLength = 0;
    ForEachLine(bytes, [&](const LineParts& parts, bool inPlace) {
        if (inPlace && parts.kind == KeyValueLine::Entry && ownedLine == std::string::npos &&
            parts.value.size() >= kOwnedValueBytes) {
            ownedLine = doc.lines_.size();
            ownedAt = static_cast<size_t>(parts.value.data() - bytes.data());
            ownedLength = parts.value.size();
            doc.lines_.push_back(KeyValueLine{parts.kind, std::string(parts.key), {}});
            return;
        }
        doc.lines_.push_back(Copied(parts));
    });
    if (ownedLine != std::string::npos) {
        // The value usually ends the file: what goes before it moves down in place.
        bytes.resize(ownedAt + ownedLength);
        bytes.erase(0, ownedAt);
        doc.lines_[ownedLine].value = std::move(bytes);
    }
    return doc;
}

std::ptrdiff_t KeyValueDocument::Find(std::string_view key) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const KeyValueLine& line = lines_[i];
        if (line.kind == KeyValueLine::Group) break;
        if (line.kind == KeyValueLine::Entry && SameKey(line.key, key)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

bool KeyValueDocument::HasKey(std::string_view key) const { return Find(key) >= 0; }

std::string KeyValueDocument::ReadString(std::string_view key, std::string_view fallback) const {
    return std::string(ReadStringView(key, fallback));
}

std::string_view KeyValueDocument::ReadStringView(std::string_view key,
                                                  std::string_view fallback) const {
    std::ptrdiff_t i = Find(key);
    if (i < 0) return fallback;
    return TrimTrailingBlanks(lines_[static_cast<size_t>(i)].value);
}

int64_t KeyValueDocument::ReadInteger(std::string_view key, int64_t fallback) const {
    std::ptrdiff_t i = Find(key);
    if (i < 0) return fallback;
    return LeadingDecimal(lines_[static_cast<size_t>(i)].value);
}

void KeyValueDocument::WriteString(std::string_view key, std::string_view value) {
    std::ptrdiff_t found = Find(key);
    if (found >= 0) {
        KeyValueLine& line = lines_[static_cast<size_t>(found)];
        line.key = key;
        line.value = value;
        return;
    }
    size_t at = lines_.size();
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != KeyValueLine::Group) continue;
        // Before the first group: after its last entry, or right before the group.
        at = i;
        for (size_t j = i; j-- > 0;) {
            if (lines_[j].kind == KeyValueLine::Entry) {
                at = j + 1;
                break;
            }
        }
        break;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  KeyValueLine{KeyValueLine::Entry, std::string(key), std::string(value)});
}

void KeyValueDocument::WriteInteger(std::string_view key, int64_t value) {
    WriteString(key, std::to_string(value));
}

std::string KeyValueDocument::Serialize(bool withMark) const {
    std::string out;
    if (withMark) {
        out += kMark;
        out += '\n';
    }
    for (const KeyValueLine& line : lines_) {
        switch (line.kind) {
            case KeyValueLine::Entry:
                out += line.key + " = " + line.value;
                break;
            case KeyValueLine::Comment:
                out += "; " + line.key;
                break;
            case KeyValueLine::Group:
                out += "[" + line.key + "]";
                break;
        }
        out += '\n';
    }
    return out;
}

bool KeyValueFile::Open(const std::string& path, uint64_t maxBytes) {
    path_ = path;
    mode_ = Mode::Read;
    std::string bytes;
    bool ok = ReadWholeFile(path, bytes, nullptr, maxBytes);
    document_ = KeyValueDocument::ParseOwned(std::move(bytes));
    return ok;
}

bool KeyValueFile::Create(const std::string& path) {
    mode_ = Mode::Closed;
    document_ = KeyValueDocument();
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (path.empty() || access(dir.c_str(), W_OK | X_OK) != 0) return false;
    path_ = path;
    withMark_ = true;
    mode_ = Mode::Write;
    return true;
}

bool KeyValueFile::OpenForUpdate(const std::string& path, uint64_t maxBytes) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Create(path);
    mode_ = Mode::Closed;
    document_ = KeyValueDocument();
    std::string bytes;
    if (!ReadWholeFile(path, bytes, nullptr, maxBytes)) return false;
    path_ = path;
    // A file of zero bytes stays without the mark.
    withMark_ = !bytes.empty();
    document_ = KeyValueDocument::ParseOwned(std::move(bytes));
    mode_ = Mode::Write;
    return true;
}

bool KeyValueFile::Close(std::string* error) {
    Mode mode = mode_;
    mode_ = Mode::Closed;
    if (mode != Mode::Write) return mode == Mode::Read;
    return WriteWholeFile(path_, document_.Serialize(withMark_), error);
}

}  // namespace tk
