// Reading an editor for its overview strip and drawing the strip image; see styles_map.h.
#include "editor/styles_map.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_indicators.h"
#include "foundation/callstack.h"
#include "toolkit/gadgets.h"
#include "toolkit/images.h"
#include "toolkit/toolkit.h"

int StylesMapImage = static_cast<int>(tk::kNone);

namespace {

// The drawing output of the render in progress.
cairo_t* g_drawing = nullptr;

bool IndicatorExcluded(const StylesMapInfo* info, int64_t indicator) {
    if (!info) return false;
    return std::any_of(info->entries.begin(), info->entries.end(), [&](const StylesMapEntry& e) {
        return e.isIndicator != 0 && e.id == indicator && e.exclude != 0;
    });
}

// A run added after the others: one that goes on where the last ended, in its style, joins it.
void AppendRun(std::vector<StyleRun>& runs, const StyleRun& run) {
    if (!runs.empty() && runs.back().end == run.start && runs.back().style == run.style) {
        runs.back().end = run.end;
    } else {
        runs.push_back(run);
    }
}

// The runs of equal styles of the bytes [from, to), read in pieces of a megabyte: the editor hands
// styles out interleaved with the text, two bytes per position, which for a whole sample of many
// megabytes would be a large copy at once. It runs once per restyled range, that is per match,
// so it sends past the recording channel.
void ReadStyleRuns(const ScintillaDirectChannel& send, int64_t from, int64_t to,
                   std::vector<StyleRun>& runs) {
    constexpr int64_t kPiece = 1 << 20;
    std::vector<char> cells(static_cast<size_t>(2 * std::min(to - from, kPiece) + 2));
    std::vector<uint8_t> styles;
    for (int64_t at = from; at < to; at += kPiece) {
        const int64_t end = std::min(to, at + kPiece);
        Sci_TextRangeFull range{};
        range.chrg.cpMin = at;
        range.chrg.cpMax = end;
        range.lpstrText = cells.data();
        send(SCI_GETSTYLEDTEXTFULL, 0, reinterpret_cast<int64_t>(&range));
        styles.resize(static_cast<size_t>(end - at));
        for (size_t i = 0; i < styles.size(); ++i) {
            styles[i] = static_cast<uint8_t>(cells[2 * i + 1]);
        }
        // A run the piece boundary cut in two is one run.
        for (const StyleRun& run : StyleRunsFromBytes(styles)) {
            AppendRun(runs, {run.start + at, run.end + at, run.style});
        }
    }
}

// What the renders read of one editor, kept for the next render: the lines while the text stays
// the same, the style runs brought up to date from the ranges restyled meanwhile. A refresh
// restyles a few thousand matches of a sample of many megabytes; reading every byte's style
// again each time would cost more than everything else the refresh does.
struct KeptSource {
    uint64_t identity = 0;
    uint64_t changes = 0;
    int64_t length = -1;
    std::vector<StylesMapLine> lines;
    bool runsKnown = false;
    std::vector<StyleRun> runs;
};
std::map<int64_t, KeptSource> g_kept;

// The runs with the bytes of the sorted, disjoint ranges read again.
std::vector<StyleRun> RereadRanges(const ScintillaDirectChannel& send,
                                   const std::vector<StyleRun>& old,
                                   const std::vector<std::pair<int64_t, int64_t>>& ranges) {
    std::vector<StyleRun> runs;
    size_t next = 0;
    // The old runs' parts before `end` that lie outside every range up to it.
    auto keepOldBefore = [&](int64_t end) {
        while (next < old.size() && old[next].start < end) {
            StyleRun part = old[next];
            part.end = std::min(part.end, end);
            if (part.end > part.start) AppendRun(runs, part);
            if (old[next].end > end) break;  // its rest lies behind `end`
            ++next;
        }
    };
    // A run on a range's edge and its continuation are one run.
    for (const auto& [start, end] : ranges) {
        keepOldBefore(start);
        ReadStyleRuns(send, start, end, runs);
        // Old runs that end inside the range are gone; one reaching past it goes on after it.
        while (next < old.size() && old[next].end <= end) ++next;
        if (next < old.size() && old[next].start < end) {
            StyleRun rest = old[next++];
            rest.start = end;
            AppendRun(runs, rest);
        }
    }
    keepOldBefore(INT64_MAX);
    return runs;
}

// The runs moved along with a text inserted (length above 0) or deleted (below 0) at a position:
// a run holding the insertion point is cut in two around the inserted text, which is read again
// afterwards; runs that the deletion brings together join.
void FollowEdit(std::vector<StyleRun>& runs, int64_t position, int64_t length) {
    std::vector<StyleRun> moved;
    moved.reserve(runs.size() + 1);
    const int64_t deletedEnd = position - length;
    auto deleted = [&](int64_t at) {
        return at <= position ? at : (at < deletedEnd ? position : at + length);
    };
    for (const StyleRun& run : runs) {
        if (length > 0) {
            if (run.end <= position) {
                moved.push_back(run);
            } else if (run.start >= position) {
                moved.push_back({run.start + length, run.end + length, run.style});
            } else {
                moved.push_back({run.start, position, run.style});
                moved.push_back({position + length, run.end + length, run.style});
            }
            continue;
        }
        const StyleRun part{deleted(run.start), deleted(run.end), run.style};
        if (part.end > part.start) AppendRun(moved, part);
    }
    runs = std::move(moved);
}

// The editor's lines found in its bytes, where the editing component breaks them: after an LF,
// after a CR LF and after a CR that no LF follows. Asking the editor two messages per line took
// longer than anything else of a refresh after an edit of a large sample.
void ReadLines(int64_t gadget, int64_t length, std::vector<StylesMapLine>& lines) {
    lines.clear();
    const auto* doc =
        reinterpret_cast<const char*>(_ScintillaSendMessage(gadget, SCI_GETCHARACTERPOINTER));
    const std::string_view text(doc ? doc : "", doc ? static_cast<size_t>(length) : 0);
    // The next LF and the next CR, each found with one search that skips whole lines.
    size_t start = 0;
    size_t lf = text.find('\n');
    size_t cr = text.find('\r');
    while (true) {
        const size_t end = std::min(lf, cr);
        if (end == std::string_view::npos) break;
        lines.push_back({static_cast<int64_t>(start), static_cast<int64_t>(end)});
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
        if (lf < start) lf = text.find('\n', start);
        if (cr < start) cr = text.find('\r', start);
    }
    lines.push_back({static_cast<int64_t>(start), static_cast<int64_t>(text.size())});
}

// More edits than this since the last read: reading the lines is cheaper than moving them.
constexpr size_t kLineMovesKept = 16;

// The lines moved along with edits that only move them (a typed key): the line that holds the
// edit grows or shrinks, the lines after it move. Reading the lines of a sample of many megabytes
// again would cost more than the rest of the strip.
bool FollowEditsInLines(const std::vector<scintilla_internal::Restyling::Edit>& edits,
                        std::vector<StylesMapLine>& lines) {
    if (edits.size() > kLineMovesKept || lines.empty()) return false;
    for (const auto& edit : edits) {
        if (!edit.movesLinesOnly) return false;
    }
    for (const auto& edit : edits) {
        auto line = std::lower_bound(
            lines.begin(), lines.end(), edit.position,
            [](const StylesMapLine& l, int64_t position) { return l.end < position; });
        if (line == lines.end()) return false;
        line->end += edit.length;
        for (++line; line != lines.end(); ++line) {
            line->start += edit.length;
            line->end += edit.length;
        }
    }
    return true;
}

// The kept record of the editor with its lines and style runs brought up to date.
KeptSource& UpdateKeptSource(int64_t gadget) {
    KeptSource& kept = g_kept[gadget];
    const uint64_t identity = scintilla_internal::EditorIdentity(gadget);
    const uint64_t changes = Scintilla_GetChangeCounter(gadget);
    const int64_t length = _ScintillaSendMessage(gadget, SCI_GETLENGTH);
    scintilla_internal::Restyling restyling = scintilla_internal::TakeRestyling(gadget);
    if (kept.identity != identity) kept.runsKnown = false;
    if (kept.identity != identity || kept.changes != changes || kept.length != length) {
        // The kept lines are those of the text as it was at the previous call, where the edits
        // start from.
        const bool followed = kept.identity == identity && !restyling.unknown && !restyling.blank &&
                              FollowEditsInLines(restyling.edits, kept.lines);
        if (!followed) ReadLines(gadget, length, kept.lines);
        kept.identity = identity;
        kept.changes = changes;
        kept.length = length;
    }
    if (restyling.unknown || (!kept.runsKnown && !restyling.blank)) {
        kept.runs.clear();
        ReadStyleRuns(ScintillaDirectChannel(gadget), 0, length, kept.runs);
    } else {
        if (restyling.blank) kept.runs.clear();
        for (const scintilla_internal::Restyling::Edit& edit : restyling.edits) {
            FollowEdit(kept.runs, edit.position, edit.length);
        }
        // The ranges in order, joined where they touch, inside the text.
        auto& ranges = restyling.ranges;
        for (auto& [start, end] : ranges) {
            start = std::clamp<int64_t>(start, 0, length);
            end = std::clamp<int64_t>(end, start, length);
        }
        std::sort(ranges.begin(), ranges.end());
        std::vector<std::pair<int64_t, int64_t>> joined;
        for (const auto& range : ranges) {
            if (range.second <= range.first) continue;
            if (!joined.empty() && range.first <= joined.back().second) {
                joined.back().second = std::max(joined.back().second, range.second);
            } else {
                joined.push_back(range);
            }
        }
        if (!joined.empty()) {
            kept.runs = RereadRanges(ScintillaDirectChannel(gadget), kept.runs, joined);
        }
    }
    kept.runsKnown = true;
    return kept;
}

void ReadIndicatorRuns(int64_t gadget, int64_t indicator, int64_t length,
                       std::vector<IndicatorRun>& runs) {
    const ScintillaDirectChannel send(gadget);
    int64_t position = 0;
    while (position < length) {
        int64_t end = send(SCI_INDICATOREND, indicator, position);
        if (end <= position) end = length;
        if (send(SCI_INDICATORVALUEAT, indicator, position) != 0) {
            runs.push_back(IndicatorRun{indicator, position, end});
        }
        position = end;
    }
}

}  // namespace

