// Segments, groups, conflicts and boxes of the overview strip; see styles_map_layout.h.
#include "editor/styles_map_layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

// The third of a column that holds a style's fore-coloured stripe.
constexpr double kThird = 0.33333333;

// Names what a segment shows: a style (indicator false) or an indicator, by number. The defaulted
// ordering puts false before true, so at one position a style sorts before every indicator, and
// indicators sort by number.
struct Key {
    bool indicator = false;
    int64_t id = 0;
    auto operator<=>(const Key&) const = default;
};

// The rules of one key gathered from info; a key without an entry gets these defaults: drawn, not
// subordinate, priority 0.
struct KeyRules {
    bool exclude = false;
    bool subordinate = false;
    int64_t priority = 0;
};

// One stretch of the strip: a style or indicator over some visual lines, in strip pixels.
struct Segment {
    double y = 0;
    double height = 0;
    Key key;
};

class Rules {
  public:
    // Entries that repeat a key combine: exclude and subordinate hold if any of those entries sets
    // them, while priority comes from the last such entry.
    explicit Rules(const StylesMapInfo* info) {
        if (info == nullptr) return;
        for (const StylesMapEntry& entry : info->entries) {
            KeyRules& rules = byKey_[Key{entry.isIndicator != 0, entry.id}];
            rules.exclude = rules.exclude || entry.exclude != 0;
            rules.subordinate = rules.subordinate || entry.subordinate != 0;
            rules.priority = entry.priority;
        }
    }
    KeyRules For(const Key& key) const {
        auto it = byKey_.find(key);
        return it == byKey_.end() ? KeyRules{} : it->second;
    }
    bool Excluded(const Key& key) const { return !byKey_.empty() && For(key).exclude; }

  private:
    std::map<Key, KeyRules> byKey_;
};

// A key noted on a line, ordered as a walk over the line's positions meets it: by position,
// the style before the indicators, indicators by number.
struct Noted {
    int64_t position;
    Key key;
    bool operator<(const Noted& other) const {
        if (position != other.position) return position < other.position;
        return key < other.key;
    }
};

struct Span {
    int64_t start;
    int64_t end;
};

// Appends to `noted` every run of `runs` (sorted by start, from `*cursor`) that touches the
// positions [line.start, line.end], and moves the cursor past runs that end before the line.
template <class Run, class KeyOf>
void NoteRuns(const std::vector<Run>& runs, size_t* cursor, const StylesMapLine& line, KeyOf keyOf,
              std::vector<Noted>& noted) {
    // The cursor persists across calls, so lines must be passed in ascending order; runs it has
    // moved past are never looked at again.
    size_t& first = *cursor;
    while (first < runs.size() && runs[first].end <= line.start) ++first;
    // line.end itself counts, so a run that begins on the line's break byte is noted on this line
    // too.
    for (size_t i = first; i < runs.size() && runs[i].start <= line.end; ++i) {
        const Run& run = runs[i];
        if (run.end <= line.start || run.end <= run.start) continue;
        Key key;
        // A run that began on an earlier line is noted at the line's start.
        if (keyOf(run, &key)) noted.push_back(Noted{std::max(run.start, line.start), key});
    }
}

