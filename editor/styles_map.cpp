// Reading an editor for its overview strip and drawing the strip image; see styles_map.h.
#include "editor/styles_map.h"

#include <cairo.h>

#include <algorithm>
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

// The runs of equal styles of the whole document, read in pieces of a megabyte: the editor hands
// styles out interleaved with the text, two bytes per position, which for a whole sample of many
// megabytes would be a large copy at once.
std::vector<StyleRun> ReadStyleRuns(int64_t gadget, int64_t length) {
    constexpr int64_t kPiece = 1 << 20;
    std::vector<StyleRun> runs;
    std::vector<char> cells(static_cast<size_t>(2 * std::min(length, kPiece) + 2));
    std::vector<uint8_t> styles;
    for (int64_t from = 0; from < length; from += kPiece) {
        const int64_t to = std::min(length, from + kPiece);
        Sci_TextRangeFull range{};
        range.chrg.cpMin = from;
        range.chrg.cpMax = to;
        range.lpstrText = cells.data();
        _ScintillaSendMessage(gadget, SCI_GETSTYLEDTEXTFULL, 0, reinterpret_cast<int64_t>(&range));
        styles.resize(static_cast<size_t>(to - from));
        for (size_t i = 0; i < styles.size(); ++i) {
            styles[i] = static_cast<uint8_t>(cells[2 * i + 1]);
        }
        for (StyleRun run : StyleRunsFromBytes(styles)) {
            run.start += from;
            run.end += from;
            // A run the piece boundary cut in two is one run.
            if (!runs.empty() && runs.back().end == run.start && runs.back().style == run.style) {
                runs.back().end = run.end;
            } else {
                runs.push_back(run);
            }
        }
    }
    return runs;
}

void ReadIndicatorRuns(int64_t gadget, int64_t indicator, int64_t length,
                       std::vector<IndicatorRun>& runs) {
    int64_t position = 0;
    while (position < length) {
        int64_t end = _ScintillaSendMessage(gadget, SCI_INDICATOREND, indicator, position);
        if (end <= position) end = length;
        if (_ScintillaSendMessage(gadget, SCI_INDICATORVALUEAT, indicator, position) != 0) {
            runs.push_back(IndicatorRun{indicator, position, end});
        }
        position = end;
    }
}

}  // namespace

StylesMapSource ReadStylesMapSource(int64_t gadget, const StylesMapInfo* info) {
    StylesMapSource source;
    const int64_t lines = _ScintillaSendMessage(gadget, SCI_GETLINECOUNT);
    source.lines.resize(static_cast<size_t>(std::max<int64_t>(lines, 0)));
    for (int64_t line = 0; line < lines; ++line) {
        source.lines[static_cast<size_t>(line)] = {
            _ScintillaSendMessage(gadget, SCI_POSITIONFROMLINE, line),
            _ScintillaSendMessage(gadget, SCI_GETLINEENDPOSITION, line)};
    }
    // Without wrapping every line is one visual line: nothing to count.
    if (_ScintillaSendMessage(gadget, SCI_GETWRAPMODE) != SC_WRAP_NONE) {
        source.wrapCounts.resize(source.lines.size());
        for (int64_t line = 0; line < lines; ++line) {
            source.wrapCounts[static_cast<size_t>(line)] =
                _ScintillaSendMessage(gadget, SCI_WRAPCOUNT, line);
        }
    }
    const int64_t length = _ScintillaSendMessage(gadget, SCI_GETLENGTH);
    if (length > 0) source.styleRuns = ReadStyleRuns(gadget, length);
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
    const StylesMapDrawing drawing =
        LayoutStylesMap(ReadStylesMapSource(gadget, info), height, minSegment, info, mode);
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