namespace {

// The source with every part but the lines, which the kept record holds.
StylesMapSource ReadSourceBesideLines(int64_t gadget, const StylesMapInfo* info) {
    StylesMapSource source;
    const KeptSource& kept = UpdateKeptSource(gadget);
    const auto lines = static_cast<int64_t>(kept.lines.size());
    // Without wrapping every line is one visual line: nothing to count. With it, the visual
    // lines are those the editor has wrapped so far (what is in sight at once, the rest in its
    // idle time; a line not yet wrapped counts one): asking it to wrap a line to count it would
    // wrap the whole text at once, minutes for a sample of many megabytes.
    if (_ScintillaSendMessage(gadget, SCI_GETWRAPMODE) != SC_WRAP_NONE) {
        const ScintillaDirectChannel send(gadget);
        source.wrapCounts.resize(kept.lines.size());
        int64_t first = send(SCI_VISIBLEFROMDOCLINE, 0);
        for (int64_t line = 0; line < lines; ++line) {
            const int64_t next = send(SCI_VISIBLEFROMDOCLINE, line + 1);
            source.wrapCounts[static_cast<size_t>(line)] = std::max<int64_t>(next - first, 1);
            first = next;
        }
    }
    const int64_t length = kept.length;
    source.styleRuns = kept.runs;
    int64_t highestStyle = 0;
    for (const StyleRun& run : source.styleRuns) highestStyle = std::max(highestStyle, run.style);
    for (int64_t style = 0; style <= highestStyle; ++style) {
        source.styleColours.push_back(
            StyleColours{_ScintillaSendMessage(gadget, SCI_STYLEGETFORE, style),
                         _ScintillaSendMessage(gadget, SCI_STYLEGETBACK, style)});
    }
    const int64_t indicators = Scintilla_CountIndicatorStyles(gadget);
    for (int64_t indicator = 0; indicator < indicators; ++indicator) {
        source.indicatorColours.push_back(
            _ScintillaSendMessage(gadget, SCI_INDICGETFORE, indicator));
        if (!IndicatorExcluded(info, indicator)) {
            ReadIndicatorRuns(gadget, indicator, length, source.indicatorRuns);
        }
    }
    return source;
}

}  // namespace