// Visual lines come from the wrap counts when the source has them; a line beyond those counts is
// one visual line.
std::vector<Segment> CollectSegments(const StylesMapSource& source, const Rules& rules,
                                     int64_t imageHeight, int64_t minSegment) {
    std::vector<Segment> segments;
    const bool wrapped = !source.wrapCounts.empty();
    auto wrapCount = [&](size_t line) -> int64_t {
        if (!wrapped) return 1;
        return line < source.wrapCounts.size() ? source.wrapCounts[line] : 1;
    };
    int64_t visualLines = 0;
    if (wrapped) {
        for (size_t line = 0; line < source.lines.size(); ++line) visualLines += wrapCount(line);
    } else {
        visualLines = static_cast<int64_t>(source.lines.size());
    }
    if (visualLines <= 0) return segments;
    const double px = static_cast<double>(imageHeight) / static_cast<double>(visualLines);

    // Sorted by start because NoteRuns walks the runs with a cursor that only moves forward.
    std::vector<StyleRun> styleRuns = source.styleRuns;
    std::stable_sort(styleRuns.begin(), styleRuns.end(),
                     [](const StyleRun& a, const StyleRun& b) { return a.start < b.start; });
    // Indicator runs are split by indicator number. Runs of a number without a colour are dropped,
    // which keeps every indicator key below the colour count that Painter reads without a check.
    std::vector<std::vector<Span>> indicatorRuns(source.indicatorColours.size());
    for (const IndicatorRun& run : source.indicatorRuns) {
        if (run.indicator >= 0 && static_cast<size_t>(run.indicator) < indicatorRuns.size()) {
            indicatorRuns[run.indicator].push_back(Span{run.start, run.end});
        }
    }
    for (std::vector<Span>& runs : indicatorRuns) {
        std::sort(runs.begin(), runs.end(),
                  [](const Span& a, const Span& b) { return a.start < b.start; });
    }

    size_t styleCursor = 0;
    std::vector<size_t> indicatorCursors(indicatorRuns.size(), 0);
    std::vector<Noted> noted;
    int64_t visualBefore = 0;
    for (size_t lineIndex = 0; lineIndex < source.lines.size(); ++lineIndex) {
        const StylesMapLine& line = source.lines[lineIndex];
        const int64_t wc = wrapCount(lineIndex);
        const double y = static_cast<double>(visualBefore) * px;
        visualBefore += wc;
        // Lines further down start lower still: nothing of them reaches the image.
        if (RoundHalfEven(y) >= imageHeight) break;

        noted.clear();
        NoteRuns(
            styleRuns, &styleCursor, line,
            [&](const StyleRun& run, Key* key) {
                *key = Key{false, run.style};
                // Style 0 is unstyled text and gives no segment.
                return run.style != 0 && !rules.Excluded(*key);
            },
            noted);
        for (size_t indicator = 0; indicator < indicatorRuns.size(); ++indicator) {
            const Key indicatorKey{true, static_cast<int64_t>(indicator)};
            if (rules.Excluded(indicatorKey)) continue;
            NoteRuns(
                indicatorRuns[indicator], &indicatorCursors[indicator], line,
                [&](const Span&, Key* key) {
                    *key = indicatorKey;
                    return true;
                },
                noted);
        }
        if (noted.empty()) continue;
        std::sort(noted.begin(), noted.end());
        // For example, 0.5 pixels per line with minSegment 2 gives a two-pixel segment, so a
        // single matched line stays visible.
        double height = static_cast<double>(wc) * px;
        if (height < static_cast<double>(minSegment)) height = static_cast<double>(minSegment);
        const size_t lineFirst = segments.size();
        // Each key gets one segment per line, placed at the line's top, in the order its first
        // position on the line meets it. Later runs of the same key on the line are skipped.
        for (const Noted& n : noted) {
            bool seen = false;
            for (size_t i = lineFirst; i < segments.size() && !seen; ++i) {
                seen = segments[i].key == n.key;
            }
            if (!seen) segments.push_back(Segment{y, height, n.key});
        }
    }
    return segments;
}

