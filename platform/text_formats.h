// Text format codes of the layer and the decoders that turn bytes of each format into UTF-8.
// Every decoder stops at the first zero character and yields valid UTF-8: a sequence that is not
// valid in its format becomes U+FFFD.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tk {

enum TextFormat : int {
    FormatNone = 0,
    FormatUtf8 = 2,
    FormatAscii = 24,    // 8-bit text: each byte is the character of that value
    FormatUnicode = 25,  // UTF-16 little-endian
    // Formats known only to the decoders (byte-order marks of files).
    FormatUtf16BigEndian = 100,
    FormatUtf32LittleEndian = 101,
    FormatUtf32BigEndian = 102,
};

std::string DecodeUtf8(std::string_view bytes);
std::string DecodeLatin1(std::string_view bytes);
std::string DecodeUtf16(std::string_view bytes, bool bigEndian);
std::string DecodeUtf32(std::string_view bytes, bool bigEndian);
// Decodes in the given format; any format without a decoder of its own is read as 8-bit text.
std::string DecodeText(std::string_view bytes, int format);

// Appends the UTF-8 form of a code point (U+FFFD for surrogates and values beyond U+10FFFF).
void AppendUtf8(std::string& out, uint32_t codePoint);
// UTF-16 little-endian bytes of a UTF-8 text up to its first zero byte (invalid input first
// becomes U+FFFD).
std::string EncodeUtf16LittleEndian(std::string_view utf8);

// The hexified text's UTF-16 form: this prefix, then two upper-case hex digits for each byte of
// the text's UTF-16LE encoding (the low byte of each unit first).
constexpr std::string_view kHexifiedUtf16Prefix = "0000";
std::string HexifiedUtf16(std::string_view utf8);
// Appends the digits of the UTF-16LE encoding of a UTF-8 text, read from its bytes without a
// UTF-16 copy: a byte that does not start a valid sequence is U+FFFD, as utf::DecodeNext reads it.
// At most four digits per byte of the text.
void AppendUtf16LittleEndianHex(std::string& out, std::string_view utf8);
// A length of at most `most` bytes (4 when most is less; the whole text when it is shorter) after
// which the text can be cut with no character cut in two: its pieces, encoded one after the
// other, give the digits of the whole. At least one byte of a text that is not empty.
size_t Utf8PieceLength(std::string_view utf8, size_t most);

}  // namespace tk
