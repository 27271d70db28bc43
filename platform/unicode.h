// Conversions between UTF-8 text and the other forms the library counts in: code points, UTF-16
// units and 8-bit text. Every decoder here yields valid UTF-8: a byte sequence that is not valid
// UTF-8, and a UTF-16 surrogate without its partner, become U+FFFD.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace utf {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point that starts at text[i] and moves i past it; a byte that does not start
// a valid sequence gives U+FFFD and moves i by one.
char32_t DecodeNext(std::string_view text, size_t& i);
void AppendUtf8(std::string& out, char32_t cp);

// UTF-16 units of the text; a character outside the Basic Multilingual Plane is a surrogate pair.
std::u16string ToUtf16(std::string_view text);
size_t Utf16Length(std::string_view text);
// Reads UTF-16 units back; an unpaired surrogate becomes U+FFFD.
std::string FromUtf16(const char16_t* units, size_t count);

// 8-bit form: characters up to U+00FF become the byte of that value, the others are left out.
std::string ToEightBit(std::string_view text);
// Each byte read back as the character U+0000 to U+00FF.
std::string FromEightBit(std::string_view bytes);

// The text as one row or label shows it: whole when it has at most `most` characters, else its
// first `most` characters and "…". GTK lays out and measures a line whole, which for a line
// of millions of characters costs the window seconds and hundreds of megabytes.
std::string ShortenedForDisplay(std::string_view text, size_t most);

std::u32string ToCodePoints(std::string_view text);
std::string FromCodePoints(std::u32string_view cps);
size_t CodePointCount(std::string_view text);

// Lower case character by character, so the number of characters stays the same.
std::string ToLower(std::string_view text);

// True when the bytes are valid UTF-8 (a zero byte is a valid character); allAscii, when given,
// tells whether every byte is below 0x80.
bool IsValid(std::string_view text, bool* allAscii = nullptr);
// The text with every byte that does not start a valid sequence replaced by U+FFFD.
std::string MakeValid(std::string_view text);
// Characters in a range of valid UTF-8: the bytes that are not continuation bytes (10xxxxxx),
// counted eight at a time.
inline int64_t CountCodePoints(const char* begin, const char* end) {
    int64_t n = 0;
    const char* p = begin;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        const uint64_t continuation = (word & ~(word << 1) & kHigh) >> 7;  // one per byte
        n += 8 - static_cast<int64_t>((continuation * 0x0101010101010101ull) >> 56);
    }
    for (; p < end; ++p) n += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    return n;
}
// Byte length of the valid UTF-8 sequence that starts with this byte.
inline size_t SequenceLength(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace utf
