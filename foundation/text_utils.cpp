// Hex encoding and decoding of texts and blocks, pattern translation and control-character
// escaping.
#include "foundation/text_utils.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "foundation/callstack.h"
#include "foundation/memory.h"
#include "platform/text_formats.h"
#include "platform/unicode.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

void AppendHexBytes(std::string& out, const unsigned char* bytes, size_t count) {
    const size_t start = out.size();
    out.resize(start + count * 2);
    char* p = out.data() + start;
    for (size_t k = 0; k < count; ++k) {
        *p++ = kDigits[bytes[k] >> 4];
        *p++ = kDigits[bytes[k] & 0x0F];
    }
}

// The digit rule: nothing is rejected; letters from "A" on count from 10, everything else from
// "0", and the pair is truncated to a byte.
int DigitValue(char16_t code) {
    const int c = code & 0xFF;
    return c >= 65 ? c - 55 : c - 48;
}

unsigned char PairValue(char16_t high, char16_t low) {
    return static_cast<unsigned char>(DigitValue(high) * 16 + DigitValue(low));
}

// Decodes the digit pairs of units into bytes; an odd last digit is ignored.
void DecodePairs(const char16_t* units, size_t n, unsigned char* out) {
    for (size_t i = 0; i + 2 <= n; i += 2) out[i / 2] = PairValue(units[i], units[i + 1]);
}

bool HasUtf16Prefix(std::string_view hex) { return hex.starts_with(tk::kHexifiedUtf16Prefix); }

}  // namespace

std::string HexifyData(const void* block, int64_t length) {
    CallstackScope s("HexifyData");
    std::string out;
    if (!block) return out;
    if (length < 0) length = MemorySize(block);
    AppendHexBytes(out, static_cast<const unsigned char*>(block), static_cast<size_t>(length));
    return out;
}

std::string HexifyString(std::string_view text, bool utf16) {
    CallstackScope s("HexifyString");
    // The digits come straight from the UTF-8 bytes, without a UTF-16 copy of the text.
    if (utf16) return tk::HexifiedUtf16(text);
    const std::u16string units = utf::ToUtf16(text);
    std::string out;
    // The 8-bit form keeps the units up to U+00FF and pads with a zero byte for each one left out.
    std::string bytes(units.size(), '\0');
    size_t k = 0;
    for (char16_t u : units) {
        if (u <= 0xFF) bytes[k++] = static_cast<char>(u);
    }
    AppendHexBytes(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return out;
}

void* UnHexifyData(std::string_view hex) {
    CallstackScope s("UnHexifyData");
    const std::u16string units = utf::ToUtf16(hex);
    if (units.size() < 2) return nullptr;
    auto* block = static_cast<unsigned char*>(AllocateMemoryWithCheck(int64_t(units.size() / 2)));
    DecodePairs(units.data(), units.size(), block);
    return block;
}

namespace {

// The UTF-16 form when its digits are ASCII, as they are in every file the workbench writes:
// each digit is its own unit, so the units are decoded from the digits in place, and the text
// goes to UTF-8 without the digits widened to UTF-16 first (a session holds many megabytes).
std::string UnHexifyAsciiUtf16(std::string_view digits) {
    const size_t count = digits.size() / 4;
    // The digit rule as a table (values modulo 256, as the pair is truncated to a byte anyway).
    static const auto kValue = [] {
        std::array<uint8_t, 128> table{};
        for (int c = 0; c < 128; ++c) table[c] = static_cast<uint8_t>(DigitValue(char16_t(c)));
        return table;
    }();
    auto pair = [](const char* p) {
        return static_cast<unsigned>(static_cast<uint8_t>(kValue[p[0]] * 16 + kValue[p[1]]));
    };
    auto unitAt = [&](size_t k) {
        const char* p = digits.data() + 4 * k;
        return static_cast<char16_t>(pair(p) | pair(p + 2) << 8);
    };
    // The run of ASCII that a sample mostly is goes straight into place.
    std::string out(count, '\0');
    size_t k = 0;
    for (; k < count; ++k) {
        const char16_t u = unitAt(k);
        if (u == 0 || u >= 0x80) break;
        out[k] = static_cast<char>(u);
    }
    out.resize(k);
    // The rest, up to a zero unit, as UTF-16 (a lone surrogate becomes U+FFFD there).
    std::u16string rest;
    for (; k < count; ++k) {
        const char16_t u = unitAt(k);
        if (u == 0) break;
        rest += u;
    }
    out += utf::FromUtf16(rest.data(), rest.size());
    return out;
}

}  // namespace

std::string UnHexifyString(std::string_view hex) {
    CallstackScope s("UnHexifyString");
    bool ascii = false;
    if (HasUtf16Prefix(hex) && utf::IsValid(hex, &ascii) && ascii) {
        return UnHexifyAsciiUtf16(hex.substr(4));
    }
    if (HasUtf16Prefix(hex)) {
        const std::u16string units = utf::ToUtf16(hex.substr(4));
        if (units.size() < 2) return {};
        std::string bytes(units.size() / 2, '\0');
        DecodePairs(units.data(), units.size(), reinterpret_cast<unsigned char*>(bytes.data()));
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        const size_t zero = text.find(u'\0');
        return utf::FromUtf16(text.data(), zero == std::u16string::npos ? text.size() : zero);
    }
    if (utf::Utf16Length(hex) < 2) return {};
    const std::string eightBit = utf::ToEightBit(hex);
    std::string bytes(eightBit.size() / 2, '\0');
    for (size_t i = 0; i + 2 <= eightBit.size(); i += 2) {
        bytes[i / 2] = static_cast<char>(PairValue(static_cast<unsigned char>(eightBit[i]),
                                                   static_cast<unsigned char>(eightBit[i + 1])));
    }
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    return utf::FromEightBit(bytes);
}

std::string TranslateString(std::string_view value, std::string_view source,
                            std::string_view target, bool runs) {
    CallstackScope s("TranslateString");
    const std::u32string val = utf::ToCodePoints(value);
    const std::u32string src = utf::ToCodePoints(source);
    std::u32string out = utf::ToCodePoints(target);
    for (size_t i = 0; i < out.size();) {
        const char32_t c = out[i];
        size_t run = 1;
        if (runs) {
            while (i + run < out.size() && out[i + run] == c) ++run;
        }
        const size_t p = c == U' ' ? std::u32string::npos : src.find(c);
        if (p != std::u32string::npos && p < val.size()) {
            // The value's characters from the source place on; a short part repeats over the run.
            const std::u32string part = val.substr(p, run);
            for (size_t k = 0; k < run; ++k) out[i + k] = part[k % part.size()];
        }
        i += run;
    }
    return utf::FromCodePoints(out);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    CallstackScope s("StartsWith");
    return text.substr(0, prefix.size()) == prefix;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos || from.empty()) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string EscapeControlChars(std::string_view text) {
    std::string out = ReplaceAll(text, "\n", "{LF}");
    out = ReplaceAll(out, "\r", "{CR}");
    return ReplaceAll(out, "\t", "{TAB}");
}

std::string UnescapeControlChars(std::string_view text) {
    std::string out = ReplaceAll(text, "{LF}", "\n");
    out = ReplaceAll(out, "{CR}", "\r");
    return ReplaceAll(out, "{TAB}", "\t");
}

std::vector<std::string_view> SplitText(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t from = 0;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}
