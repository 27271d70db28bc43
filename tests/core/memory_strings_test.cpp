// Memory strings: lines and their end markers in every format (UTF-8 lead bytes that must not
// swallow a line end, UTF-16 characters whose low byte looks like CR or LF, marks skipped),
// format detection, sizes out of range, the end of closed and unknown strings, and the end marker
// kept per thread.
#include "foundation/memory_strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/memory.h"
#include "platform/process_facts.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace std::string_literals;
using Line = std::pair<std::string, std::string>;  // text, end marker

// A block from AllocateMemoryWithCheck, the only kind whose size -65535 may stand for.
MemoryBlock CheckedBlock(const std::string& bytes) {
    // The copy has exactly the case's bytes and no terminator added. Zero bytes inside a case are
    // therefore data that the reader must handle.
    MemoryBlock block(AllocateMemoryWithCheck(static_cast<int64_t>(bytes.size())));
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}

// Every line until EOM, with a bound so that a reader that never reaches the end fails.
std::vector<Line> ReadAll(const void* data, size_t bound) {
    std::vector<Line> lines;
    // The bound allows at most one line more than expected. A reader that never reaches the end
    // therefore fails the comparison instead of looping forever.
    while (!EOM(data) && lines.size() <= bound) {
        // The text is read into a variable first because the end marker belongs to the line just
        // read. Reading both inside the emplace_back arguments would leave their order
        // unspecified.
        std::string text = ReadMemoryString(data);
        lines.emplace_back(text, ReadMemoryStringEndMarker());
    }
    return lines;
}

struct ReadCase {
    const char* name;
    std::string bytes;
    int64_t format;  // -65535: detected, on a checked block opened with the size -65535
    std::vector<Line> lines;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadLines : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadLines, GivesEachLineWithItsEndMarkerThenTheEnd) {
    const ReadCase& c = GetParam();
    MemoryBlock block = CheckedBlock(c.bytes);
    const std::string before = c.bytes;
    // Detection is only asked for together with the size kNone. The checked block is what lets the
    // reader find its end.
    const bool detect = c.format == tk::kNone;
    ASSERT_EQ(OpenMemoryString(block.get(), detect ? tk::kNone : int64_t(c.bytes.size()), c.format),
              1);
    // The byte count serves as the bound, since no correct reading of these cases has more lines
    // than bytes.
    EXPECT_EQ(ReadAll(block.get(), c.bytes.size()), c.lines);
    EXPECT_EQ(EOM(block.get()), 1);
    // Reading must leave the block's bytes as they were.
    EXPECT_EQ(std::string(static_cast<const char*>(block.get()), c.bytes.size()), before);
    CloseMemoryString(block.get());
}

const std::string kDe = "\xD0\xB4";       // д
const std::string kEAcute = "\xC3\xA9";   // é
const std::string kBu = "\xE4\xB8\x8D";   // 不 (U+4E0D)
const std::string kHao = "\xE5\xA5\xBD";  // 好 (U+597D)
const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

// The lone lead byte E4 is cut off by the LF, so it gives one replacement and the LF still ends
// the line. The stray 80 and the final C3 each give one replacement too. In the UTF-16 case, the
// unit 4E0D has a low byte of 0D, yet it stays one character and does not end the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLines,
    ::testing::Values(
        ReadCase{"TwoLineFeedsEndTwoLines", "a\n\nb", 24, {{"a", "\n"}, {"", "\n"}, {"b", ""}}},
        ReadCase{"CrLfIsOneEndAndNoEmptyLastLine", "a\r\n", 24, {{"a", "\r\n"}}},
        ReadCase{"LfCrIsOneEnd", "a\n\rb", 24, {{"a", "\n\r"}, {"b", ""}}},
        ReadCase{"EightBitBytesAreCharacters", "\xE9\r\r", 24, {{"\xC3\xA9", "\r"}, {"", "\r"}}},
        ReadCase{"TwoByteLeadKeepsTheLineEnd", kDe + "\nx", 2, {{kDe, "\n"}, {"x", ""}}},
        ReadCase{"Utf8LineAndAsciiLine", "abc\n" + kEAcute, 2, {{"abc", "\n"}, {kEAcute, ""}}},
        ReadCase{"LeadWithoutContinuationStopsAtLineEnd",
                 "\xE4\n\x80\r\nz\xC3",
                 2,
                 {{kBad, "\n"}, {kBad, "\r\n"}, {"z" + kBad, ""}}},
        ReadCase{"Utf16UnitsAreWholeCharacters",
                 "\xFF\xFE"
                 "a\0\r\0\n\0\x0D\x4E\x7D\x59"s,
                 tk::kNone,
                 {{"a", "\r\n"}, {kBu + kHao, ""}}},
        ReadCase{"Utf16OddLastByteIsNoCharacter", "a\0\n\0b\0c"s, 25, {{"a", "\n"}, {"b", ""}}},
        ReadCase{"Utf8MarkSkipped", "\xEF\xBB\xBFx", tk::kNone, {{"x", ""}}},
        ReadCase{"Utf7MarkSkippedAndDetected", "+/v8ab\xE9", tk::kNone, {{"ab\xC3\xA9", ""}}},
        ReadCase{"ZeroCharacterEndsTheLineText", "ab\0c\nd"s, 24, {{"ab", "\n"}, {"d", ""}}}));

