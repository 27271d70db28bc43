// Checked memory blocks with a size header, and the block operations on texts.
#include "foundation/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/callstack.h"
#include "platform/unicode.h"

namespace {

// The size lives in front of the caller's bytes; 16 keeps the caller's bytes aligned for any type.
constexpr int64_t kHeader = 16;
// Upper limit on sizes, which keeps size + kHeader from overflowing int64_t.
constexpr int64_t kLargest = std::numeric_limits<int64_t>::max() / 4;

// Steps back from the caller's address to the start of the allocation. It is valid only for
// addresses returned by PlatformAllocate or ResizeMemory.
char* Base(const void* block) { return static_cast<char*>(const_cast<void*>(block)) - kHeader; }

// Sizes of 0 or less, and sizes above kLargest, give null. Otherwise the size is stored in the
// header and the caller gets the address past it; for example, size 10 allocates 26 bytes.
void* PlatformAllocate(int64_t size, bool clear) {
    if (size <= 0 || size > kLargest) return nullptr;
    char* base =
        static_cast<char*>(clear ? std::calloc(1, size + kHeader) : std::malloc(size + kHeader));
    if (!base) return nullptr;
    std::memcpy(base, &size, sizeof size);
    return base + kHeader;
}

}  // namespace

// Reads the header that PlatformAllocate or ResizeMemory wrote.
int64_t MemorySize(const void* block) {
    if (!block) return 0;
    int64_t size;
    std::memcpy(&size, Base(block), sizeof size);
    return size;
}

void FreeMemory(void* block) {
    if (block) std::free(Base(block));
}

void* ResizeMemory(void* block, int64_t size, bool clear) {
    if (!block) return PlatformAllocate(size, clear);
    if (size <= 0 || size > kLargest) return nullptr;
    // The old size is read before realloc, because afterwards the old address may no longer be
    // valid.
    const int64_t old = MemorySize(block);
    char* base = static_cast<char*>(std::realloc(Base(block), size + kHeader));
    // A failed realloc leaves the original allocation in place, so the caller's block and its
    // header remain usable.
    if (!base) return nullptr;
    std::memcpy(base, &size, sizeof size);
    // Only bytes past the old size are cleared, and shrinking clears nothing. Example: growing
    // from 8 to 20 bytes with clear zeroes bytes 8 to 19.
    if (clear && size > old) std::memset(base + kHeader + old, 0, size - old);
    return base + kHeader;
}

// ErrorWithCallstack with the end flag ends the process, so the return below is reached only with
// a non-null block.
void* AllocateMemoryWithCheck(int64_t size, int flags) {
    CallstackScope s("AllocateMemoryWithCheck");
    void* block = PlatformAllocate(size, (flags & kMemoryNoClear) == 0);
    if (!block) {
        ErrorWithCallstack(
            "Not enough memory available to allocate " + std::to_string(size) + " bytes!", true);
    }
    return block;
}

void* AllocateMemoryAdvanced(int64_t size) {
    CallstackScope s("AllocateMemoryAdvanced");
    if (size == 0) return nullptr;
    return AllocateMemoryWithCheck(size);
}

void* ReAllocateMemoryAdvanced(void* block, int64_t size) {
    CallstackScope s("ReAllocateMemoryAdvanced");
    if (size == 0) return block;
    void* resized = ResizeMemory(block, size, true);
    // The failure goes to standard output, not to the log, and the caller gets null.
    if (!resized) std::puts("Error! Not enough memory!");
    return resized;
}

char* ToAscii(std::string_view text) {
    CallstackScope s("ToAscii");
    const std::string bytes = utf::ToEightBit(text);
    // The block is zero-filled and one byte longer than the text, which supplies the terminator;
    // memcpy copies only the text.
    char* block = static_cast<char*>(AllocateMemoryWithCheck(int64_t(bytes.size()) + 1));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// Compares units in native byte order, and the block must come from these allocators, since its
// size is read from the header. An odd last byte is skipped; with size 5, only offsets 0 and 2 are
// checked.
int64_t FindCharacterInMemory(const void* block, char16_t character, bool asAddress) {
    CallstackScope s("FindCharacterInMemory");
    const int64_t size = MemorySize(block);
    const char* bytes = static_cast<const char*>(block);
    for (int64_t off = 0; off + 2 <= size; off += 2) {
        char16_t unit;
        std::memcpy(&unit, bytes + off, sizeof unit);
        if (unit == character) {
            return asAddress ? static_cast<int64_t>(reinterpret_cast<intptr_t>(bytes + off)) : off;
        }
    }
    return -1;
}

void* AllocateMemoryFromString(std::string_view text, bool eightBit) {
    CallstackScope s("AllocateMemoryFromString");
    if (text.empty()) return nullptr;
    const std::u16string units = utf::ToUtf16(text);
    if (eightBit) {
        char* block = static_cast<char*>(AllocateMemoryWithCheck(int64_t(units.size())));
        int64_t k = 0;
        for (char16_t u : units) {
            // Units above 0xFF are dropped, so k can stop short of the block's end, and the rest
            // stays zero from the cleared allocation.
            if (u <= 0xFF) block[k++] = static_cast<char>(u);
        }
        return block;
    }
    void* block = AllocateMemoryWithCheck(int64_t(units.size()) * 2);
    std::memcpy(block, units.data(), units.size() * 2);
    return block;
}
