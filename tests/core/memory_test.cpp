// Checked memory blocks, string buffers and the block operations on texts.
#include "foundation/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/stringbuffer.h"
#include "tests/support/logger_stub.h"

namespace {

using MemoryDeathTest = testsupport::LoggerStubTest;

// AllocateMemoryWithCheck treats a request for zero bytes as a failed allocation and ends the
// process with exit code 1. The logger stub then holds three calls: the first carries the error
// text and the third carries the callstack line, indented by seven spaces.
TEST_F(MemoryDeathTest, AllocatingZeroBytesEndsTheProcessWithTheLoggedCallstack) {
    EXPECT_EXIT(AllocateMemoryWithCheck(0), ::testing::ExitedWithCode(1), "");
    auto calls = LoggerCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].back(), "Error: Not enough memory available to allocate 0 bytes!");
    EXPECT_EQ(calls[2].back(), std::string(7, ' ') + "Callstack: AllocateMemoryWithCheck()");
}

// Unlike the checked allocator, the advanced one answers zero bytes with null and writes nothing
// to the log.
TEST_F(MemoryDeathTest, AdvancedAllocationOfZeroBytesIsNullAndLogsNothing) {
    EXPECT_EQ(AllocateMemoryAdvanced(0), nullptr);
    EXPECT_TRUE(LoggerCalls().empty());
}

// MemorySize reports the size that was asked for, so 37 in and 37 out. A null pointer has size 0.
TEST(Memory, BlocksKnowTheirSizeAndAreZeroFilled) {
    MemoryBlock block(AllocateMemoryWithCheck(37));
    EXPECT_EQ(MemorySize(block.get()), 37);
    const char* bytes = static_cast<const char*>(block.get());
    EXPECT_EQ(std::string(bytes, 37), std::string(37, '\0'));
    EXPECT_EQ(MemorySize(nullptr), 0);
}

// A new size of 0 returns the block untouched. Growing from 4 to 8 bytes keeps "abcd" and
// zero-fills the four added bytes. Only grown is freed, because it takes the place of block. A
// null block with size 3 behaves like a fresh allocation.
TEST(Memory, ReallocationKeepsContentsAndClearsTheAddedBytes) {
    void* block = AllocateMemoryWithCheck(4);
    std::memcpy(block, "abcd", 4);
    EXPECT_EQ(ReAllocateMemoryAdvanced(block, 0), block);  // size 0: untouched
    void* grown = ReAllocateMemoryAdvanced(block, 8);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(MemorySize(grown), 8);
    EXPECT_EQ(std::string(static_cast<char*>(grown), 8), std::string("abcd\0\0\0\0", 8));
    FreeMemory(grown);
    MemoryBlock fresh(ReAllocateMemoryAdvanced(nullptr, 3));
    EXPECT_EQ(MemorySize(fresh.get()), 3);
}

// Worked example: 'a' and 'b' stay, é fits in one byte as 0xE9, € is dropped, and a zero
// terminator follows, giving 4 bytes. An empty text still gets its 1-byte terminator.
TEST(Memory, ToAsciiLeavesOutCharactersAboveEightBits) {
    MemoryBlock block(
        ToAscii("a\xC3\xA9\xE2\x82\xAC"
                "b"));  // a é € b
    EXPECT_EQ(MemorySize(block.get()), 4);
    EXPECT_EQ(std::string(static_cast<char*>(block.get()), 4), std::string("a\xE9"
                                                                           "b\0",
                                                                           4));
    MemoryBlock empty(ToAscii(""));
    EXPECT_EQ(MemorySize(empty.get()), 1);
    EXPECT_EQ(*static_cast<char*>(empty.get()), '\0');
}

// The search steps through 2-byte units at even offsets. In 5 bytes only offsets 0 and 2 hold a
// whole unit, so 'c' at offset 4 is missed and the result is -1. With the flag true the result is
// the address of the match rather than its offset.
TEST(Memory, FindCharacterLooksAtEvenOffsetsOfTheWholeBlock) {
    MemoryBlock block(AllocateMemoryWithCheck(5));
    char* bytes = static_cast<char*>(block.get());
    std::memcpy(bytes, "a\0b\0c", 5);  // the odd last byte is never examined
    EXPECT_EQ(FindCharacterInMemory(block.get(), u'a', false), 0);
    EXPECT_EQ(FindCharacterInMemory(block.get(), u'a', true),
              static_cast<int64_t>(reinterpret_cast<intptr_t>(bytes)));
    EXPECT_EQ(FindCharacterInMemory(block.get(), u'b', false), 2);
    EXPECT_EQ(FindCharacterInMemory(block.get(), u'c', false), -1);
}

// The true form keeps 8-bit characters, so "x€y" becomes "xy" plus a terminator, and an empty text
// gives null. The false form writes UTF-16: 'x' as two bytes, then the unit 0x20AC low byte first,
// 4 bytes in all.
TEST(Memory, BlockFromStringInBothForms) {
    EXPECT_EQ(AllocateMemoryFromString("", true), nullptr);
    MemoryBlock eight(
        AllocateMemoryFromString("x\xE2\x82\xAC"
                                 "y",
                                 true));  // x € y
    EXPECT_EQ(std::string(static_cast<char*>(eight.get()), MemorySize(eight.get())),
              std::string("xy\0", 3));
    MemoryBlock wide(AllocateMemoryFromString("x\xE2\x82\xAC", false));
    EXPECT_EQ(std::string(static_cast<char*>(wide.get()), MemorySize(wide.get())),
              std::string("x\0\xAC\x20", 4));
}

// Lets unique_ptr release a Stringbuffer through FreeStringbuffer.
struct BufferDeleter {
    void operator()(Stringbuffer* b) const { FreeStringbuffer(b); }
};
using Buffer = std::unique_ptr<Stringbuffer, BufferDeleter>;

// Each character takes two bytes, so 499,999 of them use 999,998 bytes. Adding the 2-byte zero
// unit fills the 1,000,000 bytes exactly. One more character would need 1,000,002 bytes, so the
// buffer doubles to 2,000,000.
TEST(Stringbuffer, GrowsOnlyWhenTheTextAndItsZeroUnitNoLongerFit) {
    Buffer buffer(NewStringbuffer());
    EXPECT_EQ(MemorySize(buffer->data), 1000000);
    StringbufferAppend(buffer.get(), std::string(499999, 'x'));
    EXPECT_EQ(buffer->used, 999998);
    EXPECT_EQ(MemorySize(buffer->data), 1000000);
    StringbufferAppend(buffer.get(), "y");
    EXPECT_EQ(MemorySize(buffer->data), 2000000);
    const std::string text = Stringbuffer2String(buffer.get());
    EXPECT_EQ(text.size(), 500000u);
    EXPECT_EQ(text.back(), 'y');
}

// StringbufferAppendN adds CR and LF after its text, so 'a' plus the line break is 3 units. € is 1
// unit and the emoji is a pair of 2 units. That makes 6 units, or 12 bytes.
TEST(Stringbuffer, KeepsUtf16UnitsAndReadsBackTheText) {
    Buffer buffer(NewStringbuffer());
    EXPECT_EQ(Stringbuffer2String(buffer.get()), "");
    StringbufferAppendN(buffer.get(), "a");
    StringbufferAppend(buffer.get(), "\xE2\x82\xAC\xF0\x9F\x98\x80");  // € and an emoji
    EXPECT_EQ(buffer->used, 2 * (3 + 1 + 2));
    EXPECT_EQ(Stringbuffer2String(buffer.get()), "a\r\n\xE2\x82\xAC\xF0\x9F\x98\x80");
}

}  // namespace
