// Whole-file reading (text with its encoding chosen from the byte-order mark, the caller's default
// or a UTF-8 declaration in the text; or the raw bytes), the per-user application directory in
// the home directory, and small path utilities.
//
// Raw bytes are byte strings here; the empty string stands for "no block".
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A file's text and how its encoding was chosen.
struct FileText {
    std::string text;               // valid UTF-8
    bool readable = false;          // the file could be opened and read
    int format = 0;                 // format decoded with (tk::TextFormat)
    bool markFound = false;         // a byte-order mark chose the format
    bool declarationFound = false;  // a UTF-8 declaration in the text chose it
    bool cutAtZero = false;         // the text ended at a zero character before the file did
};

// Decodes a file's bytes: a byte-order mark (UTF-8, UTF-16 and UTF-32 in either order) decides;
// without one the default format (2 UTF-8, 24 8-bit text, 25 UTF-16 little-endian) does; without
// either the bytes are 8-bit text unless they declare UTF-8. The text ends at the first zero
// character.
FileText DecodeFileBytes(std::string_view bytes, int defaultFormat);
// True when the text holds a declaration of UTF-8 such as charset="utf-8" or encoding = UTF-8.
bool FindUtf8Declaration(std::string_view text);
// True when the bytes begin with one of the byte-order marks DecodeFileBytes knows.
bool StartsWithByteOrderMark(std::string_view bytes);
// The file's bytes into bytes; false, after logging the warning ReadFile2String logs, when the
// file cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
// The same for a file that another user must not be able to put in our way (tk::ReadOwnRegularFile:
// a regular file of this user, no link followed, its size taken from the opened file). A file of
// more than maxBytes is not read: false with *tooLarge set and no warning.
bool ReadOwnFileBytes(const std::string& path, std::string& bytes, uint64_t maxBytes,
                      bool* tooLarge = nullptr);

// The file's text by the rules of DecodeFileBytes; an unreadable file logs a warning with the
// call stack and gives the empty text.
std::string ReadFile2String(const std::string& path, int defaultFormat);
// The same, telling also how the encoding was chosen.
FileText ReadFileText(const std::string& path, int defaultFormat);
// The file's bytes; empty for an empty or unreadable file (which logs the same warning).
std::string ReadFile2Memory(const std::string& path);

// home + "." + name + "/", made when missing; a plain file of that name is moved into the new
// directory under the name without the dot.
std::string GetApplicationDirectory(const std::string& name);
// The application directory + file; a legacy copy of the file in the home directory (as file or
// as "." + file) is moved there first.
std::string GetApplicationDirectoryPath4File(const std::string& name, const std::string& file);

// 0 = undetermined, 1 = Windows style, 2 = Unix style.
int DetectPathOrigin(std::string_view path);
// The part after the last separator of a path in either style.
std::string GetFilePartGeneric(const std::string& path);

struct DirectoryEntry {
    enum Type { File, Directory, Other };
    std::string name;
    Type type = File;
    int64_t size = 0;
};
using ScanPathCallback =
    std::function<void(const DirectoryEntry& entry, const std::string& directory)>;
// Calls the callback for every entry of the tree below directory (with trailing "/"), depth
// first, a directory before its contents. Links are reported but never followed.
int ScanPath(const std::string& directory, const ScanPathCallback& callback);
