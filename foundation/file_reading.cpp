// Whole-file reading, the application directory and path utilities.
#include "foundation/file_reading.h"

#include <dirent.h>
#include <fcntl.h>
#include <pcre.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "foundation/callstack.h"
#include "platform/files.h"
#include "platform/process_facts.h"
#include "platform/text_formats.h"

namespace {

struct Mark {
    std::string_view bytes;
    int format;
};

// Tested in this order: the UTF-32 little-endian mark begins with the UTF-16 one.
constexpr Mark kMarks[] = {
    {std::string_view("\xFF\xFE\x00\x00", 4), tk::FormatUtf32LittleEndian},
    {std::string_view("\xFF\xFE", 2), tk::FormatUnicode},
    {std::string_view("\xEF\xBB\xBF", 3), tk::FormatUtf8},
    {std::string_view("\xFE\xFF", 2), tk::FormatUtf16BigEndian},
    {std::string_view("\x00\x00\xFE\xFF", 4), tk::FormatUtf32BigEndian},
};

// Compiled on the first call and kept for the rest of the process; a failed compile leaves null,
// and FindUtf8Declaration then reports no declaration. The pattern is caseless and allows spaces
// around "=" and one optional quote on each side, so both charset="utf-8" and encoding = UTF-8
// match.
pcre* Utf8DeclarationRegex() {
    static pcre* const regex = [] {
        const char* error = nullptr;
        int offset = 0;
        return pcre_compile(
            "(charset\\s*=\\s*\"{0,1}UTF-8\"{0,1}|encoding\\s*=\\s*\"{0,1}UTF-8\"{0,1})",
            PCRE_CASELESS, &error, &offset, nullptr);
    }();
    return regex;
}

// ReadFileBytes, ReadOwnFileBytes and ReadFile2Memory all use this, so every unreadable file gives
// the same warning. The call stack includes names pushed by any enclosing CallstackScope, such as
// ReadFile2String.
void WarnUnreadable(const std::string& path) {
    LogWarning("ReadFile(#PB_Any, \"" + path + "\") failed! (Callstack: " + GetCallstack() + ")");
}

// An unreadable file gives a default FileText: empty text, readable false, format 0. Only a
// successful read sets readable, and it does so even for an empty file.
FileText ReadAndDecode(const std::string& path, int defaultFormat) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return {};
    FileText result = DecodeFileBytes(bytes, defaultFormat);
    result.readable = true;
    return result;
}

// Whether the decoder of the format stops at a zero character before the end of the bytes.
bool HoldsZeroCharacter(std::string_view bytes, int format) {
    // Gets the unit width in bytes of the format; 8-bit and UTF-8 stay at 1. For wider units, a
    // zero character is a whole all-zero unit at an aligned offset, so the zero high byte of a
    // UTF-16 'A' ("41 00") does not count. Example: UTF-16 bytes "41 00 00 00 42 00" have an
    // all-zero unit at offset 2, so the result is true.
    size_t unit = 1;
    if (format == tk::FormatUnicode || format == tk::FormatUtf16BigEndian) unit = 2;
    if (format == tk::FormatUtf32LittleEndian || format == tk::FormatUtf32BigEndian) unit = 4;
    if (unit == 1) return bytes.find('\0') != std::string_view::npos;
    // A partial unit at the end is never checked, because the loop needs i + unit bytes.
    for (size_t i = 0; i + unit <= bytes.size(); i += unit) {
        if (bytes.substr(i, unit).find_first_not_of('\0') == std::string_view::npos) return true;
    }
    return false;
}

// stat follows links, so a link to a regular file also counts as a regular file.
bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The warning is logged here rather than by the callers, so ReadAndDecode and other callers need
// only test the result.
bool ReadFileBytes(const std::string& path, std::string& bytes) {
    if (tk::ReadWholeFile(path, bytes)) return true;
    WarnUnreadable(path);
    return false;
}

// reason is used only to tell a too-large file from other refusals. A too-large file returns false
// without a warning, so the caller can report it in its own way; any other failure logs the common
// warning. *tooLarge is written on every call when given, and is false after a successful read.
bool ReadOwnFileBytes(const std::string& path, std::string& bytes, uint64_t maxBytes,
                      bool* tooLarge) {
    std::string reason;
    const bool read = tk::ReadOwnRegularFile(path, bytes, &reason, maxBytes);
    const bool large = !read && reason == tk::kTooLarge;
    if (tooLarge) *tooLarge = large;
    if (!read && !large) WarnUnreadable(path);
    return read;
}

