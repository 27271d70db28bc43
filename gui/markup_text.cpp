// Measuring and drawing canvas markup. A tag that names no loaded font or image is ignored: the
// font stays as it was, and the image adds no size and draws nothing.
#include "gui/markup_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/unicode.h"
#include "toolkit/drawing.h"
#include "toolkit/fonts.h"
#include "toolkit/images.h"

// Read when a TabStops is made and again each time its countdown restarts, so a change takes
// effect from the next tab stop of a running scan.
uint8_t MarkupTabSize = 7;
// Overwritten at the end of every DrawMarkupText call, stateOnly calls included; GetMarkupState
// hands out a copy of it.
std::string MarkupCarryState;
// Made before main and kept to the end (start-up step 2).
std::map<std::string, int> TextRunCache;
// Held by DrawTextCached only around the lookup and the insertion in TextRunCache.
std::recursive_mutex TextRunCacheMutex;
// The font that DrawTextCached selected last; it calls SelectFont only when a run's font differs
// from this one.
int64_t TextRunLastFont = 0;

namespace {

// The three UTF-8 bytes of U+FFFD, used as the text of an item whose bytes decoded to U+FFFD
// without being that character, so the drawn text is valid UTF-8.
constexpr char kReplacementText[] = "\xEF\xBF\xBD";

// Moves i past one character and returns it; bytes that are no valid UTF-8 are U+FFFD.
char32_t Next(std::string_view line, size_t& i) { return utf::DecodeNext(line, i); }

}  // namespace

bool NextMarkupItem(std::string_view line, MarkupCursor& cursor, MarkupItem& item) {
    if (cursor.byte >= line.size()) return false;
    const size_t start = cursor.byte;
    size_t i = start;
    const char32_t c = Next(line, i);
    // cursor.position counts the characters already passed and positions start at 1, so this is
    // the item's first character; each further character taken adds one, leaving the item's last
    // position.
    int64_t position = cursor.position + 1;
    // Cleared so that the name, value and text of the previous item do not carry over into this
    // one.
    item = MarkupItem{};
    item.begin = start;
    if (c != U'\\') {
        item.kind = c == U'\t' ? MarkupItem::Tab : MarkupItem::Character;
        // A real U+FFFD in the line keeps its own bytes; a stray byte such as 0xFF also decodes to
        // U+FFFD and is then given kReplacementText instead.
        const bool replaced = c == utf::kReplacement && line.substr(start, i - start) != "\uFFFD";
        item.text =
            replaced ? std::string_view(kReplacementText, 3) : line.substr(start, i - start);
    } else if (size_t j = i; i < line.size() && Next(line, j) == U'\\') {
        // j was only a lookahead: the character after the backslash is consumed only when it is a
        // second backslash. For "\\" at positions 3 and 4 the item spans both bytes, its text is
        // one backslash and lastPosition is 4.
        item.kind = MarkupItem::LiteralBackslash;
        item.text = line.substr(start, 1);
        i = j;
        ++position;
    } else {
        item.kind = MarkupItem::Tag;
        const size_t nameBegin = i;
        int count = 0;
        // count keeps how many name characters were present, so a tag cut off by the line end gets
        // a shorter name.
        for (; count < 3 && i < line.size(); ++count) Next(line, i);
        item.name = line.substr(nameBegin, i - nameBegin);
        // Worked: "\fon2\" at the line start gives 1 for the backslash, 4 after the name, 5 after
        // the value "2" and 6 after the closing backslash.
        position += count;
        // Only a full three-character name goes on to a value; a shorter one has already reached
        // the line end.
        if (count == 3) {
            const size_t close = line.find('\\', i);
            if (close != std::string_view::npos) {
                item.value = line.substr(i, close - i);
                // The value is walked character by character rather than by bytes, so that
                // positions stay counts of code points.
                while (i < close) {
                    Next(line, i);
                    ++position;
                }
                i = close + 1;
                ++position;
            } else if (i < line.size()) {
                // No closing backslash: the tag takes one further character.
                Next(line, i);
                ++position;
            }
        }
    }
    item.end = i;
    item.lastPosition = position;
    // The next call resumes at byte i, with every character up to it counted.
    cursor = MarkupCursor{i, position};
    return true;
}

