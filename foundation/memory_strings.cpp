// Memory strings: opening with format detection, line-by-line reading and the per-thread end
// marker.
#include "foundation/memory_strings.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "foundation/callstack.h"
#include "foundation/file_reading.h"
#include "foundation/memory.h"
#include "platform/process_facts.h"
#include "platform/text_formats.h"

// Reading state keyed by the address given to OpenMemoryString; opening the same address again
// replaces its state. Shared by all threads.
std::unordered_map<const void*, MemoryStringState> MemoryStringStates;
// Every access to MemoryStringStates in this file holds this lock.
std::recursive_mutex MemoryStringMutex;

namespace {

// Kept per thread, so each thread sees the line end of its own last ReadMemoryString.
thread_local std::string t_endMarker;

// skip is how many bytes reading starts past; format 0 keeps the format detected from the content.
struct ByteOrderMark {
    std::string_view bytes;
    int skip;
    int format;  // 0: the detected format stays
};

// First match wins: the UTF-32 little-endian mark begins with FF FE and is read as UTF-16.
constexpr ByteOrderMark kMarks[] = {
    {std::string_view("\xEF\xBB\xBF", 3), 3, tk::FormatUtf8},
    {std::string_view("\xFE\xFF", 2), 2, 0},
    {std::string_view("\xFF\xFE", 2), 2, tk::FormatUnicode},
    {std::string_view("\x00\x00\xFE\xFF", 4), 4, 0},
    {std::string_view("\x2B\x2F\x76\x38", 4), 4, 0},
    {std::string_view("\x2B\x2F\x76\x39", 4), 4, 0},
    {std::string_view("\x2B\x2F\x76\x2B", 4), 4, 0},
    {std::string_view("\x2B\x2F\x76\x2F", 4), 4, 0},
    {std::string_view("\xF7\x64\x4C", 3), 3, 0},
    {std::string_view("\xDD\x73\x66\x73", 4), 4, 0},
    {std::string_view("\x0E\xFE\xFF", 3), 3, 0},
    {std::string_view("\xFB\xEE\x28", 3), 3, 0},
    {std::string_view("\x84\x31\x95\x33", 4), 4, 0},
};

// The bytes a caller's size argument covers: -65535 is the whole checked block, any other
// negative size nothing.
std::string_view Bytes(const void* data, int64_t size) {
    if (!data) return {};
    // A size of tk::kNone reads the size from the block header, so the data must then come from
    // this program's allocators.
    if (size == tk::kNone) size = MemorySize(data);
    if (size <= 0) return {};
    return std::string_view(static_cast<const char*>(data), static_cast<size_t>(size));
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    // Only the first four bytes, the length of the longest mark, are compared.
    return bytes.substr(0, std::min<size_t>(bytes.size(), 4)).starts_with(prefix);
}

// Bytes from a lead byte over its continuation bytes: 110xxxxx takes at most 1, 1110xxxx at most
// 2, 11110xxx at most 3; any other byte with bit 7 set stands alone. Never past the end.
size_t Utf8Step(std::string_view bytes, size_t at) {
    // Example: for "C3 A9 41", lead C3 allows 1 continuation byte and A9 is one, so the step is 2.
    // A lone E2 at the end gives a step of 1.
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    const size_t most = (lead & 0xE0) == 0xC0   ? 1
                        : (lead & 0xF0) == 0xE0 ? 2
                        : (lead & 0xF8) == 0xF0 ? 3
                                                : 0;
    size_t step = 1;
    while (step <= most && at + step < bytes.size() &&
           (static_cast<unsigned char>(bytes[at + step]) & 0xC0) == 0x80) {
        ++step;
    }
    return step;
}

// Reads width bytes, low byte first, so 2-byte units are little-endian.
unsigned Unit(std::string_view bytes, size_t at, size_t width) {
    unsigned value = static_cast<unsigned char>(bytes[at]);
    if (width == 2) value |= static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    return value;
}

// Only bad_alloc is turned into the fatal error; any other exception from the decoder passes to
// the caller.
std::string Decode(std::string_view line, int format) {
    try {
        return tk::DecodeText(line, format);
    } catch (const std::bad_alloc&) {
        // The program's rule for memory that cannot be had: a logged fatal error.
        ErrorWithCallstack(
            "Not enough memory available to allocate " + std::to_string(line.size()) + " bytes!",
            true);
        return {};
    }
}

}  // namespace

// The size is fixed here and caps every later read. With an explicit format, no mark is skipped
// and the read position keeps its initial value. When detecting, a mark can override the format:
// "FF FE 41 00" gives Unicode, with reading starting at byte 2.
int OpenMemoryString(const void* data, int64_t size, int64_t format) {
    CallstackScope s("OpenMemoryString");
    if (!data) return 0;
    const std::string_view bytes = Bytes(data, size);
    MemoryStringState state;
    state.size = static_cast<int64_t>(bytes.size());
    state.format = format;
    if (format == tk::kNone) {
        state.format = DetectStringFormat4MemoryString(data, size);
        for (const ByteOrderMark& mark : kMarks) {
            if (StartsWith(bytes, mark.bytes)) {
                state.pos = mark.skip;
                if (mark.format) state.format = mark.format;
                break;
            }
        }
    }
    // The lock is held only for the map write; detection runs before it.
    std::lock_guard<std::recursive_mutex> lock(MemoryStringMutex);
    MemoryStringStates[data] = state;
    return 1;
}

