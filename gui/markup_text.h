// Canvas markup: one line of text with backslash tags that switch the font ("fon"), the text and
// background colours ("fgc", "bgc"), place an image ("img") or move the drawing position ("tab",
// "rgt", "cnt"); a TAB advances to the next tab stop. The measuring and drawing operations work
// on the output that the caller has started (toolkit/drawing.h); all of them split a line into
// items with the one scanner below, so they cannot disagree on where a tag ends.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// One item of a markup line. Positions count characters (code points) from 1.
struct MarkupItem {
    enum Kind { Character, LiteralBackslash, Tab, Tag } kind = Character;
    size_t begin = 0, end = 0;  // bytes [begin, end) of the line that the item covers
    int64_t lastPosition = 0;   // position of the item's last character
    std::string_view text;      // Character and LiteralBackslash: the character drawn
    std::string_view name;      // Tag: up to three characters
    std::string_view value;     // Tag: the text up to the closing backslash
};

// Where a scan stands in a line.
struct MarkupCursor {
    size_t byte = 0;
    int64_t position = 0;  // characters before `byte`
};

// The item at the cursor, moving the cursor past it; false at the end of the line. A backslash
// followed by a backslash is a literal backslash; any other opens a tag: the three characters
// after it (fewer at the line end) are its name, the value runs to the next backslash, which
// closes the tag; without one the value is empty and the tag takes one further character, never
// reaching past the line end.
bool NextMarkupItem(std::string_view line, MarkupCursor& cursor, MarkupItem& item);
// Every item of the line, in order.
std::vector<MarkupItem> ScanMarkupLine(std::string_view line);
// The characters the line shows, without its tags (a TAB stays a TAB, a doubled backslash is one).
std::string MarkupPlainText(std::string_view line);

// Drawing positions, from the values of "tab", "rgt" and "cnt" tags and from the callers, are
// kept within this many pixels either side of 0: far past any output, and small enough that
// every sum of them and of widths stays exact.
constexpr int64_t MarkupPositionLimit = int64_t{1} << 22;

// Tab stops lie every MarkupTabSize columns.
extern uint8_t MarkupTabSize;
// The formats in effect at the end of the line that DrawMarkupText processed last, as tags.
extern std::string MarkupCarryState;
// Rendered text runs by key (text, font and colours); an entry's image is -1 when the run had
// no size. Entries stay for the life of the program.
extern std::map<std::string, int> TextRunCache;
extern std::recursive_mutex TextRunCacheMutex;
extern int64_t TextRunLastFont;

// Width in pixels of the line drawn from x = 0 in the font (-1: the default font).
int64_t MarkupTextWidth(std::string_view line, int64_t font);
// Height of the line box: the tallest "{" of the fonts the line selects, of its literal
// backslashes and, unless textOnly, of its images.
int64_t MarkupTextHeight(std::string_view line, int64_t font, uint8_t textOnly);
// Where the line must be cut to fit the output's width when it starts at x: with asPosition and
// atWordBreak the position of the last break character that fits (or of the last character that
// fits), at least 1; see the definition for the other forms. Never more than the length + 1.
int64_t MarkupWrapPosition(int64_t x, std::string_view line, int64_t font, uint8_t asPosition,
                           uint8_t atWordBreak);
// Draws the line with its box's top-left corner at x, y, starting in font with the background
// back (-1: none) and the text colour front; greyed draws every colour in its GrayColor form;
// stateOnly draws nothing and only leaves MarkupCarryState. Returns 0.
int64_t DrawMarkupText(int64_t x, int64_t y, std::string_view line, int64_t font, int64_t back,
                       int64_t front, uint8_t greyed, uint8_t stateOnly);
// Draws a run of text in the font, front on back, through TextRunCache. Returns 0.
int64_t DrawTextCached(int64_t x, int64_t y, std::string_view text, int64_t front, int64_t back,
                       int64_t font);
// The grey of greyed drawing: dark colours become light and light ones dark.
int64_t GrayColor(int64_t color);
std::string GetMarkupState();
