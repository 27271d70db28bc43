// The key = value file facility: reading, writing and rewriting of the line-oriented files in
// which the workbench keeps its preferences, sessions and regex files. The document part is free
// of files and GTK; the file part reads and writes whole files through platform/files.h, and
// reads a file it rewrites piece by piece, leaving long values in it until they are needed.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tk {

class ByteWriter;

struct KeyValueLine {
    enum Kind { Entry, Comment, Group };
    Kind kind = Entry;
    std::string key;    // entry: the key as written; group: its name; comment: its text
    std::string value;  // entry: the value as read (up to the end of its line)

    bool operator==(const KeyValueLine&) const = default;
};

// The lines of one file: entries, comments and groups in file order (empty lines are not kept).
// Keys are found without regard to ASCII letter case, among the entries before the first group.
class KeyValueDocument {
  public:
    // A text that begins with the UTF-8 byte-order mark is UTF-8; any other is 8-bit text, each
    // byte one character. Lines end at LF or CR.
    static KeyValueDocument Parse(std::string_view bytes);
    // The same from bytes it may keep: a long value takes their buffer instead of a copy.
    static KeyValueDocument ParseOwned(std::string&& bytes);

    bool HasKey(std::string_view key) const;
    // The value without its trailing blanks and tabs; the fallback when the key is missing.
    std::string ReadString(std::string_view key, std::string_view fallback) const;
    // The same, in place: valid while the document lives and is not written (a value of hundreds
    // of megabytes is not copied to be read once).
    std::string_view ReadStringView(std::string_view key, std::string_view fallback) const;
    // The decimal number at the start of the value (0 when it does not start with one); the
    // fallback when the key is missing.
    int64_t ReadInteger(std::string_view key, int64_t fallback) const;

    // A key written again keeps its place and takes the new value and the key as now written; a
    // new key goes after the last entry before the first group (at the end without groups).
    void WriteString(std::string_view key, std::string_view value);
    void WriteInteger(std::string_view key, int64_t value);
    // The value is the text's hexified UTF-16 form ("0000" and the digits of its UTF-16LE bytes).
    void WriteHexifiedText(std::string_view key, std::string_view text);

    // The file's bytes: with the mark, the UTF-8 byte-order mark and a LF come first; then one
    // line per entry ("key = value"), comment ("; text") and group ("[name]"), each ended by LF.
    std::string Serialize(bool withMark) const;
    // The same bytes handed to out as they are made. valueOf, when given, may write the value of
    // the entry of a line index itself (true when it did).
    void SerializeTo(ByteWriter& out, bool withMark,
                     const std::function<bool(size_t, ByteWriter&)>& valueOf = {}) const;

    const std::vector<KeyValueLine>& Lines() const { return lines_; }
    // Index of the entry a read or write of the key finds (before the first group), or -1.
    std::ptrdiff_t IndexOf(std::string_view key) const;

  private:
    friend class KeyValueFile;
    std::vector<KeyValueLine> lines_;
};

// Reads the decimal number at the start of a text ("-12abc" gives -12, "abc" gives 0); values
// beyond 64 bits stop at the nearest limit.
int64_t LeadingDecimal(std::string_view text);

// One key = value file, opened for reading, created new, or opened for rewriting.
class KeyValueFile {
  public:
    // Reading. A missing or unreadable file, or one larger than maxBytes, reads as a file without
    // entries (result false).
    bool Open(const std::string& path, uint64_t maxBytes = UINT64_MAX);
    // A new file: when closed it holds exactly the entries written, in the order of the writes.
    // False when the file's folder does not exist or cannot be written.
    bool Create(const std::string& path);
    // Rewriting: the existing file's lines are kept and merged with the writes; a missing file is
    // created as by Create. False when an existing file cannot be read or holds more than
    // maxBytes (it is left alone). A long value stays in the old file until Close, which reads it
    // only when it was not written again (the document holds it as empty until then).
    bool OpenForUpdate(const std::string& path, uint64_t maxBytes = UINT64_MAX);

    KeyValueFile() = default;
    KeyValueFile(const KeyValueFile&) = delete;
    KeyValueFile& operator=(const KeyValueFile&) = delete;
    ~KeyValueFile() { ForgetOldFile(); }

    bool IsOpen() const { return mode_ != Mode::Closed; }
    bool HasKey(std::string_view key) const { return document_.HasKey(key); }
    std::string ReadString(std::string_view key, std::string_view fallback) const {
        return document_.ReadString(key, fallback);
    }
    int64_t ReadInteger(std::string_view key, int64_t fallback) const {
        return document_.ReadInteger(key, fallback);
    }
    void WriteString(std::string_view key, std::string_view value);
    void WriteInteger(std::string_view key, int64_t value);
    // The value is the text's hexified UTF-16 form, written from the text straight into the file
    // when it is closed: no copy of a long text is made, so the text must stay as it is until
    // Close. The document holds the entry with an empty value until then.
    void WriteHexifiedText(std::string_view key, std::string_view text);

    // Ends the file. A created or rewritten file is written beside its target and renamed over
    // it; false, with the reason in *error when given, when that failed (the old file stays).
    bool Close(std::string* error = nullptr);

    const KeyValueDocument& Document() const { return document_; }
    // The document handed over: the file reads as empty afterwards.
    KeyValueDocument TakeDocument() { return std::move(document_); }

  private:
    void ForgetHexifiedText(std::string_view key);
    // The file being rewritten, kept open while values of it are left there.
    bool ReadForUpdate();
    void ForgetOldFile();
    bool ReadOldValues(std::string* error);
    // The index the key had before a write, and the places of the values left in the old file
    // brought up to date after it.
    std::ptrdiff_t BeforeWrite(std::string_view key);
    void AfterWrite(std::string_view key, std::ptrdiff_t before);
    enum class Mode { Closed, Read, Write };
    Mode mode_ = Mode::Closed;
    std::string path_;
    bool withMark_ = true;
    KeyValueDocument document_;
    // The texts of WriteHexifiedText by key, in the order of the writes.
    std::vector<std::pair<std::string, std::string_view>> hexified_;
    // A value left in the old file: the entry's line and where the value lies in the file.
    struct OldValue {
        size_t line;
        uint64_t at;
        uint64_t length;
    };
    int oldFile_ = -1;
    bool oldUtf8_ = false;
    std::vector<OldValue> oldValues_;
};

}  // namespace tk
