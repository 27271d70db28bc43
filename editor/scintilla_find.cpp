// Find with marking over the indicators and the regex match walk of the editor wrapper. A plain
// find walks the document from its start position, folding the case of one character at a time,
// so that it costs what it searches; the occurrences that the all-occurrence marking needs are
// kept while the document and the searched text stay the same.
#include "editor/scintilla_find.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_regex.h"
#include "editor/scintilla_text.h"
#include "foundation/callstack.h"
#include "platform/unicode.h"
#include "toolkit/toolkit.h"

namespace {

// Case folding of one code point, the same for the searched text and the document: each
// character folds to one.
char32_t Fold(char32_t cp) {
    return cp < 0x80 ? static_cast<char32_t>(g_ascii_tolower(static_cast<char>(cp)))
                     : static_cast<char32_t>(g_unichar_tolower(cp));
}

// The ASCII characters that some character beyond ASCII folds to (U+0130 to "i", the Kelvin sign
// to "k"): only a first character among them makes a walk decode what is beyond ASCII.
const std::array<bool, 128>& AsciiFoldTargets() {
    static const std::array<bool, 128> targets = [] {
        std::array<bool, 128> t{};
        for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            const char32_t folded = Fold(cp);
            if (folded < 0x80) t[folded] = true;
        }
        return t;
    }();
    return targets;
}

// One occurrence: its byte range in the searched text.
struct Occurrence {
    size_t byte = 0;
    size_t length = 0;
};

// The folded text to look for and what its first character allows a walk to skip.
class Needle {
  public:
    explicit Needle(const std::string& text) : folded_(utf::ToCodePoints(utf::ToLower(text))) {
        if (folded_.empty()) return;
        const char32_t first = folded_[0];
        for (unsigned b = 0; b < 0x80; ++b) asciiFirst_[b] = Fold(b) == first;
        beyondAscii_ = first >= 0x80 || AsciiFoldTargets()[first];
    }
    bool Empty() const { return folded_.empty(); }
    const std::u32string& Folded() const { return folded_; }

    // The byte length of the occurrence at byte i, or 0 when there is none.
    size_t MatchAt(std::string_view text, size_t i) const {
        size_t at = i;
        for (char32_t want : folded_) {
            if (at >= text.size() || Fold(utf::DecodeNext(text, at)) != want) return 0;
        }
        return at - i;
    }

    // The first occurrence at byte from (a character's first byte) or later.
    std::optional<Occurrence> Next(std::string_view text, size_t from) const {
        const size_t n = text.size();
        for (size_t i = from; i < n;) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (b < 0x80) {
                if (asciiFirst_[b]) {
                    if (const size_t length = MatchAt(text, i)) return Occurrence{i, length};
                }
                ++i;
            } else if (beyondAscii_ && (b & 0xC0) == 0xC0) {
                if (const size_t length = MatchAt(text, i)) return Occurrence{i, length};
                i += static_cast<size_t>(GetUtf8CharacterLength(b));
            } else {
                ++i;
            }
        }
        return std::nullopt;
    }

  private:
    std::u32string folded_;
    std::array<bool, 128> asciiFirst_{};
    bool beyondAscii_ = false;
};

// Characters (code points) in text[from, to), eight bytes at a time: every byte that is not a
// continuation byte starts one.
int64_t CountCharacters(std::string_view text, size_t from, size_t to) {
    int64_t continuation = 0;
    size_t i = from;
    for (; i + 8 <= to; i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        continuation += std::popcount(word & ~(word << 1) & 0x8080808080808080ull);
    }
    for (; i < to; ++i) continuation += (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    return static_cast<int64_t>(to - from) - continuation;
}

// The byte offset of a character position (the text's end for a position beyond it), skipping
// eight bytes at a time while the position lies further on.
size_t ByteOfCharacter(std::string_view text, int64_t charPos) {
    int64_t started = 0;  // characters that start before i
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const int64_t starts = 8 - std::popcount(word & ~(word << 1) & 0x8080808080808080ull);
        if (started + starts > charPos) break;
        started += starts;
    }
    for (; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (started == charPos) return i;
        ++started;
    }
    return text.size();
}

// The text searched: the document in place when it is plain text (then its bytes are the
// editor's byte positions), else the valid copy whose positions count in characters only.
struct SearchedText {
    explicit SearchedText(int64_t gadget)
        : ref(gadget), plain(Scintilla_IsPlainText(gadget)), view(ref.View()) {}
    ScintillaTextRef ref;
    bool plain;
    std::string_view view;
};

// Every occurrence, overlapping ones included, of the last text marked in full, kept while the
// editor, its document and the text stay the same.
struct OccurrenceCache {
    uint64_t editor = 0;
    uint64_t changes = 0;
    std::u32string folded;
    std::vector<Occurrence> all;
};
OccurrenceCache g_occurrences;