std::vector<MarkupItem> ScanMarkupLine(std::string_view line) {
    std::vector<MarkupItem> items;
    MarkupCursor cursor;
    // Each item's views point into line, so the items are only valid while the caller's text is.
    for (MarkupItem item; NextMarkupItem(line, cursor, item);) items.push_back(item);
    return items;
}

std::string MarkupPlainText(std::string_view line) {
    std::string text;
    // Tags add nothing here because NextMarkupItem leaves the text of a Tag empty.
    for (const MarkupItem& item : ScanMarkupLine(line)) text += item.text;
    return text;
}

namespace {

// The comparison is exact, so the name must match the case of the three characters as well.
bool IsTag(const MarkupItem& item, std::string_view name) {
    return item.kind == MarkupItem::Tag && item.name == name;
}

bool IsPositionTag(const MarkupItem& item) {
    return IsTag(item, "tab") || IsTag(item, "rgt") || IsTag(item, "cnt");
}

int ToInt(int64_t value) {
    // Saturates to the int range of the toolkit calls, so 5000000000 becomes INT32_MAX instead of
    // wrapping.
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
}

int64_t Position(int64_t value) {
    // A limit of 1 << 22 is 4194304 pixels either side of 0.
    return std::clamp(value, -MarkupPositionLimit, MarkupPositionLimit);
}

// The position a "tab", "rgt" or "cnt" tag names.
int64_t PositionOfTag(const MarkupItem& item) { return Position(tk::ParseNumber(item.value)); }

void SelectFont(int64_t font) { tk::DrawingFont(ToInt(font)); }

// The font a "fon" tag leaves: its value's font when that is loaded (or -1, the default font),
// the caller's for an empty value, else the current one.
int64_t FontOfTag(const MarkupItem& item, int64_t callerFont, int64_t current) {
    // An empty value, as in "\fon\", returns to the font the caller started with.
    if (item.value.empty()) return callerFont;
    const int64_t font = tk::ParseNumber(item.value);
    // "\fon99\" with no font 99 loaded, or with a number outside the int range, leaves the current
    // font in place.
    return font == -1 || (font == ToInt(font) && tk::IsFont(static_cast<int>(font))) ? font
                                                                                     : current;
}

// The image an "img" tag names, or -1 when no such image is loaded.
int ImageOfTag(const MarkupItem& item) {
    const int64_t image = tk::ParseNumber(item.value);
    // Negative numbers, numbers outside the int range and images that are not loaded all give -1;
    // callers test for image >= 0.
    return image == ToInt(image) && image >= 0 && tk::IsImage(static_cast<int>(image))
               ? static_cast<int>(image)
               : -1;
}

// The tab-stop countdown: columns left to the next stop.
struct TabStops {
    // Worked with a tab size of 7: after 3 characters left is 4, so a TAB adds 4 space widths and
    // the countdown restarts at 7.
    int left = MarkupTabSize;
    void Column() {
        // After a full 7 characters the countdown is back at 7, so a TAB there advances a whole
        // stop; with a tab size of 0 a TAB advances nothing.
        if (--left <= 0) left = MarkupTabSize;
    }
    int64_t Advance(int64_t space) {
        // A TAB moves by space widths of the current font, so a font change before it changes its
        // width.
        const int64_t advance = space * left;
        left = MarkupTabSize;
        return advance;
    }
};

// The running x of the measuring operations: every item as MarkupTextWidth counts it.
struct Measure {
    // callerFont is kept for the empty "fon" tag; space is the width of " " in the current font
    // and is refreshed on every font change.
    int64_t callerFont, font, space;
    TabStops tabs;

