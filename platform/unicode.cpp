// UTF-8, UTF-16, 8-bit and code-point conversions, and UTF-8 validation.
#include "platform/unicode.h"

#include <glib.h>

#include <cstring>

namespace utf {

// The lead byte sets the sequence length and its payload bits, and each continuation byte then
// adds six bits. On every failure i moves by only one byte, so a damaged sequence gives one U+FFFD
// per byte and decoding resumes at the next byte.
char32_t DecodeNext(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t len;
    char32_t cp;
    char32_t min;
    // The leads C0 and C1 could only start overlong two-byte forms, and F5 and above could only
    // start values beyond U+10FFFF, so those bytes fail at once.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // Covers a sequence cut short by the end of the text.
    if (i + len > text.size()) {
        ++i;
        return kReplacement;
    }
    for (size_t k = 1; k < len; ++k) {
        const unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not valid UTF-8.
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        // For example, E0 80 80 decodes to 0, which is below min 0x800, and ED A0 80 decodes to
        // the surrogate D800.
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Out-of-range values and surrogates are written as U+FFFD, so the output is always valid
    // UTF-8.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = DecodeNext(text, i);
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

size_t Utf16Length(std::string_view text) {
    size_t n = 0;
    // A character beyond U+FFFF counts as two units, matching ToUtf16.
    for (size_t i = 0; i < text.size();) n += DecodeNext(text, i) >= 0x10000 ? 2 : 1;
    return n;
}

std::string FromUtf16(const char16_t* units, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const char16_t u = units[k];
        // A high surrogate pairs only with a low surrogate directly after it; any other unit is
        // written by itself.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < count && units[k + 1] >= 0xDC00 &&
            units[k + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (units[k + 1] - 0xDC00));
            ++k;
        } else {
            AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
        }
    }
    return out;
}

std::string ToEightBit(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = DecodeNext(text, i);
        // Characters above U+00FF are dropped, including the U+FFFD that stands for an invalid
        // byte.
        if (cp <= 0xFF) out += static_cast<char>(cp);
    }
    return out;
}

std::string FromEightBit(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes) AppendUtf8(out, static_cast<unsigned char>(b));
    return out;
}

std::u32string ToCodePoints(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) out += DecodeNext(text, i);
    return out;
}

std::string FromCodePoints(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t cp : cps) AppendUtf8(out, cp);
    return out;
}

std::string ShortenedForDisplay(std::string_view text, size_t most) {
    // A text of at most most bytes has at most most characters, so it needs no decoding. For
    // example, "ééé" (6 bytes) with most 2 decodes two characters, end becomes 4, and the result
    // is "éé…".
    if (text.size() <= most) return std::string(text);
    size_t end = 0;
    for (size_t n = 0; n < most && end < text.size(); ++n) DecodeNext(text, end);
    // The text has exactly most characters, so it is returned whole, without the mark.
    if (end >= text.size()) return std::string(text);
    std::string out(text.substr(0, end));
    out += "\xE2\x80\xA6";  // …
    return out;
}

size_t CodePointCount(std::string_view text) {
    size_t n = 0;
    // Each invalid byte counts as one character, because DecodeNext moves past it by one.
    for (size_t i = 0; i < text.size(); ++n) DecodeNext(text, i);
    return n;
}

std::string ToLower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = DecodeNext(text, i);
        // ASCII goes through GLib's locale-independent ASCII mapping and everything else through
        // its single-character Unicode mapping, so each code point gives exactly one.
        AppendUtf8(out, cp < 0x80 ? static_cast<char32_t>(g_ascii_tolower(static_cast<char>(cp)))
                                  : static_cast<char32_t>(g_unichar_tolower(cp)));
    }
    return out;
}

bool IsValid(std::string_view text, bool* allAscii) {
    const size_t n = text.size();
    size_t i = 0;
    bool ascii = true;
    while (i < n) {
        // Plain ASCII is checked eight bytes at a time.
        if (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            // No high bit is set, so all eight bytes are ASCII.
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        ascii = false;
        const size_t at = i;
        // U+FFFD with a move of one byte marks an invalid byte. An encoded U+FFFD (EF BF BD) moves
        // i by three and is valid.
        if (DecodeNext(text, i) == kReplacement && i == at + 1) return false;
    }
    // allAscii is written only when the text turns out valid.
    if (allAscii) *allAscii = ascii;
    return true;
}

std::string MakeValid(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const char32_t cp = DecodeNext(text, i);
        // Uses the same test as IsValid. Valid sequences, an encoded U+FFFD among them, are copied
        // byte for byte.
        if (cp == kReplacement && i == at + 1) {
            AppendUtf8(out, kReplacement);
        } else {
            out.append(text.substr(at, i - at));
        }
    }
    return out;
}

}  // namespace utf
