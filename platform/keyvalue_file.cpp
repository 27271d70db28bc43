// Reading and rewriting of key = value files.
#include "platform/keyvalue_file.h"

#include <fcntl.h>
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

std::string Decoded(std::string_view raw, bool utf8) {
    return utf8 ? DecodeUtf8(raw) : DecodeLatin1(raw);
}

// Calls each(parts, inPlace) for one line (its bytes without its end) unless it is empty;
// inPlace tells that the parts lie in raw (the line decodes to itself), not in a decoded copy.
template <class Each>
void ForLine(std::string_view raw, bool utf8, Each each) {
    // A line that decodes to itself is parsed where it lies: a value of hundreds of megabytes (a
    // session's sample) is not copied to be decoded.
    std::string text;
    std::string_view line = raw;
    const bool inPlace = DecodesToItself(raw, utf8);
    if (!inPlace) {
        text = Decoded(raw, utf8);
        line = text;
    }
    line = TrimLeadingBlanks(line);
    if (line.empty()) return;
    each(SplitLine(line), inPlace);
}

// Calls ForLine for every line, in file order.
template <class Each>
void ForEachLine(std::string_view bytes, Each each) {
    bool utf8 = bytes.substr(0, kMark.size()) == kMark;
    if (utf8) bytes.remove_prefix(kMark.size());
    size_t start = 0;
    while (start <= bytes.size()) {
        const size_t end = LineEnd(bytes, start);
        ForLine(bytes.substr(start, end - start), utf8, each);
        start = end + 1;
    }
}

// Reads up to size bytes at the file offset at; the count read, or -1 on an error.
ssize_t ReadAt(int fd, char* into, size_t size, uint64_t at) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into + done, size - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

KeyValueLine Copied(const LineParts& parts) {
    return KeyValueLine{parts.kind, std::string(parts.key), std::string(parts.value)};
}