    // Selects the starting font in the toolkit as a side effect, since every TextWidth call
    // measures in the selected font.
    explicit Measure(int64_t startFont) : callerFont(startFont), font(startFont) {
        SelectFont(font);
        space = tk::TextWidth(" ");
    }
    void Character(int64_t width, int64_t& x) {
        x += width;
        tabs.Column();
    }
    // The "fgc" and "bgc" tags, and tags with unknown names, leave x and the font unchanged.
    void Apply(const MarkupItem& item, int64_t& x) {
        switch (item.kind) {
            case MarkupItem::Character:
            case MarkupItem::LiteralBackslash:
                Character(tk::TextWidth(item.text), x);
                break;
            case MarkupItem::Tab:
                x += tabs.Advance(space);
                break;
            case MarkupItem::Tag:
                if (IsTag(item, "fon")) {
                    font = FontOfTag(item, callerFont, font);
                    SelectFont(font);
                    space = tk::TextWidth(" ");
                } else if (IsTag(item, "img")) {
                    if (int image = ImageOfTag(item); image >= 0) x += tk::ImageWidth(image);
                } else if (IsPositionTag(item)) {
                    // Sets x outright rather than adding to it, so "rgt" and "cnt" are measured
                    // here like "tab" and may move x back.
                    x = PositionOfTag(item);
                }
                break;
        }
    }
};

bool IsBreakCharacter(std::string_view text) {
    static constexpr std::string_view kBreaks = R"( .,;:-+!?<>|)]}\/)"
                                                "\t\n";
    // Only a single-byte item can be a break, so no multi-byte character is a break point.
    return text.size() == 1 && kBreaks.find(text[0]) != std::string_view::npos;
}

std::string Hex8(int64_t value) {
    char buffer[16];
    // The low 32 bits as eight hex digits: 255 gives "000000FF" and -1 gives "FFFFFFFF".
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(value & 0xFFFFFFFF));
    return buffer;
}

// Keeps the low 24 bits, the RGB part passed to the toolkit.
uint32_t Colour(int64_t value) { return static_cast<uint32_t>(value & 0xFFFFFF); }

}  // namespace

int64_t MarkupTextWidth(std::string_view line, int64_t font) {
    Measure measure(font);
    int64_t width = 0;
    MarkupCursor cursor;
    for (MarkupItem item; NextMarkupItem(line, cursor, item);) measure.Apply(item, width);
    // The result is the final x, not the largest one: "abc\tab0\" measures 0.
    return width;
}

int64_t MarkupTextHeight(std::string_view line, int64_t font, uint8_t textOnly) {
    SelectFont(font);
    int64_t current = font;
    // The starting font's "{" gives the least height even for an empty line.
    int64_t h = tk::TextHeight("{");
    int64_t result = h;
    MarkupCursor cursor;
    for (MarkupItem item; NextMarkupItem(line, cursor, item);) {
        // h keeps the last height set, so the running maximum below also sees heights of items
        // that set nothing.
        if (item.kind == MarkupItem::LiteralBackslash) {
            h = tk::TextHeight("\\");
        } else if (IsTag(item, "fon")) {
            current = FontOfTag(item, font, current);
            SelectFont(current);
            h = tk::TextHeight("{");
        } else if (IsTag(item, "img") && !textOnly) {
            if (int image = ImageOfTag(item); image >= 0) h = tk::ImageHeight(image);
        }
        if (h > result) result = h;
    }
    return result;
}

