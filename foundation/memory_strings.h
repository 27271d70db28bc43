// Memory strings: a block of text in memory (a file read whole, a program's output) read line by
// line like a text file, each line's end remembered per thread. The block stays the caller's;
// the family keeps only the size, format and read position of each open block.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

// The state of one open memory string.
struct MemoryStringState {
    int64_t size = 0;    // bytes
    int64_t format = 0;  // 2 UTF-8, 25 UTF-16 little-endian, anything else 8-bit text
    int64_t pos = 0;     // offset of the next unread byte
};

// Open memory strings by the address of their data; guarded by MemoryStringMutex.
extern std::unordered_map<const void*, MemoryStringState> MemoryStringStates;
extern std::recursive_mutex MemoryStringMutex;

// Opens the data for reading. size -65535 is the whole block, which is valid only for blocks from
// AllocateMemoryWithCheck; any other size below 0 counts as 0. format -65535 detects the format
// and skips a byte-order mark. Returns 1; 0 for the address 0 (nothing is stored).
int OpenMemoryString(const void* data, int64_t size, int64_t format);
// The next line without its line end (CR, LF, CR LF or LF CR), as valid UTF-8.
std::string ReadMemoryString(const void* data);
// 1 when everything has been read (also for an address that is not open), else 0.
int EOM(const void* data);
// Forgets the memory string; returns 0.
int CloseMemoryString(const void* data);
// The line end the calling thread's last ReadMemoryString consumed; empty when the line ended
// with the data.
std::string ReadMemoryStringEndMarker();
// 2 (UTF-8), 24 (8-bit text) or 25 (UTF-16 little-endian) by mark, zero bytes or declaration.
int DetectStringFormat4MemoryString(const void* data, int64_t size);
// 3 for a UTF-8 mark, 2 for a UTF-16 little-endian mark, else 0.
int GetBomLength4MemoryString(const void* data, int64_t size);
