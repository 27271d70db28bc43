// Memory blocks that know their own size, allocated so that running out of memory is a fatal,
// logged error instead of a null address; and three small block operations on texts.
// A block handed to a caller belongs to it and is released with FreeMemory.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

// Flag of AllocateMemoryWithCheck: leave the new block's contents as they are.
constexpr int kMemoryNoClear = 1;

// A new block of size bytes, zero-filled unless flags holds kMemoryNoClear. Never null: a size
// of 0 or below, or one that cannot be served, logs the error with the call stack and ends the
// process.
void* AllocateMemoryWithCheck(int64_t size, int flags = 0);
// Null for size 0, else a zero-filled block from AllocateMemoryWithCheck.
void* AllocateMemoryAdvanced(int64_t size);
// Size 0 returns the block unchanged; otherwise the resized block (the added bytes zero-filled;
// a null block makes a new one), or null when it cannot be resized, the old block staying valid.
void* ReAllocateMemoryAdvanced(void* block, int64_t size);
// The block's size in bytes (0 for null).
int64_t MemorySize(const void* block);
void FreeMemory(void* block);

// Resizes without the fatal check; null on failure, the old block staying valid. With clear the
// added bytes are zero-filled.
void* ResizeMemory(void* block, int64_t size, bool clear);

struct MemoryDeleter {
    void operator()(void* block) const { FreeMemory(block); }
};
using MemoryBlock = std::unique_ptr<void, MemoryDeleter>;

// A new block holding the text's 8-bit form and a terminating zero byte.
char* ToAscii(std::string_view text);
// Looks for the 16-bit unit at the even offsets of the whole block; returns the offset (or the
// address when asAddress is set) of the first one, -1 when it is absent.
int64_t FindCharacterInMemory(const void* block, char16_t character, bool asAddress);
// Null for the empty text; else a new block with the text without terminator: one byte per UTF-16
// unit in 8-bit form (units above U+00FF leave zero bytes at the end), or the UTF-16 units.
void* AllocateMemoryFromString(std::string_view text, bool eightBit);