// The hexified UTF-16 form of a text, its digits made from the text piece by piece straight into
// the writer's buffer.
void AppendHexified(ByteWriter& out, std::string_view text) {
    out.Append(kHexifiedUtf16Prefix);
    // Four digits at most per byte: a piece's digits fill about one buffer.
    constexpr size_t kTextPiece = ByteWriter::kPieceBytes / 4;
    while (!text.empty() && !out.Failed()) {
        const size_t n = Utf8PieceLength(text, kTextPiece);
        AppendUtf16LittleEndianHex(out.Buffer(), text.substr(0, n));
        out.Spill();
        text.remove_prefix(n);
    }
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

std::ptrdiff_t KeyValueDocument::IndexOf(std::string_view key) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const KeyValueLine& line = lines_[i];
        if (line.kind == KeyValueLine::Group) break;
        if (line.kind == KeyValueLine::Entry && SameKey(line.key, key)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

bool KeyValueDocument::HasKey(std::string_view key) const { return IndexOf(key) >= 0; }

std::string KeyValueDocument::ReadString(std::string_view key, std::string_view fallback) const {
    return std::string(ReadStringView(key, fallback));
}

std::string_view KeyValueDocument::ReadStringView(std::string_view key,
                                                  std::string_view fallback) const {
    std::ptrdiff_t i = IndexOf(key);
    if (i < 0) return fallback;
    return TrimTrailingBlanks(lines_[static_cast<size_t>(i)].value);
}

int64_t KeyValueDocument::ReadInteger(std::string_view key, int64_t fallback) const {
    std::ptrdiff_t i = IndexOf(key);
    if (i < 0) return fallback;
    return LeadingDecimal(lines_[static_cast<size_t>(i)].value);
}

void KeyValueDocument::WriteString(std::string_view key, std::string_view value) {
    std::ptrdiff_t found = IndexOf(key);
    if (found >= 0) {
        KeyValueLine& line = lines_[static_cast<size_t>(found)];
        line.key = key;
        // A new string: the old value's buffer (a sample of many megabytes) is given back.
        line.value = std::string(value);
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

void KeyValueDocument::WriteHexifiedText(std::string_view key, std::string_view text) {
    WriteString(key, HexifiedUtf16(text));
}

std::string KeyValueDocument::Serialize(bool withMark) const {
    ByteWriter out;
    SerializeTo(out, withMark);
    return std::move(out.Bytes());
}

void KeyValueDocument::SerializeTo(ByteWriter& out, bool withMark,
                                   const std::function<bool(size_t, ByteWriter&)>& valueOf) const {
    if (withMark) {
        out.Append(kMark);
        out.Append("\n");
    }
    for (size_t i = 0; i < lines_.size() && !out.Failed(); ++i) {
        const KeyValueLine& line = lines_[i];
        switch (line.kind) {
            case KeyValueLine::Entry:
                out.Append(line.key);
                out.Append(" = ");
                if (!valueOf || !valueOf(i, out)) out.Append(line.value);
                break;
            case KeyValueLine::Comment:
                out.Append("; ");
                out.Append(line.key);
                break;
            case KeyValueLine::Group:
                out.Append("[");
                out.Append(line.key);
                out.Append("]");
                break;
        }
        out.Append("\n");
    }
}

bool KeyValueFile::Open(const std::string& path, uint64_t maxBytes) {
    path_ = path;
    mode_ = Mode::Read;
    hexified_.clear();
    ForgetOldFile();
    std::string bytes;
    bool ok = ReadWholeFile(path, bytes, nullptr, maxBytes);
    document_ = KeyValueDocument::ParseOwned(std::move(bytes));
    return ok;
}

bool KeyValueFile::Create(const std::string& path) {
    mode_ = Mode::Closed;
    document_ = KeyValueDocument();
    hexified_.clear();
    ForgetOldFile();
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
    hexified_.clear();
    ForgetOldFile();
    // Not blocking on open: a named pipe without a writer would wait for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    oldFile_ = fd;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > maxBytes || !ReadForUpdate()) {
        ForgetOldFile();
        document_ = KeyValueDocument();
        return false;
    }
    path_ = path;
    // A file of zero bytes stays without the mark.
    withMark_ = st.st_size > 0;
    if (oldValues_.empty()) ForgetOldFile();
    mode_ = Mode::Write;
    return true;
}

bool KeyValueFile::ReadForUpdate() {
    fcntl(oldFile_, F_SETFL, fcntl(oldFile_, F_GETFL) & ~O_NONBLOCK);
    constexpr size_t kPiece = 1 << 20;
    std::string piece(kPiece, '\0');
    std::string pending;     // the bytes of the line so far, while it is kept
    uint64_t lineStart = 0;  // where the line starts in the file
    bool tried = false;      // whether the line was looked at for that
    bool inFile = false;     // the line's value stays in the file, from valueAt on
    std::string key;         // and its key
    uint64_t valueAt = 0;
    // An entry whose line runs past this with its "=" in the first part leaves its value in the
    // file: a value that is written again (a session's sample data) is never read into memory.
    auto leaveInFile = [&] {
        tried = true;
        const size_t eq = pending.find('=');
        if (eq == std::string::npos) return;
        const std::string_view line = pending;
        const std::string_view head = TrimLeadingBlanks(line.substr(0, eq));
        if (!DecodesToItself(line.substr(0, eq + 1), oldUtf8_) ||
            (!head.empty() && (head.front() == ';' || head.front() == '['))) {
            return;
        }
        size_t value = eq + 1;
        while (value < pending.size() && IsBlank(pending[value])) ++value;
        if (value == pending.size()) return;  // the blanks may go on in the next piece
        key = TrimTrailingBlanks(head);
        valueAt = lineStart + value;
        inFile = true;
        pending = std::string();
    };
    auto endLine = [&](uint64_t end) {
        if (inFile) {
            document_.lines_.push_back(KeyValueLine{KeyValueLine::Entry, std::move(key), {}});
            oldValues_.push_back(OldValue{document_.lines_.size() - 1, valueAt, end - valueAt});
            inFile = false;
        } else {
            ForLine(pending, oldUtf8_, [&](const LineParts& parts, bool) {
                document_.lines_.push_back(Copied(parts));
            });
            pending.clear();
        }
        lineStart = end + 1;
        tried = false;
    };
    uint64_t at = 0;  // where the piece starts in the file
    for (bool first = true;; first = false) {
        const ssize_t got = ReadAt(oldFile_, piece.data(), kPiece, at);
        if (got < 0) return false;
        std::string_view bytes(piece.data(), static_cast<size_t>(got));
        size_t start = 0;
        if (first) {
            oldUtf8_ = bytes.starts_with(kMark);
            if (oldUtf8_) start = lineStart = kMark.size();
        }
        while (start < bytes.size()) {
            const size_t end = LineEnd(bytes, start);
            if (!inFile) {
                pending.append(bytes.substr(start, end - start));
                if (!tried && pending.size() >= kOwnedValueBytes) leaveInFile();
            }
            if (end == bytes.size()) break;  // the line goes on in the next piece
            endLine(at + end);
            start = end + 1;
        }
        at += bytes.size();
        if (bytes.size() < kPiece) break;
    }
    endLine(at);
    return true;
}

void KeyValueFile::ForgetOldFile() {
    if (oldFile_ >= 0) ::close(oldFile_);
    oldFile_ = -1;
    oldValues_.clear();
}

std::ptrdiff_t KeyValueFile::BeforeWrite(std::string_view key) {
    ForgetHexifiedText(key);
    return document_.IndexOf(key);
}

void KeyValueFile::AfterWrite(std::string_view key, std::ptrdiff_t before) {
    if (before >= 0) {
        // The value now written replaces the one left in the old file.
        std::erase_if(oldValues_, [before](const OldValue& v) {
            return v.line == static_cast<size_t>(before);
        });
        return;
    }
    // A new line: the lines from it on moved down by one.
    const auto at = static_cast<size_t>(document_.IndexOf(key));
    for (OldValue& v : oldValues_) {
        if (v.line >= at) ++v.line;
    }
}

bool KeyValueFile::ReadOldValues(std::string* error) {
    for (const OldValue& v : oldValues_) {
        std::string raw(v.length, '\0');
        if (ReadAt(oldFile_, raw.data(), raw.size(), v.at) != static_cast<ssize_t>(raw.size())) {
            if (error)
                *error = "the file could not be read again, or it changed while it was saved";
            return false;
        }
        std::string& value = document_.lines_[v.line].value;
        value = DecodesToItself(raw, oldUtf8_) ? std::move(raw) : Decoded(raw, oldUtf8_);
    }
    ForgetOldFile();
    return true;
}

void KeyValueFile::WriteString(std::string_view key, std::string_view value) {
    const std::ptrdiff_t before = BeforeWrite(key);
    document_.WriteString(key, value);
    AfterWrite(key, before);
}

void KeyValueFile::WriteInteger(std::string_view key, int64_t value) {
    const std::ptrdiff_t before = BeforeWrite(key);
    document_.WriteInteger(key, value);
    AfterWrite(key, before);
}

void KeyValueFile::WriteHexifiedText(std::string_view key, std::string_view text) {
    const std::ptrdiff_t before = BeforeWrite(key);
    document_.WriteString(key, {});
    AfterWrite(key, before);
    hexified_.emplace_back(std::string(key), text);
}

void KeyValueFile::ForgetHexifiedText(std::string_view key) {
    std::erase_if(hexified_, [key](const auto& entry) { return SameKey(entry.first, key); });
}

bool KeyValueFile::Close(std::string* error) {
    Mode mode = mode_;
    mode_ = Mode::Closed;
    std::vector<std::pair<std::string, std::string_view>> hexified = std::move(hexified_);
    hexified_.clear();
    if (mode != Mode::Write) return mode == Mode::Read;
    // Values of the old file that were not written again are kept.
    if (!ReadOldValues(error)) {
        ForgetOldFile();
        return false;
    }
    // The lines the hexified texts go to.
    std::vector<std::pair<size_t, std::string_view>> late;
    for (const auto& [key, text] : hexified) {
        const std::ptrdiff_t at = document_.IndexOf(key);
        if (at >= 0) late.emplace_back(static_cast<size_t>(at), text);
    }
    return WriteWholeFileFrom(
        path_,
        [&](ByteWriter& out) {
            document_.SerializeTo(out, withMark_, [&](size_t line, ByteWriter& o) {
                for (const auto& [at, text] : late) {
                    if (at != line) continue;
                    AppendHexified(o, text);
                    return true;
                }
                return false;
            });
        },
        error);
}

}  // namespace tk