int64_t MarkupWrapPosition(int64_t x, std::string_view line, int64_t font, uint8_t asPosition,
                           uint8_t atWordBreak) {
    // Fitting is judged against the width of the output the caller has started.
    const int64_t limit = tk::OutputWidth();
    x = Position(x);
    Measure measure(font);
    int64_t visible = 0;
    bool stopped = false, haveBreak = false, acceptedAny = false;
    int64_t stopPosition = 0, stopVisible = 0;
    int64_t breakPosition = 0, breakVisible = 0, lastAccepted = 0;
    MarkupCursor cursor;
    for (MarkupItem item; NextMarkupItem(line, cursor, item);) {
        measure.Apply(item, x);
        // A Tab counts as shown, like a character; only tags are not counted.
        const bool shown = item.kind != MarkupItem::Tag;
        if (shown) ++visible;
        // An item is refused when there is no room for one more space after it. With a limit of
        // 100 and a space 5 wide, an item ending at x = 96 stops the scan, and stopPosition is
        // that item's last position.
        if (x + measure.space > limit) {
            stopped = true;
            stopPosition = item.lastPosition;
            stopVisible = visible;
            break;
        }
        // A break is recorded only after its item has fitted, so it always lies before the stop.
        if (shown && IsBreakCharacter(item.text)) {
            haveBreak = true;
            breakPosition = item.lastPosition;
            breakVisible = visible;
        }
        lastAccepted = item.lastPosition;
        acceptedAny = true;
    }
    // Without a break before the stop, or when the whole line fits, the cut falls back to the last
    // item that fitted.
    if (!haveBreak || !stopped) {
        breakPosition = lastAccepted;
        breakVisible = visible;
    }
    // When not even the first item fits, the cut is at that item; an empty line gives 1.
    if (!acceptedAny) breakPosition = stopped ? stopPosition : 1;
    if (asPosition && atWordBreak) return breakPosition;
    // When the whole line fits this is its length + 1, since cursor.position then counts every
    // character.
    if (asPosition) return stopped ? stopPosition : cursor.position + 1;
    if (atWordBreak) return breakVisible;
    return stopped ? stopVisible : visible;
}

int64_t DrawMarkupText(int64_t x, int64_t y, std::string_view line, int64_t font, int64_t back,
                       int64_t front, uint8_t greyed, uint8_t stateOnly) {
    x = Position(x);
    y = Position(y);
    if (greyed) {
        if (back != -1) back = GrayColor(back);
        front = GrayColor(front);
    }
    // Text sits at the bottom of the box: with a 40-pixel image and 16-pixel text, the text top is
    // y + 24.
    const int64_t textHeight = MarkupTextHeight(line, font, 1);
    const int64_t boxHeight = MarkupTextHeight(line, font, 0);
    const int64_t textTop = y + boxHeight - textHeight;
    // Opaque is the default mode; text without a background switches to transparent just for its
    // own drawing.
    tk::DrawingMode(tk::DrawOpaque);
    Measure measure(font);  // the font, the width of a space and the tab stops
    int64_t background = back, textColour = front;
    // A right-aligned or centred run: measured from x = 0 first, then scanned again and drawn.
    bool measuring = false;
    bool centred = false;
    int64_t runStart = 0, runTarget = 0;
    MarkupCursor runBegin;
    // Worked: with the run starting at 100, a target of 300 and a measured width of 50, "cnt"
    // places it at 100 + 100 - 25 = 175 and "rgt" at 250. The cursor then goes back to just after
    // the opening tag so the run is scanned again and drawn.
    auto endRun = [&](MarkupCursor& cursor) {
        const int64_t width = x;
        x = centred ? runStart + (runTarget - runStart) / 2 - width / 2 : runTarget - width;
        measuring = false;
        cursor = runBegin;
    };
    MarkupCursor cursor;
    for (MarkupItem item; NextMarkupItem(line, cursor, item);) {
        // Set when endRun has just rewound the cursor, so the line-end check below does not act on
        // this pass.
        bool rescan = false;
        if (item.kind == MarkupItem::Character || item.kind == MarkupItem::LiteralBackslash) {
            const int64_t width = tk::TextWidth(item.text);
            // Items lying wholly left of 0 are skipped, as is everything while a run is measured
            // or with stateOnly, but x still advances for them below.
            if (x + width >= 0 && !measuring && !stateOnly) {
                if (background == -1) {
                    tk::DrawingMode(tk::DrawTransparent);
                    tk::DrawText(ToInt(x), ToInt(textTop), item.text, Colour(textColour));
                    tk::DrawingMode(tk::DrawOpaque);
                } else {
                    DrawTextCached(x, textTop, item.text, textColour, background, measure.font);
                }
            }
            measure.Character(width, x);
        } else if (item.kind == MarkupItem::Tab || IsTag(item, "fon")) {
            // Tabs and font changes go through Measure, so the font, the space width and the tab
            // countdown stay as MarkupTextWidth counts them.
            measure.Apply(item, x);
        } else if (IsTag(item, "fgc")) {
            // An empty value returns to front, which is already grey when greyed; a parsed colour
            // is greyed here instead.
            textColour = item.value.empty() ? front : tk::ParseNumber(item.value);
            if (greyed && !item.value.empty()) textColour = GrayColor(textColour);
        } else if (IsTag(item, "bgc")) {
            // A value of -1 switches to transparent text, and stays -1 when greyed.
            background = item.value.empty() ? back : tk::ParseNumber(item.value);
            if (greyed && !item.value.empty() && background != -1) {
                background = GrayColor(background);
            }
        } else if (IsTag(item, "img")) {
            if (int image = ImageOfTag(item); image >= 0) {
                const int width = tk::ImageWidth(image);
                if (x + width >= 0 && !measuring && !stateOnly) {
                    tk::DrawAlphaImage(image, ToInt(x),
                                       ToInt(y + boxHeight / 2 - tk::ImageHeight(image) / 2));
                }
                // The image's width is added even when it is not drawn, so later items keep their
                // places.
                x += width;
            }
        } else if (IsPositionTag(item) && measuring) {
            // The cursor now stands before the run again, and measuring is false, so the ending
            // tag acts on its own when it is read after the run.
            endRun(cursor);  // this tag is met again after the run
            rescan = true;
        } else if (IsTag(item, "tab")) {
            // Outside a run, a "tab" tag only moves x.
            x = PositionOfTag(item);
        } else if (IsPositionTag(item)) {
            measuring = true;
            centred = IsTag(item, "cnt");
            // The run is measured from x = 0, starting just after this tag, and runStart keeps the
            // x where the run began for centring.
            runStart = x;
            runTarget = PositionOfTag(item);
            runBegin = cursor;
            x = 0;
        }
        // A run that reaches the line end ends there, as if a "tab" tag stood there.
        if (!rescan && measuring && cursor.byte >= line.size()) endRun(cursor);
    }
    // For example, "\fgc255\\bgc-1\\fon3\": each doubled backslash closes one tag and opens the
    // next, and the colours are the greyed ones when greyed.
    MarkupCarryState = R"(\fgc)" + std::to_string(textColour) + R"(\\bgc)" +
                       std::to_string(background) + R"(\\fon)" + std::to_string(measure.font) +
                       R"(\)";
    return 0;
}