// Groups of segments that touch: a segment joins while its top lies within the group's last
// element; one with the last element's key lengthens that element instead. Segments come in
// document order, so their tops never decrease: once one lies below the last element, so do
// all after it, and every group is the next run of the list.
std::vector<std::vector<Segment>> GroupSegments(const std::vector<Segment>& segments) {
    std::vector<std::vector<Segment>> groups;
    size_t next = 0;
    while (next < segments.size()) {
        std::vector<Segment> group{segments[next++]};
        while (next < segments.size()) {
            Segment& last = group.back();
            const Segment& e = segments[next];
            // A segment that starts exactly at the last element's bottom still counts as touching
            // it.
            if (e.y < last.y || e.y > last.y + last.height) break;
            if (e.key == last.key) {
                // For example, the last element at y 10 with height 2 and a same-key segment at y
                // 11 with height 2 become one element of height 3, ending at 13.
                last.height = e.y - last.y + e.height;
            } else {
                group.push_back(e);
            }
            ++next;
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// Which of the colliding elements are drawn: subordinate ones give way to the others; when
// all are subordinate, the lowest priority stays (ties stay together).
std::vector<const Segment*> ResolveConflicts(std::vector<const Segment*> elements,
                                             const Rules& rules) {
    // With one element or none there is nothing to collide with.
    if (elements.size() < 2) return elements;
    bool anySubordinate = false;
    bool allSubordinate = true;
    for (const Segment* e : elements) {
        const bool subordinate = rules.For(e->key).subordinate;
        anySubordinate = anySubordinate || subordinate;
        allSubordinate = allSubordinate && subordinate;
    }
    if (!anySubordinate) return elements;
    std::vector<const Segment*> kept;
    if (!allSubordinate) {
        for (const Segment* e : elements) {
            if (!rules.For(e->key).subordinate) kept.push_back(e);
        }
        return kept;
    }
    // Keys without an entry have priority 0, so they compete at that value.
    int64_t lowest = rules.For(elements.front()->key).priority;
    for (const Segment* e : elements) lowest = std::min(lowest, rules.For(e->key).priority);
    for (const Segment* e : elements) {
        if (rules.For(e->key).priority == lowest) kept.push_back(e);
    }
    return kept;
}

class Painter {
  public:
    Painter(const StylesMapSource& source, StylesMapDrawing& drawing)
        : source_(source), drawing_(drawing) {}

    // Column i of n: the back colour over the column, and for a style the fore colour over
    // the column's middle third.
    void Column(const Segment& e, size_t i, size_t n, int64_t y, int64_t height) {
        // For example, with n 3 columns lie 6.67 pixels apart but each is 6 wide; column 1 starts
        // at 7, and its fore stripe starts at 9 and is 2 wide.
        const double columnWidth = static_cast<double>(kStylesMapWidth) / static_cast<double>(n);
        // More than 20 columns would be 0 pixels wide: a strip never hides matches that exist.
        const int64_t w = std::max<int64_t>(kStylesMapWidth / static_cast<int64_t>(n), 1);
        const double x = static_cast<double>(i) * columnWidth;
        if (e.key.indicator) {
            // An indicator column is one box in its indicator's colour.
            Box(RoundHalfEven(x), y, w, height, IndicatorColour(e.key.id));
            return;
        }
        const StyleColours colours = Colours(e.key.id);
        Box(RoundHalfEven(x), y, w, height, colours.back);
        // When a column is one pixel wide the stripe rounds to width 0 and Box drops it, so only
        // the back colour shows.
        Box(RoundHalfEven(x + columnWidth * kThird), y,
            RoundHalfEven(static_cast<double>(w) * kThird), height, colours.fore);
    }

  private:
    // Boxes are cut at the drawing's bottom edge only, and empty boxes are dropped.
    void Box(int64_t x, int64_t y, int64_t width, int64_t height, int64_t colour) {
        if (y >= drawing_.height) return;
        height = std::min(height, drawing_.height - y);
        if (width <= 0 || height <= 0) return;
        drawing_.boxes.push_back(StylesMapBox{x, y, width, height, colour});
    }
    StyleColours Colours(int64_t style) const {
        if (style >= 0 && static_cast<size_t>(style) < source_.styleColours.size()) {
            return source_.styleColours[style];
        }
        // A style beyond the colours that were read gets the default colours.
        return StyleColours{};
    }
    int64_t IndicatorColour(int64_t indicator) const {
        return source_.indicatorColours[static_cast<size_t>(indicator)];
    }

    const StylesMapSource& source_;
    StylesMapDrawing& drawing_;
};

// Each element that survives the conflicts becomes one column over its own full height, with the
// group's columns side by side.
void DrawBoxes(const std::vector<Segment>& group, const Rules& rules, Painter& painter) {
    std::vector<const Segment*> elements;
    for (const Segment& e : group) elements.push_back(&e);
    elements = ResolveConflicts(std::move(elements), rules);
    for (size_t i = 0; i < elements.size(); ++i) {
        const Segment& e = *elements[i];
        painter.Column(e, i, elements.size(), RoundHalfEven(e.y), RoundHalfEven(e.height));
    }
}

// Each pixel row gets its own set of columns, so where one segment ends, the others widen on the
// rows below.
void DrawRows(const std::vector<Segment>& group, const Rules& rules, int64_t imageHeight,
              Painter& painter) {
    // The group's bottom is the lowest end of any of its segments, clamped to the last image row.
    double bottom = group.front().y + group.front().height;
    for (const Segment& e : group) bottom = std::max(bottom, e.y + e.height);
    const int64_t lastRow = std::min(RoundHalfEven(bottom), imageHeight - 1);
    std::vector<const Segment*> elements;
    for (int64_t row = RoundHalfEven(group.front().y); row <= lastRow; ++row) {
        elements.clear();
        for (const Segment& e : group) {
            if (RoundHalfEven(e.y) > row) break;  // tops never decrease along a group
            // Both ends count: a segment at y 10 with height 2 covers rows 10, 11 and 12.
            if (row <= RoundHalfEven(e.y + e.height)) elements.push_back(&e);
        }
        std::vector<const Segment*> drawn = ResolveConflicts(elements, rules);
        for (size_t i = 0; i < drawn.size(); ++i)
            painter.Column(*drawn[i], i, drawn.size(), row, 1);
    }
}

}  // namespace

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0.
int64_t RoundHalfEven(double v) {
    const double floor = std::floor(v);
    const double fraction = v - floor;
    if (fraction < 0.5) return static_cast<int64_t>(floor);
    if (fraction > 0.5) return static_cast<int64_t>(floor) + 1;
    const int64_t lower = static_cast<int64_t>(floor);
    return lower % 2 == 0 ? lower : lower + 1;
}

StylesMapDrawing LayoutStylesMap(const StylesMapSource& source, int64_t imageHeight,
                                 int64_t minSegment, const StylesMapInfo* info, int64_t mode) {
    StylesMapDrawing drawing;
    drawing.width = kStylesMapWidth;
    // With no height there is nothing to lay out: the result is an empty strip one pixel high.
    if (imageHeight <= 0) {
        drawing.height = 1;
        return drawing;
    }
    drawing.height = imageHeight;
    const Rules rules(info);
    const std::vector<Segment> segments = CollectSegments(source, rules, imageHeight, minSegment);
    Painter painter(source, drawing);
    // The mode applies to every group alike: row by row or whole boxes.
    for (const std::vector<Segment>& group : GroupSegments(segments)) {
        if ((mode & kStylesMapRowByRow) != 0) {
            DrawRows(group, rules, imageHeight, painter);
        } else {
            DrawBoxes(group, rules, painter);
        }
    }
    return drawing;
}

// For example, styles {0, 3, 3, 0, 5} give runs [1, 3) of style 3 and [4, 5) of style 5. Positions
// count from the span's start, and style 0 gives no run.
std::vector<StyleRun> StyleRunsFromBytes(std::span<const uint8_t> styles) {
    std::vector<StyleRun> runs;
    size_t i = 0;
    while (i < styles.size()) {
        size_t end = i + 1;
        while (end < styles.size() && styles[end] == styles[i]) ++end;
        if (styles[i] != 0) {
            runs.push_back(StyleRun{static_cast<int64_t>(i), static_cast<int64_t>(end), styles[i]});
        }
        i = end;
    }
    return runs;
}

std::vector<uint32_t> PaintStylesMap(const StylesMapDrawing& drawing) {
    const int64_t width = std::max<int64_t>(drawing.width, 0);
    const int64_t height = std::max<int64_t>(drawing.height, 0);
    // Pixels are stored row by row at y * width + x and start white. Later boxes overwrite earlier
    // ones, and colours are stored as given.
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height), 0xFFFFFFu);
    for (const StylesMapBox& box : drawing.boxes) {
        // Boxes are clipped to the image on all four sides.
        const int64_t x0 = std::max<int64_t>(box.x, 0);
        const int64_t y0 = std::max<int64_t>(box.y, 0);
        const int64_t x1 = std::min(box.x + box.width, width);
        const int64_t y1 = std::min(box.y + box.height, height);
        for (int64_t y = y0; y < y1; ++y) {
            for (int64_t x = x0; x < x1; ++x) {
                pixels[static_cast<size_t>(y * width + x)] = static_cast<uint32_t>(box.colour);
            }
        }
    }
    return pixels;
}