// Only reports whether a mark is present, so the order of kMarks does not matter here.
bool StartsWithByteOrderMark(std::string_view bytes) {
    for (const Mark& mark : kMarks) {
        if (bytes.starts_with(mark.bytes)) return true;
    }
    return false;
}

// The ovector has room for the whole match and the one group. pcre_exec returns a negative value
// both for no match and for an error, and both give false.
bool FindUtf8Declaration(std::string_view text) {
    pcre* regex = Utf8DeclarationRegex();
    if (!regex) return false;
    int ovector[6];
    return pcre_exec(regex, nullptr, text.data(), static_cast<int>(text.size()), 0, 0, ovector,
                     6) >= 0;
}

// format starts at FormatNone so the later test can tell whether a mark or the caller's default
// chose a format.
FileText DecodeFileBytes(std::string_view bytes, int defaultFormat) {
    FileText result;
    result.format = tk::FormatNone;
    for (const Mark& mark : kMarks) {
        // substr clamps to the input, so input shorter than a mark never matches it. "FF FE 00 00"
        // meets the UTF-32 entry before the UTF-16 one. The mark is removed so it appears neither
        // in the text nor in the zero check.
        if (bytes.substr(0, mark.bytes.size()) == mark.bytes) {
            result.markFound = true;
            result.format = mark.format;
            bytes.remove_prefix(mark.bytes.size());
            break;
        }
    }
    if (!result.markFound) {
        // Only the caller's three formats are decoded as such; any other value is 8-bit text
        // that may declare UTF-8.
        if (defaultFormat == tk::FormatUtf8 || defaultFormat == tk::FormatAscii ||
            defaultFormat == tk::FormatUnicode) {
            result.format = defaultFormat;
        }
    }
    // The zero check runs on the bytes after the mark, with the chosen format's unit width.
    if (result.format != tk::FormatNone) {
        result.text = tk::DecodeText(bytes, result.format);
        result.cutAtZero = HoldsZeroCharacter(bytes, result.format);
        return result;
    }
    // 8-bit path: only the bytes before the first zero are searched for a declaration, since the
    // text ends there. Example: "<?xml encoding=\"UTF-8\"?>" with no mark and default 0 sets
    // declarationFound and decodes as UTF-8.
    result.format = tk::FormatAscii;
    std::string_view eightBit = bytes.substr(0, bytes.find('\0'));
    if (FindUtf8Declaration(eightBit)) {
        result.declarationFound = true;
        result.format = tk::FormatUtf8;
    }
    result.text = tk::DecodeText(bytes, result.format);
    // True exactly when a zero byte exists, because eightBit is then shorter than the bytes.
    result.cutAtZero = eightBit.size() < bytes.size();
    return result;
}

// Only the text is returned, so an unreadable file and an empty file both give "".
std::string ReadFile2String(const std::string& path, int defaultFormat) {
    CallstackScope s("ReadFile2String");
    return ReadAndDecode(path, defaultFormat).text;
}

FileText ReadFileText(const std::string& path, int defaultFormat) {
    CallstackScope s("ReadFileText");
    return ReadAndDecode(path, defaultFormat);
}

// No decoding: the raw bytes come back. It reads through tk::ReadWholeFile directly and logs the
// same warning as ReadFileBytes.
std::string ReadFile2Memory(const std::string& path) {
    CallstackScope s("ReadFile2Memory");
    std::string bytes;
    if (!tk::ReadWholeFile(path, bytes)) WarnUnreadable(path);
    return bytes;
}

// A failing mkdir (for example, because the directory exists) is ignored unless a regular file
// holds the name; only then does the move run. Mode 0777 is reduced by the process umask.
std::string GetApplicationDirectory(const std::string& name) {
    CallstackScope s("GetApplicationDirectory");
    const std::string dir = tk::HomeDirectory() + "." + name;
    if (mkdir(dir.c_str(), 0777) != 0 && IsRegularFile(dir)) {
        // A file of the directory's name moves aside and then into the new directory.
        const std::string aside = dir + ".temp";
        // Example with name "app": the file ~/.app is renamed to ~/.app.temp, then ~/.app is made
        // and the file becomes ~/.app/app. If the second mkdir fails, the file is renamed back so
        // it is not left under ".temp". If the first rename fails, nothing is moved.
        if (std::rename(dir.c_str(), aside.c_str()) == 0) {
            if (mkdir(dir.c_str(), 0777) == 0) {
                std::rename(aside.c_str(), (dir + "/" + name).c_str());
            } else {
                std::rename(aside.c_str(), dir.c_str());
            }
        }
    }
    return dir + "/";
}

