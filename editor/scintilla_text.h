// Reading an editor's text and converting character positions (code points) into the editing
// component's byte positions through one process-wide cache of the document's multi-byte
// characters. Setting texts is left to editor/scintilla_markup.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The editor's whole text, valid UTF-8 (bytes that are not valid become U+FFFD). With ascii not
// 0 every byte is one character U+0000..U+00FF. The first zero byte ends the text.
std::string Scintilla_GetText(int64_t gadget, int64_t ascii);
// The editor's document as it lies in the editing component, without a copy, up to its first
// zero byte; it may hold invalid UTF-8. Valid until the document changes.
std::string_view Scintilla_GetTextView(int64_t gadget);
// The editor's text as Scintilla_GetText(gadget, 0) gives it, read in place when the document is
// valid UTF-8 (the usual case) and copied only when it has to be made valid. Passes over a
// sample of many megabytes would otherwise each copy it first. Valid until the document changes.
class ScintillaTextRef {
  public:
    explicit ScintillaTextRef(int64_t gadget);
    std::string_view View() const { return view_; }

  private:
    std::string owned_;
    std::string_view view_;
};
// The document length in bytes.
int64_t Scintilla_GetTextLength(int64_t gadget);
// Length of the UTF-8 sequence a lead byte starts; 1 for continuation and invalid bytes.
int64_t GetUtf8CharacterLength(uint8_t byte);

int64_t _Scintilla_RefreshTextCache(int64_t gadget);
// The byte position of a character position of the editor's text.
int64_t Scintilla_ConvertBytePos2CharacterBytePos(int64_t gadget, int64_t charPos);
// Makes the next conversion read the document again; every text setter calls it.
void Scintilla_ForgetTextCache();

// A character range turned into bytes and clamped to the document.
struct ScintillaByteRange {
    int64_t start = 0;
    int64_t length = 0;
};
ScintillaByteRange Scintilla_ConvertCharacterRange(int64_t gadget, int64_t start, int64_t length);

// Number of code points of a UTF-8 text.
int64_t CountUtf8Characters(std::string_view text);

struct ScintillaTextCacheEntry {
    int64_t charPos;
    int64_t bytePos;
    int64_t extra;
    bool operator==(const ScintillaTextCacheEntry&) const = default;
};

namespace scintilla_testing {
struct TextCacheState {
    int64_t gadget;
    int64_t textLength;
    int64_t count;
    int64_t highestIndex;  // the table's room, grown in steps of 10,000 entries
    uint64_t rebuilds;     // how often the document was read
};
TextCacheState TextCache();
std::vector<ScintillaTextCacheEntry> TextCacheEntries();
}  // namespace scintilla_testing