StylesMapSource ReadStylesMapSource(int64_t gadget, const StylesMapInfo* info) {
    StylesMapSource source = ReadSourceBesideLines(gadget, info);
    source.lines = g_kept[gadget].lines;
    return source;
}

void Scintilla_ClearStyles(int64_t gadget) {
    CallstackScope s("Scintilla_ClearStyles");
    const ScintillaDirectChannel send(gadget);
    for (const StyleRun& run : UpdateKeptSource(gadget).runs) {
        send(SCI_STARTSTYLING, run.start, 0xFF);
        send(SCI_SETSTYLING, run.end - run.start, 0);
    }
}

int64_t BoxDPI(int64_t x, int64_t y, int64_t width, int64_t height, int64_t colour) {
    if (!g_drawing) return 0;
    cairo_set_source_rgb(g_drawing, static_cast<double>(colour & 0xFF) / 255.0,
                         static_cast<double>((colour >> 8) & 0xFF) / 255.0,
                         static_cast<double>((colour >> 16) & 0xFF) / 255.0);
    cairo_rectangle(g_drawing, static_cast<double>(x), static_cast<double>(y),
                    static_cast<double>(width), static_cast<double>(height));
    cairo_fill(g_drawing);
    return 0;
}

int Scintilla_RenderStylesMap(int64_t gadget, int64_t minSegment, uint8_t freeOld,
                              const StylesMapInfo* info, int64_t mode) {
    CallstackScope s("Scintilla_RenderStylesMap");
    const int64_t height = tk::GadgetHeight(static_cast<int>(gadget));
    if (freeOld != 0 && tk::IsImage(StylesMapImage)) tk::FreeImage(StylesMapImage);
    if (height <= 0) {
        StylesMapImage = tk::CreateImage(static_cast<int>(tk::kNone), kStylesMapWidth, 1);
        return StylesMapImage;
    }
    // The kept lines are lent to the source for the layout instead of being copied.
    StylesMapSource source = ReadSourceBesideLines(gadget, info);
    KeptSource& kept = g_kept[gadget];
    source.lines.swap(kept.lines);
    const StylesMapDrawing drawing = LayoutStylesMap(source, height, minSegment, info, mode);
    source.lines.swap(kept.lines);
    StylesMapImage = tk::CreateImage(static_cast<int>(tk::kNone), static_cast<int>(drawing.width),
                                     static_cast<int>(drawing.height));
    cairo_surface_t* surface = tk::ImageSurface(StylesMapImage);
    if (!surface) return StylesMapImage;
    g_drawing = cairo_create(surface);
    // Opaque drawing: a box replaces what lies under it.
    cairo_set_operator(g_drawing, CAIRO_OPERATOR_SOURCE);
    cairo_set_antialias(g_drawing, CAIRO_ANTIALIAS_NONE);
    for (const StylesMapBox& box : drawing.boxes) {
        BoxDPI(box.x, box.y, box.width, box.height, box.colour);
    }
    cairo_destroy(g_drawing);
    g_drawing = nullptr;
    cairo_surface_flush(surface);
    return StylesMapImage;
}