const std::vector<Occurrence>& AllOccurrences(int64_t gadget, const SearchedText& text,
                                              const Needle& needle) {
    const uint64_t editor = scintilla_internal::EditorIdentity(gadget);
    const uint64_t changes = Scintilla_GetChangeCounter(gadget);
    OccurrenceCache& c = g_occurrences;
    if (c.editor != editor || c.changes != changes || c.folded != needle.Folded()) {
        c.all.clear();
        for (auto o = needle.Next(text.view, 0); o; o = needle.Next(text.view, o->byte + 1)) {
            c.all.push_back(*o);
        }
        c.editor = editor;
        c.changes = changes;
        c.folded = needle.Folded();
    }
    return c.all;
}

// Marks the occurrences, in document order, with the indicator.
void MarkOccurrences(int64_t gadget, const SearchedText& text,
                     const std::vector<Occurrence>& occurrences, int64_t indicator) {
    int64_t charPos = 0;
    size_t counted = 0;
    for (const Occurrence& o : occurrences) {
        if (text.plain) {
            scintilla_internal::IndicateBytes(gadget, static_cast<int64_t>(o.byte),
                                              static_cast<int64_t>(o.length), indicator);
            continue;
        }
        charPos += CountCharacters(text.view, counted, o.byte);
        counted = o.byte;
        Scintilla_IndicateChars(gadget, charPos,
                                CountCharacters(text.view, o.byte, o.byte + o.length), indicator);
    }
}

// Marks every occurrence with allIndicator without clearing the other indicators there.
template <class Mark>
void MarkAll(int64_t allIndicator, Mark mark) {
    if (allIndicator == tk::kNone) return;
    ScintillaExclusiveIndicators = 0;
    mark();
    ScintillaExclusiveIndicators = 1;
}

// Scrolls so that a hit ending at the byte position shows with up to 20 lines below it and puts
// the caret at its end.
void ScrollToHitEnd(int64_t gadget, int64_t end) {
    _ScintillaSendMessage(gadget, SCI_GOTOLINE,
                          _ScintillaSendMessage(gadget, SCI_LINEFROMPOSITION, end) + 20);
    _ScintillaSendMessage(gadget, SCI_GOTOPOS, end);
}

// Marks the hit alone with indicator, then scrolls to it.
void ShowHit(int64_t gadget, int64_t hit, int64_t length, int64_t indicator) {
    if (indicator != tk::kNone) Scintilla_IndicateChars(gadget, hit, length, indicator);
    ScrollToHitEnd(gadget, Scintilla_ConvertBytePos2CharacterBytePos(gadget, hit + length));
}

}  // namespace

int64_t Scintilla_FindString(int64_t gadget, const std::string& text, int64_t start,
                             int64_t indicator, int64_t allIndicator) {
    CallstackScope s("Scintilla_FindString");
    Scintilla_Unfind(gadget);
    const Needle needle(text);
    if (needle.Empty()) return -1;
    const SearchedText searched(gadget);
    const std::string_view view = searched.view;
    const size_t from = ByteOfCharacter(view, std::max<int64_t>(start, 0));
    std::optional<Occurrence> hit;
    if (allIndicator != tk::kNone) {
        const std::vector<Occurrence>& all = AllOccurrences(gadget, searched, needle);
        MarkAll(allIndicator, [&] { MarkOccurrences(gadget, searched, all, allIndicator); });
        auto at = std::lower_bound(all.begin(), all.end(), from,
                                   [](const Occurrence& o, size_t b) { return o.byte < b; });
        if (at != all.end()) hit = *at;
    } else {
        hit = needle.Next(view, from);
    }
    if (!hit) return -1;
    const int64_t hitChar = std::max<int64_t>(start, 0) + CountCharacters(view, from, hit->byte);
    if (!searched.plain) {
        ShowHit(gadget, hitChar, static_cast<int64_t>(needle.Folded().size()), indicator);
        return hitChar;
    }
    if (indicator != tk::kNone) {
        scintilla_internal::IndicateBytes(gadget, static_cast<int64_t>(hit->byte),
                                          static_cast<int64_t>(hit->length), indicator);
    }
    ScrollToHitEnd(gadget, static_cast<int64_t>(hit->byte + hit->length));
    return hitChar;
}

int64_t Scintilla_IndicateString(int64_t gadget, const std::string& text, int64_t indicator) {
    CallstackScope s("Scintilla_IndicateString");
    const Needle needle(text);
    if (needle.Empty()) return 0;
    const SearchedText searched(gadget);
    MarkOccurrences(gadget, searched, AllOccurrences(gadget, searched, needle), indicator);
    return 0;
}

int64_t Scintilla_FindRegularExpression(int64_t gadget, int regex, int64_t start, int64_t indicator,
                                        int64_t allIndicator, int64_t group) {
    CallstackScope s("Scintilla_FindRegularExpression");
    Scintilla_Unfind(gadget);
    MarkAll(allIndicator, [&] {
        Scintilla_IndicateRegularExpression(gadget, regex, allIndicator, tk::kNone, group);
    });
    const ScintillaCharRange hit = ScintillaFirstMatchRangeFrom(gadget, regex, group, start);
    if (hit.start < 0) return -1;
    ShowHit(gadget, hit.start, hit.length, indicator);
    return hit.start;
}