std::string ReadMemoryString(const void* data) {
    CallstackScope s("ReadMemoryString");
    std::lock_guard<std::recursive_mutex> lock(MemoryStringMutex);
    // Cleared first, so a call for an unknown address or a line without an end leaves the marker
    // empty.
    t_endMarker.clear();
    auto found = MemoryStringStates.find(data);
    if (found == MemoryStringStates.end()) return {};
    MemoryStringState& state = found->second;
    const std::string_view bytes(static_cast<const char*>(data), static_cast<size_t>(state.size));
    // Only FormatUnicode reads 2-byte units; every other format, UTF-8 included, reads single
    // bytes. A UTF-8 line is decoded as 8-bit text unless it holds a byte with bit 7 set.
    const bool utf16 = state.format == tk::FormatUnicode;
    const size_t unit = utf16 ? 2 : 1;
    int decodeFormat = utf16 ? tk::FormatUnicode : tk::FormatAscii;
    // The clamp keeps the start inside the data even if the stored position lies outside it.
    const size_t start = static_cast<size_t>(std::clamp<int64_t>(state.pos, 0, state.size));
    size_t pos = start;
    size_t lineEnd = 0;
    bool endFound = false;
    // Whole units only: an odd last byte of UTF-16 data is never half of a character.
    while (pos + unit <= bytes.size()) {
        const unsigned value = Unit(bytes, pos, unit);
        // Multi-byte sequences are stepped over whole, so their continuation bytes are never
        // tested as line ends.
        if (state.format == tk::FormatUtf8 && (value & 0x80)) {
            decodeFormat = tk::FormatUtf8;
            pos += Utf8Step(bytes, pos);
            continue;
        }
        if (value == '\r' || value == '\n') {
            endFound = true;
            lineEnd = pos;
            pos += unit;
            t_endMarker = static_cast<char>(value);
            if (pos + unit <= bytes.size()) {
                const unsigned next = Unit(bytes, pos, unit);
                // CR LF and LF CR each count as one line end, while CR CR ends two lines. Example:
                // for "a\r\nb", the first call returns "a" with marker "\r\n" and moves the
                // position to 3.
                if ((value == '\r' && next == '\n') || (value == '\n' && next == '\r')) {
                    t_endMarker += static_cast<char>(next);
                    pos += unit;
                }
            }
            break;
        }
        pos += unit;
    }
    if (!endFound) {
        // With no line end, the rest is rounded down to whole units, so an odd last UTF-16 byte is
        // dropped. The position moves to the end so that EOM reports 1.
        lineEnd = start + (bytes.size() - start) / unit * unit;
        pos = bytes.size();
    }
    state.pos = static_cast<int64_t>(pos);
    return Decode(bytes.substr(start, lineEnd - start), decodeFormat);
}

int EOM(const void* data) {
    CallstackScope s("EOM");
    std::lock_guard<std::recursive_mutex> lock(MemoryStringMutex);
    auto found = MemoryStringStates.find(data);
    // An unknown or closed address counts as ended, so a loop on EOM stops.
    if (found == MemoryStringStates.end()) return 1;
    return found->second.pos >= found->second.size ? 1 : 0;
}

int CloseMemoryString(const void* data) {
    CallstackScope s("CloseMemoryString");
    std::lock_guard<std::recursive_mutex> lock(MemoryStringMutex);
    MemoryStringStates.erase(data);
    return 0;
}

std::string ReadMemoryStringEndMarker() {
    CallstackScope s("ReadMemoryStringEndMarker");
    return t_endMarker;
}

// Fewer than 2 bytes give Unicode. Two or more zero bytes anywhere also give Unicode. With at most
// one zero byte, only the bytes before it are searched for a UTF-8 declaration. Example: "A\0B\0"
// gives Unicode.
int DetectStringFormat4MemoryString(const void* data, int64_t size) {
    CallstackScope s("DetectStringFormat4MemoryString");
    const std::string_view bytes = Bytes(data, size);
    if (bytes.size() < 2) return tk::FormatUnicode;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) return tk::FormatUtf8;
    if (StartsWith(bytes, "\xFF\xFE")) return tk::FormatUnicode;
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    if (zero) {
        const size_t first = static_cast<size_t>(static_cast<const char*>(zero) - bytes.data());
        if (bytes.find('\0', first + 1) != std::string_view::npos) return tk::FormatUnicode;
    }
    return FindUtf8Declaration(bytes.substr(0, bytes.find('\0'))) ? tk::FormatUtf8
                                                                  : tk::FormatAscii;
}

int GetBomLength4MemoryString(const void* data, int64_t size) {
    CallstackScope s("GetBomLength4MemoryString");
    const std::string_view bytes = Bytes(data, size);
    // Recognizes only the UTF-8 and UTF-16 little-endian marks; anything else gives 0.
    if (bytes.size() <= 1) return 0;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) return 3;
    if (StartsWith(bytes, "\xFF\xFE")) return 2;
    return 0;
}