int64_t DrawTextCached(int64_t x, int64_t y, std::string_view text, int64_t front, int64_t back,
                       int64_t font) {
    // An empty run draws nothing and adds no cache entry.
    if (text.empty()) return 0;
    if (font != TextRunLastFont) {
        TextRunLastFont = font;
        SelectFont(font);
    }
    std::string key(text);
    // Font and both colours are part of the key, so the same text in other colours gets its own
    // image; U+0001 separates the fields.
    key += '\x01' + std::to_string(font) + '\x01' + Hex8(front) + '\x01' + Hex8(back);
    std::lock_guard<std::recursive_mutex> lock(TextRunCacheMutex);
    auto it = TextRunCache.find(key);
    if (it == TextRunCache.end()) {
        // Rendered into an image of its own, in the run's font: the output is neither painted
        // over nor needs to be as large as the run.
        const int image = tk::RenderTextImage(text, ToInt(font), Colour(front), Colour(back));
        // A run whose image is -1 is cached as well, so it is not rendered again.
        it = TextRunCache.emplace(std::move(key), image).first;
    }
    if (it->second >= 0) tk::DrawAlphaImage(it->second, ToInt(x), ToInt(y));
    return 0;
}

int64_t GrayColor(int64_t color) {
    const int64_t sum = (color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF);
    // The inverse of the mean of the three channels: white (sum 765) gives black, and black gives
    // white.
    const auto level = static_cast<uint8_t>(255 - sum / 3);
    return level * 0x010101;
}

// Returns a copy, so later drawing does not change the string the caller holds.
std::string GetMarkupState() { return MarkupCarryState; }
