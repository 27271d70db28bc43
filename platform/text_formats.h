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

}  // namespace tk
