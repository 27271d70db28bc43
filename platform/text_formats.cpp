// Decoders of the layer's text formats into valid UTF-8.
#include "platform/text_formats.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/unicode.h"

namespace tk {

namespace {

// Written in place of a partial code unit left at the end of a UTF-16 or UTF-32 input.
constexpr uint32_t kReplacement = 0xFFFD;

// Returns the bytes before the first zero byte, or all of them when there is none. The UTF-8 and
// 8-bit decoders read only this prefix.
std::string_view UpToZeroByte(std::string_view bytes) {
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    if (!zero) return bytes;
    return bytes.substr(0, static_cast<size_t>(static_cast<const char*>(zero) - bytes.data()));
}

// Builds a code unit from width bytes starting at bytes[at]; every caller first checks that at +
// width stays within the input. For the bytes 0x12 0x34 it gives 0x1234 big-endian and 0x3412
// little-endian.
uint32_t Unit(std::string_view bytes, size_t at, size_t width, bool bigEndian) {
    uint32_t value = 0;
    for (size_t k = 0; k < width; ++k) {
        uint32_t b = static_cast<unsigned char>(bytes[at + k]);
        value |= bigEndian ? b << (8 * (width - 1 - k)) : b << (8 * k);
    }
    return value;
}

}  // namespace

void AppendUtf8(std::string& out, uint32_t cp) { utf::AppendUtf8(out, static_cast<char32_t>(cp)); }

std::string DecodeUtf8(std::string_view bytes) {
    std::string_view text = UpToZeroByte(bytes);
    // Valid input is copied unchanged. Only invalid input goes through GLib's repair, which puts
    // U+FFFD in place of the bad bytes. The text has no zero byte, so reading the result up to its
    // terminator takes all of it.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return std::string(text);
    }
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

std::string DecodeLatin1(std::string_view bytes) {
    std::string_view text = UpToZeroByte(bytes);
    std::string out;
    // Each byte at or above 0x80 takes two bytes in UTF-8, so the reserve adds a quarter to the
    // input size.
    out.reserve(text.size() + text.size() / 4);
    for (unsigned char c : text) AppendUtf8(out, c);
    return out;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    for (; i + 2 <= bytes.size(); i += 2) {
        uint32_t u = Unit(bytes, i, 2, bigEndian);
        // A zero unit ends the text, as it does in the other decoders.
        if (u == 0) return out;
        // A high surrogate combines only with a low surrogate right after it. For example, D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 4 <= bytes.size()) {
            uint32_t low = Unit(bytes, i + 2, 2, bigEndian);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                // Moves past the low surrogate as well; the loop adds the usual step of two.
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD
    }
    if (i < bytes.size()) AppendUtf8(out, kReplacement);  // half a unit at the end
    return out;
}

std::string DecodeUtf32(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
        uint32_t u = Unit(bytes, i, 4, bigEndian);
        if (u == 0) return out;
        // Surrogates and values above U+10FFFF come out as U+FFFD from AppendUtf8.
        AppendUtf8(out, u);
    }
    if (i < bytes.size()) AppendUtf8(out, kReplacement);
    return out;
}

std::string DecodeText(std::string_view bytes, int format) {
    switch (format) {
        case FormatUtf8:
            return DecodeUtf8(bytes);
        case FormatUnicode:
            return DecodeUtf16(bytes, false);
        case FormatUtf16BigEndian:
            return DecodeUtf16(bytes, true);
        case FormatUtf32LittleEndian:
            return DecodeUtf32(bytes, false);
        case FormatUtf32BigEndian:
            return DecodeUtf32(bytes, true);
        // FormatAscii, FormatNone and any unknown code all decode as 8-bit text.
        default:
            return DecodeLatin1(bytes);
    }
}

std::string EncodeUtf16LittleEndian(std::string_view utf8) {
    // After the repair the loop below sees only valid sequences, and the text already ends at its
    // first zero byte.
    std::string valid = DecodeUtf8(utf8);
    std::string out;
    out.reserve(valid.size() * 2);
    const char* p = valid.c_str();
    const char* end = p + valid.size();
    auto put = [&out](uint32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    while (p < end) {
        gunichar c = g_utf8_get_char(p);
        p = g_utf8_next_char(p);
        // A character beyond U+FFFF becomes a surrogate pair. For U+1F600, c becomes 0xF600, which
        // gives the units D83D and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Writes the four digits of one UTF-16LE unit, low byte first. 0x41 becomes "4100" and 0x00E9
// becomes "E900".
char* PutUnitDigits(char* p, uint32_t unit) {
    p[0] = kHexDigits[(unit >> 4) & 0x0F];
    p[1] = kHexDigits[unit & 0x0F];
    p[2] = kHexDigits[(unit >> 12) & 0x0F];
    p[3] = kHexDigits[(unit >> 8) & 0x0F];
    return p + 4;
}

}  // namespace

std::string HexifiedUtf16(std::string_view utf8) {
    std::string out(kHexifiedUtf16Prefix);
    AppendUtf16LittleEndianHex(out, utf8);
    return out;
}

void AppendUtf16LittleEndianHex(std::string& out, std::string_view utf8) {
    // An ASCII character is the digits of its byte and "00": four bytes from a table.
    static const auto kAscii = [] {
        std::array<std::array<char, 4>, 128> table{};
        for (uint32_t c = 0; c < 128; ++c) PutUnitDigits(table[c].data(), c);
        return table;
    }();
    const size_t start = out.size();
    // Four digits per input byte is enough for every case: a four-byte sequence gives two units
    // (eight digits), a three- or two-byte sequence gives one unit, and an invalid byte gives one
    // unit. The unused room is trimmed at the end.
    out.resize(start + 4 * utf8.size());
    char* p = out.data() + start;
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            std::memcpy(p, kAscii[c].data(), 4);
            p += 4;
            ++i;
            continue;
        }
        // An invalid byte comes back as U+FFFD and uses one byte, so the room reserved above still
        // holds.
        const char32_t cp = utf::DecodeNext(utf8, i);
        if (cp >= 0x10000) {
            p = PutUnitDigits(p, 0xD800 + ((cp - 0x10000) >> 10));
            p = PutUnitDigits(p, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            p = PutUnitDigits(p, cp);
        }
    }
    // Shrinks the output to the digits actually written.
    out.resize(static_cast<size_t>(p - out.data()));
}

size_t Utf8PieceLength(std::string_view utf8, size_t most) {
    const size_t cut = std::max<size_t>(most, 4);
    if (utf8.size() <= cut) return utf8.size();
    // A cut before a byte that is no continuation byte splits no sequence; nor does one before
    // four continuation bytes in a row, since no lead byte is near enough to reach past it.
    for (size_t back = 0; back < 4; ++back) {
        // For example, with most 4 and the bytes "ab" E2 80 A6 and more after them, cut is 4.
        // Bytes 4 and 3 are continuation bytes and byte 2 is a lead byte, so the length is 2.
        if (!IsContinuation(utf8[cut - back])) return cut - back;
    }
    return cut;
}

}  // namespace tk