// The format and mark length that detection should report for one block of bytes.
struct DetectCase {
    const char* name;
    std::string bytes;
    int format;
    int markLength;
};

void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

class Detect : public ::testing::TestWithParam<DetectCase> {};

TEST_P(Detect, FindsTheFormatAndTheMarkLength) {
    const DetectCase& c = GetParam();
    MemoryBlock block = CheckedBlock(c.bytes);
    // Detection with the size kNone and with the real size must agree.
    EXPECT_EQ(DetectStringFormat4MemoryString(block.get(), tk::kNone), c.format);
    EXPECT_EQ(DetectStringFormat4MemoryString(block.get(), int64_t(c.bytes.size())), c.format);
    EXPECT_EQ(GetBomLength4MemoryString(block.get(), tk::kNone), c.markLength);
}

// A block of one byte detects as 25 with no mark, even when that byte could begin a mark. The
// four-byte mark FF FE 00 00 is taken as a two-byte mark of 25. A declaration after a zero byte is
// not read, so plain-text detection gives 24.
INSTANTIATE_TEST_SUITE_P(Cases, Detect,
                         ::testing::Values(DetectCase{"OneByte", "a", 25, 0},
                                           DetectCase{"OneByteOfAMark", "\xFF", 25, 0},
                                           DetectCase{"Declaration", "charset=\"utf-8\"", 2, 0},
                                           DetectCase{"PlainText", "abc", 24, 0},
                                           DetectCase{"Utf8Mark", "\xEF\xBB\xBFz", 2, 3},
                                           DetectCase{"Utf16Mark", "\xFF\xFEz\0"s, 25, 2},
                                           DetectCase{"Utf32LittleEndianMarkCountsAsUtf16",
                                                      "\xFF\xFE\0\0"s, 25, 2},
                                           DetectCase{"TwoZeroBytes", "a\0b\0"s, 25, 0},
                                           DetectCase{"DeclarationAfterTheZeroByteIsNotRead",
                                                      "ab\0charset=utf-8"s, 24, 0}));

// A size below zero still opens, but the string is at its end at once. Detection over such a size
// gives 25 with no mark.
TEST(MemoryString, SizeBelowZeroReadsNothing) {
    const char data[] = "abc\ndef";
    ASSERT_EQ(OpenMemoryString(data, -5, 24), 1);
    EXPECT_EQ(EOM(data), 1);
    EXPECT_EQ(ReadMemoryString(data), "");
    EXPECT_EQ(ReadMemoryStringEndMarker(), "");
    CloseMemoryString(data);
    EXPECT_EQ(DetectStringFormat4MemoryString(data, -2), 25);
    EXPECT_EQ(GetBomLength4MemoryString(data, -2), 0);
}

// Opening a null address fails with 0. After closing, the string reports its end. An address that
// was never opened also reports its end and reads as empty.
TEST(MemoryString, ClosedAndUnknownAddressesAreAtTheirEnd) {
    const char data[] = "one\ntwo";
    const char other[] = "x";
    EXPECT_EQ(OpenMemoryString(nullptr, 3, 24), 0);
    ASSERT_EQ(OpenMemoryString(data, 7, 24), 1);
    EXPECT_EQ(EOM(data), 0);
    EXPECT_EQ(ReadMemoryString(data), "one");
    EXPECT_EQ(CloseMemoryString(data), 0);
    EXPECT_EQ(EOM(data), 1);
    EXPECT_EQ(EOM(other), 1);
    EXPECT_EQ(ReadMemoryString(other), "");
    EXPECT_EQ(EOM(other), 1);
}

// Both strings are open at once. The main thread's marker must stay "\n" after the other thread
// reads a line ended by CR LF.
TEST(MemoryString, EachThreadSeesItsOwnEndMarker) {
    const char mine[] = "a\nb";
    const char theirs[] = "c\r\nd";
    ASSERT_EQ(OpenMemoryString(mine, 3, 24), 1);
    ASSERT_EQ(OpenMemoryString(theirs, 4, 24), 1);
    EXPECT_EQ(ReadMemoryString(mine), "a");
    std::promise<std::string> otherMarker;
    std::thread other([&] {
#if defined(__SANITIZE_ADDRESS__)
        // A thread's call-stack block is kept to the end of the process, also after the thread.
        __lsan::ScopedDisabler keptToTheEnd;
#endif
        // The line is read before the marker, so the marker belongs to this thread's own read of
        // "c".
        std::string line = ReadMemoryString(theirs);
        otherMarker.set_value(line + "|" + ReadMemoryStringEndMarker());
    });
    // The promise hands the other thread's line and marker back. It is waited on before the join,
    // so the main thread's check follows the other thread's read.
    EXPECT_EQ(otherMarker.get_future().get(), "c|\r\n");
    other.join();
    EXPECT_EQ(ReadMemoryStringEndMarker(), "\n");
    CloseMemoryString(mine);
    CloseMemoryString(theirs);
}

}  // namespace