// The legacy names are tried in order, home + file and then home + "." + file; only the first
// regular file found is moved. A failed rename is ignored, and the target path is returned either
// way.
std::string GetApplicationDirectoryPath4File(const std::string& name, const std::string& file) {
    CallstackScope s("GetApplicationDirectoryPath4File");
    const std::string dir = GetApplicationDirectory(name);
    const std::string home = tk::HomeDirectory();
    const std::string target = dir + file;
    if (IsRegularFile(home + file)) {
        std::rename((home + file).c_str(), target.c_str());
    } else if (IsRegularFile(home + "." + file)) {
        std::rename((home + "." + file).c_str(), target.c_str());
    }
    return target;
}

// The separator in the majority decides. On a tie, a colon at index 1 means Windows, and a path
// with no separators gives 0. Example: "C:" gives 1. A tie with separators present goes by
// whichever comes first: "a/b\\c" gives 2.
int DetectPathOrigin(std::string_view path) {
    CallstackScope s("DetectPathOrigin");
    size_t backslashes = 0, slashes = 0;
    for (char c : path) {
        if (c == '\\') ++backslashes;
        if (c == '/') ++slashes;
    }
    if (backslashes > slashes) return 1;
    if (slashes > backslashes) return 2;
    if (path.size() >= 2 && path[1] == ':') return 1;
    if (slashes == 0) return 0;
    return path.find_first_of("\\/") == path.find('\\') ? 1 : 2;
}

std::string GetFilePartGeneric(const std::string& path) {
    CallstackScope s("GetFilePartGeneric");
    // In Windows style both "\\" and "/" separate; in any other style only "/" does. Example:
    // "dir/a\\b" is a tie whose first separator is "/", so it is style 2 and the result is "a\\b".
    size_t cut = DetectPathOrigin(path) == 1 ? path.find_last_of("\\/") : path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

namespace {

// Reports the entries of the open folder dirFd (named directory, with trailing "/") and enters
// its real folders through it; closes dirFd.
void ScanOpenFolder(int dirFd, const std::string& directory, const ScanPathCallback& callback) {
    // fdopendir takes ownership of dirFd, so after success only closedir releases it; on failure
    // it is closed here.
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    // Entries come in the order readdir gives them. Each open level keeps its DIR open while its
    // children are scanned, so one descriptor is held per depth level.
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        DirectoryEntry entry;
        entry.name = name;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW reports a link as Other with the link's own size. An entry that
        // fails fstatat, such as one removed after readdir, is reported as Other with size 0.
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.size = st.st_size;
            entry.type = S_ISREG(st.st_mode)   ? DirectoryEntry::File
                         : S_ISDIR(st.st_mode) ? DirectoryEntry::Directory
                                               : DirectoryEntry::Other;
        } else {
            entry.type = DirectoryEntry::Other;
        }
        // The callback gets the entry before its children are scanned, which makes the walk
        // pre-order; directory is the parent path with a trailing "/".
        callback(entry, directory);
        // Only real directories are entered: a link to a directory could make a cycle. Opened
        // by name in the open folder without following, so a link put in its place meanwhile is
        // not entered either.
        if (entry.type != DirectoryEntry::Directory) continue;
        const int child =
            openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A subfolder that openat cannot open, because of permissions or because it is no longer a
        // real directory, is skipped silently along with everything below it.
        if (child >= 0) ScanOpenFolder(child, directory + name + "/", callback);
    }
    closedir(dir);
}

}  // namespace

// Always returns 0, and a root that cannot be opened gives no callbacks. The root itself is never
// reported. open follows a link given as the root.
int ScanPath(const std::string& directory, const ScanPathCallback& callback) {
    CallstackScope s("ScanPath");
    const int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) ScanOpenFolder(dirFd, directory, callback);
    return 0;
}
