// Editor text reading and the text-position cache: one table of the multi-byte characters of
// the last editor converted, searched by bisection. The table is read again when the editor,
// its length or its change counter differs, or when 50 ms passed since the last conversion.
#include "editor/scintilla_text.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "foundation/callstack.h"
#include "platform/unicode.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int64_t kCacheGrowth = 10000;
constexpr int64_t kCacheWindowMs = 50;

struct TextCache {
    int64_t gadget = 0;
    int64_t lastCall = 0;
    int64_t textLength = 0;
    uint64_t changes = 0;  // the editor's change counter when the table was built
    bool valid = false;    // false until built and after a text was replaced
    std::vector<ScintillaTextCacheEntry> entries;  // document order: charPos and bytePos rise
    int64_t highestIndex = 0;
    uint64_t rebuilds = 0;
};

TextCache g_cache;

// The raw document bytes up to the first zero byte.
std::string ReadDocument(int64_t gadget) { return std::string(Scintilla_GetTextView(gadget)); }

void RebuildTable(int64_t gadget) {
    g_cache.gadget = gadget;
    const std::string_view doc = Scintilla_GetTextView(gadget);
    g_cache.textLength = Scintilla_GetTextLength(gadget);
    g_cache.changes = Scintilla_GetChangeCounter(gadget);
    g_cache.entries.clear();
    g_cache.highestIndex = kCacheGrowth;
    int64_t n = static_cast<int64_t>(doc.size());
    int64_t extraSum = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(doc.data());
    for (int64_t i = 0; i < n;) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        // A sequence that is not one valid character counts one character per byte, as the
        // text read from the editor (each such byte one U+FFFD) and the editor itself count it.
        const gunichar c = g_utf8_get_char_validated(reinterpret_cast<const gchar*>(bytes + i),
                                                     static_cast<gssize>(n - i));
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            ++i;
            continue;
        }
        const int64_t l = GetUtf8CharacterLength(bytes[i]);
        if (static_cast<int64_t>(g_cache.entries.size()) + 1 > g_cache.highestIndex) {
            g_cache.highestIndex += kCacheGrowth;
        }
        g_cache.entries.push_back({i - extraSum, i, l - 1});
        extraSum += l - 1;
        i += l;
    }
    g_cache.valid = true;
    ++g_cache.rebuilds;
}

}  // namespace

std::string Scintilla_GetText(int64_t gadget, int64_t ascii) {
    CallstackScope s("Scintilla_GetText");
    std::string doc = ReadDocument(gadget);
    if (static_cast<uint8_t>(ascii) != 0) {
        std::string text;
        text.reserve(doc.size());
        for (unsigned char c : doc) {
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else {
                text += static_cast<char>(0xC0 | (c >> 6));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return text;
    }
    if (Scintilla_IsPlainText(gadget) ||
        g_utf8_validate(doc.data(), static_cast<gssize>(doc.size()), nullptr)) {
        return doc;
    }
    gchar* valid = g_utf8_make_valid(doc.data(), static_cast<gssize>(doc.size()));
    std::string text(valid);
    g_free(valid);
    return text;
}

std::string_view Scintilla_GetTextView(int64_t gadget) {
    CallstackScope s("Scintilla_GetTextView");
    const int64_t n = Scintilla_GetTextLength(gadget);
    const auto* text =
        reinterpret_cast<const char*>(_ScintillaSendMessage(gadget, SCI_GETCHARACTERPOINTER));
    if (!text || n <= 0) return {};
    if (Scintilla_IsPlainText(gadget)) return {text, static_cast<size_t>(n)};
    const void* zero = std::memchr(text, 0, static_cast<size_t>(n));
    return {text, zero ? static_cast<size_t>(static_cast<const char*>(zero) - text)
                       : static_cast<size_t>(n)};
}

ScintillaTextRef::ScintillaTextRef(int64_t gadget) : view_(Scintilla_GetTextView(gadget)) {
    if (!Scintilla_IsPlainText(gadget) && !utf::IsValid(view_)) {
        owned_ = Scintilla_GetText(gadget, 0);
        view_ = owned_;
    }
}

int64_t Scintilla_GetTextLength(int64_t gadget) {
    CallstackScope s("Scintilla_GetTextLength");
    return _ScintillaSendMessage(gadget, SCI_GETLENGTH);
}

int64_t GetUtf8CharacterLength(uint8_t byte) {
    if (byte < 0x80) return 1;
    if ((byte & 0xE0) == 0xC0) return 2;
    if ((byte & 0xF0) == 0xE0) return 3;
    if ((byte & 0xF8) == 0xF0) return 4;
    return 1;
}

int64_t CountUtf8Characters(std::string_view text) {
    int64_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

int64_t _Scintilla_RefreshTextCache(int64_t gadget) {
    CallstackScope s("_Scintilla_RefreshTextCache");
    bool keep = g_cache.valid && gadget == g_cache.gadget &&
                tk::ElapsedMilliseconds() - g_cache.lastCall < kCacheWindowMs &&
                Scintilla_GetTextLength(gadget) == g_cache.textLength &&
                Scintilla_GetChangeCounter(gadget) == g_cache.changes;
    if (!keep) RebuildTable(gadget);
    g_cache.lastCall = tk::ElapsedMilliseconds();
    return 0;
}

int64_t Scintilla_ConvertBytePos2CharacterBytePos(int64_t gadget, int64_t charPos) {
    CallstackScope s("Scintilla_ConvertBytePos2CharacterBytePos");
    _Scintilla_RefreshTextCache(gadget);
    // The last entry before charPos carries, through bytePos - charPos, the extra bytes of all
    // entries before it.
    const auto& entries = g_cache.entries;
    auto after = std::lower_bound(
        entries.begin(), entries.end(), charPos,
        [](const ScintillaTextCacheEntry& e, int64_t pos) { return e.charPos < pos; });
    if (after == entries.begin()) return charPos;
    const ScintillaTextCacheEntry& last = *(after - 1);
    return charPos + (last.bytePos - last.charPos) + last.extra;
}

void Scintilla_ForgetTextCache() {
    CallstackScope s("Scintilla_ForgetTextCache");
    g_cache.valid = false;
}

ScintillaByteRange Scintilla_ConvertCharacterRange(int64_t gadget, int64_t start, int64_t length) {
    CallstackScope s("Scintilla_ConvertCharacterRange");
    int64_t from = Scintilla_ConvertBytePos2CharacterBytePos(gadget, start);
    int64_t to = Scintilla_ConvertBytePos2CharacterBytePos(gadget, start + length);
    // The conversion has just checked the cached length against the document.
    int64_t end = g_cache.textLength;
    from = std::clamp<int64_t>(from, 0, end);
    to = std::clamp<int64_t>(to, from, end);
    return {from, to - from};
}

namespace scintilla_testing {

TextCacheState TextCache() {
    return {g_cache.gadget, g_cache.textLength, static_cast<int64_t>(g_cache.entries.size()),
            g_cache.highestIndex, g_cache.rebuilds};
}

std::vector<ScintillaTextCacheEntry> TextCacheEntries() { return g_cache.entries; }

}  // namespace scintilla_testing
