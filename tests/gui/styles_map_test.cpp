// The overview strip drawn from an editor: boxes at the height of their lines, columns for
// several styles on one line, the fore stripe in the middle third, excluded indicators left
// out, the empty strip of an editor without height; image gadgets keeping the picture after
// the next render frees it; and the workbench's strips following a resize of the main window.
#include "editor/styles_map.h"

#include <cairo.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Scintilla.h"
#include "app/panels/result_visualizer.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_styles.h"
#include "tests/gui/editor_test_fixture.h"
#include "tests/gui/result_test_fixture.h"
#include "tests/gui/run_until.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/images.h"

namespace {

constexpr int64_t kRed = 0x0000FF;  // 0x00BBGGRR
constexpr int64_t kBlue = 0xFF0000;
constexpr int64_t kGreen = 0x00FF00;
constexpr int64_t kBlack = 0x000000;
constexpr int64_t kWhite = 0xFFFFFF;

// The colour of a pixel of a surface as 0x00BBGGRR.
int64_t Pixel(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    return static_cast<int64_t>(((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF));
}

// The colours of one pixel row of the strip, left to right.
std::vector<int64_t> Row(cairo_surface_t* surface, int y) {
    std::vector<int64_t> row;
    for (int x = 0; x < cairo_image_surface_get_width(surface); ++x)
        row.push_back(Pixel(surface, x, y));
    return row;
}

std::vector<int64_t> Runs(std::initializer_list<std::pair<int, int64_t>> runs) {
    std::vector<int64_t> row;
    for (auto [count, colour] : runs) row.insert(row.end(), static_cast<size_t>(count), colour);
    return row;
}

class StylesMapTest : public EditorTest {
  protected:
    static constexpr int kEditor = 4301;

    void SetUp() override {
        EditorTest::SetUp();
        MakeEditor(kEditor);  // 400 x 300
        Scintilla_CreateStyle(kEditor, "Courier New", 8, kBlack, 0, tk::kNone);
        redBlue_ = Scintilla_CreateStyle(kEditor, "Courier New", 8, kBlue, 0, kRed);
        greenBlack_ = Scintilla_CreateStyle(kEditor, "Courier New", 8, kBlack, 0, kGreen);
        indicator_ = Scintilla_CreateIndicatorStyle(kEditor, INDIC_PLAIN, kBlue, 255, 255);
        std::string text;
        for (int line = 0; line < 100; ++line) text += line < 99 ? "abcdef\n" : "abcdef";
        Scintilla_SetPlainText(kEditor, text);
    }

    cairo_surface_t* Render(const StylesMapInfo* info) {
        int image = Scintilla_RenderStylesMap(kEditor, 3, 1, info, 0);
        EXPECT_EQ(image, StylesMapImage);
        return tk::ImageSurface(image);
    }

    int64_t redBlue_ = 0, greenBlack_ = 0, indicator_ = 0;
};

TEST_F(StylesMapTest, LinesMapToBoxesWithColumnsAndAMiddleStripe) {
    Scintilla_StyleChars(kEditor, 10 * 7 + 1, 2, redBlue_);  // line 10
    Scintilla_StyleChars(kEditor, 20 * 7, 1, redBlue_);      // line 20, two styles
    Scintilla_StyleChars(kEditor, 20 * 7 + 3, 2, greenBlack_);
    cairo_surface_t* strip = Render(nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(strip), 20);
    EXPECT_EQ(cairo_image_surface_get_height(strip), 300);
    // 100 lines in 300 pixels: line 10 is rows 30 to 32.
    const auto single = Runs({{7, kRed}, {7, kBlue}, {6, kRed}});
    for (int y : {30, 31, 32}) EXPECT_EQ(Row(strip, y), single) << y;
    EXPECT_EQ(Row(strip, 29), Runs({{20, kWhite}}));
    EXPECT_EQ(Row(strip, 33), Runs({{20, kWhite}}));
    // Two styles: two columns of 10, each with its stripe of 3 at 3 and 13.
    EXPECT_EQ(Row(strip, 61),
              Runs({{3, kRed}, {3, kBlue}, {4, kRed}, {3, kGreen}, {3, kBlack}, {4, kGreen}}));
}

// Styles are read a megabyte at a time; a run across that boundary, one ending on it and one
// beginning right after it come back as the editor holds them.
// With wrapping on, a line counts the visual lines the editor wrapped it into, which it does for
// what is in sight at once and for the rest in its idle time: the strip asks it for nothing more.
TEST_F(StylesMapTest, AWrappedLineTakesTheHeightOfItsVisualLines) {
    Scintilla_SetPlainText(kEditor, "");
    std::string text;
    for (int line = 0; line < 100; ++line)
        text += line == 10 ? std::string(300, 'w') + "\n" : "a\n";
    Scintilla_SetPlainText(kEditor, text);
    Scintilla_EnableLineWrapping(kEditor, SC_WRAP_CHAR, 0);
    Scintilla_StyleChars(kEditor, 10 * 2, 1, redBlue_);
    auto visual = [](int64_t line) { return Send(kEditor, SCI_VISIBLEFROMDOCLINE, line); };
    ASSERT_TRUE(testwait::PumpGtkUntil([&] { return visual(11) - visual(10) > 1; }));
    const double px = 300.0 / static_cast<double>(visual(101));
    const double bottom = static_cast<double>(visual(11)) * px;
    cairo_surface_t* strip = Render(nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Row(strip, static_cast<int>(10 * px) + 1)[0], kRed);
    EXPECT_EQ(Row(strip, static_cast<int>(bottom) - 1)[0], kRed);
    EXPECT_EQ(Row(strip, static_cast<int>(bottom) + 2), Runs({{20, kWhite}}));
}

TEST_F(StylesMapTest, StyleRunsAcrossTheReadingBoundaryStayWhole) {
    constexpr int64_t kMb = 1 << 20;
    Scintilla_SetPlainText(kEditor, std::string(2 * kMb + 100, 'a'));
    Scintilla_StyleChars(kEditor, kMb - 10, 20, redBlue_);
    Scintilla_StyleChars(kEditor, 2 * kMb - 5, 5, redBlue_);
    Scintilla_StyleChars(kEditor, 2 * kMb, 7, greenBlack_);
    const StylesMapSource source = ReadStylesMapSource(kEditor, nullptr);
    ASSERT_EQ(source.styleRuns.size(), 3u);
    EXPECT_EQ(source.styleRuns[0].start, kMb - 10);
    EXPECT_EQ(source.styleRuns[0].end, kMb + 10);
    EXPECT_EQ(source.styleRuns[0].style, redBlue_);
    EXPECT_EQ(source.styleRuns[1].start, 2 * kMb - 5);
    EXPECT_EQ(source.styleRuns[1].end, 2 * kMb);
    EXPECT_EQ(source.styleRuns[2].start, 2 * kMb);
    EXPECT_EQ(source.styleRuns[2].end, 2 * kMb + 7);
    EXPECT_EQ(source.styleRuns[2].style, greenBlack_);
}

// Every style run of the editor, read byte by byte.
std::vector<StyleRun> AllStyleRuns(int64_t editor) {
    const int64_t length = _ScintillaSendMessage(editor, SCI_GETLENGTH);
    std::vector<char> cells(static_cast<size_t>(2 * length + 2));
    Sci_TextRangeFull range{};
    range.chrg.cpMin = 0;
    range.chrg.cpMax = length;
    range.lpstrText = cells.data();
    _ScintillaSendMessage(editor, SCI_GETSTYLEDTEXTFULL, 0, reinterpret_cast<int64_t>(&range));
    std::vector<uint8_t> styles(static_cast<size_t>(length));
    for (size_t i = 0; i < styles.size(); ++i) styles[i] = static_cast<uint8_t>(cells[2 * i + 1]);
    return StyleRunsFromBytes(styles);
}

std::vector<std::tuple<int64_t, int64_t, int64_t>> Triples(const std::vector<StyleRun>& runs) {
    std::vector<std::tuple<int64_t, int64_t, int64_t>> out;
    for (const StyleRun& run : runs) out.emplace_back(run.start, run.end, run.style);
    return out;
}

// A render keeps what it read and rereads only what was restyled since: after every kind of
// change the strip's source still equals a reading of every byte.
TEST_F(StylesMapTest, KeptStylesFollowEveryChangeOfStylesAndText) {
    const int64_t a = redBlue_, b = greenBlack_;
    const int64_t e = kEditor;
    auto insert = [e](int64_t at, const char* text) {
        _ScintillaSendMessage(e, SCI_INSERTTEXT, at, reinterpret_cast<int64_t>(text));
    };
    auto remove = [e](int64_t at, int64_t length) {
        _ScintillaSendMessage(e, SCI_DELETERANGE, at, length);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"first runs",
         [&] { Scintilla_StyleChars(e, 10, 20, a), Scintilla_StyleChars(e, 40, 5, b); }},
        {"inside a run", [&] { Scintilla_StyleChars(e, 15, 3, b); }},
        {"over two runs' edges", [&] { Scintilla_StyleChars(e, 25, 17, a); }},
        {"next to a run of the same style", [&] { Scintilla_StyleChars(e, 45, 5, b); }},
        {"the same style again", [&] { Scintilla_StyleChars(e, 11, 2, a); }},
        {"several ranges",
         [&] {
             for (int64_t at = 100; at < 400; at += 30)
                 Scintilla_StyleChars(e, at, 7, at % 60 ? a : b);
         }},
        {"back to style 0", [&] { Scintilla_StyleChars(e, 0, 120, 0); }},
        {"inserted text", [&] { insert(200, "xy\nz"); }},
        {"restyled after an insertion", [&] { Scintilla_StyleChars(e, 198, 6, a); }},
        {"deleted text", [&] { _ScintillaSendMessage(e, SCI_DELETERANGE, 5, 300); }},
        {"cleared", [&] { Scintilla_ClearStyles(e); }},
        {"restyled after clearing", [&] { Scintilla_StyleChars(e, 2, 9, b); }},
        {"text set anew", [&] { Scintilla_SetPlainText(e, std::string(500, 'q') + "\nr"); }},
        {"styled after the new text", [&] { Scintilla_StyleChars(e, 499, 3, a); }},
        // Edits move the kept runs instead of having every style read again.
        {"styled for the edits",
         [&] {
             Scintilla_StyleChars(e, 10, 20, a), Scintilla_StyleChars(e, 30, 10, b);
             Scintilla_StyleChars(e, 50, 10, a);
         }},
        {"deleted between two runs of one style", [&] { remove(25, 30); }},
        {"a key inside a run", [&] { insert(15, "k"); }},
        {"a key at a run's start", [&] { insert(16, "k"); }},
        {"a key at a run's end", [&] { insert(15, "\xC3\xA9"); }},
        {"a deletion inside a run", [&] { remove(20, 3); }},
        {"edits and restyles before one read",
         [&] {
             Scintilla_StyleChars(e, 100, 5, b);
             insert(90, "abc");
             remove(95, 20);
             Scintilla_StyleChars(e, 60, 3, a);
             insert(61, "zz");
             remove(0, 12);
             insert(0, "new\nstart ");
             Scintilla_StyleChars(e, 2, 4, b);
         }},
    };
    ReadStylesMapSource(e, nullptr);
    for (const auto& [name, step] : steps) {
        step();
        const StylesMapSource source = ReadStylesMapSource(e, nullptr);
        EXPECT_EQ(Triples(source.styleRuns), Triples(AllStyleRuns(e))) << name;
        ASSERT_EQ(static_cast<int64_t>(source.lines.size()),
                  _ScintillaSendMessage(e, SCI_GETLINECOUNT))
            << name;
        const StylesMapLine& last = source.lines.back();
        EXPECT_EQ(last.end, _ScintillaSendMessage(e, SCI_GETLENGTH)) << name;
    }
}

// Each line as the editor gives its start and the end before its line end.
std::vector<std::pair<int64_t, int64_t>> EditorLines(int64_t e) {
    std::vector<std::pair<int64_t, int64_t>> lines;
    for (int64_t line = 0, n = _ScintillaSendMessage(e, SCI_GETLINECOUNT); line < n; ++line) {
        lines.emplace_back(_ScintillaSendMessage(e, SCI_POSITIONFROMLINE, line),
                           _ScintillaSendMessage(e, SCI_GETLINEENDPOSITION, line));
    }
    return lines;
}

std::vector<std::pair<int64_t, int64_t>> StripLines(int64_t e) {
    std::vector<std::pair<int64_t, int64_t>> lines;
    for (const StylesMapLine& line : ReadStylesMapSource(e, nullptr).lines) {
        lines.emplace_back(line.start, line.end);
    }
    return lines;
}

// The lines are found in the editor's bytes: each as the editor itself gives its start and the
// end before its line end, for LF, CR LF, a lone CR, mixed and doubled line ends, a zero byte,
// bytes that are no UTF-8, Unicode's line and paragraph separators and NEL (no line ends to the
// editor as it is set up), an empty text and one that ends with a line end.
TEST_F(StylesMapTest, LinesAreTheEditorsOwn) {
    const int64_t e = kEditor;
    using namespace std::string_literals;
    const std::string texts[] = {
        "",
        "one line",
        "a\nb\n",
        "a\r\nbc\r\n\r\nd",
        "lone\rcr\r",
        "\r\n\n\r\r\n\n",
        "mixed\r\n\xC3\xA9\rthen\nzero\0byte\r\n\xFF\xC3 end"s,
        "\n\n",
        "nel\xC2\x85ls\xE2\x80\xA8ps\xE2\x80\xA9"
        "end\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        _ScintillaSendMessage(e, SCI_CLEARALL);
        _ScintillaSendMessage(e, SCI_APPENDTEXT, static_cast<int64_t>(text.size()),
                              reinterpret_cast<int64_t>(text.data()));
        EXPECT_EQ(StripLines(e), EditorLines(e));
    }
}

// Edits after a read move the kept lines where they only move them (a typed key) and have them
// read again where they make, part, join or remove line ends: after each step the lines are the
// editor's.
TEST_F(StylesMapTest, LinesFollowEveryEdit) {
    const int64_t e = kEditor;
    auto insert = [e](int64_t at, const char* text) {
        _ScintillaSendMessage(e, SCI_INSERTTEXT, at, reinterpret_cast<int64_t>(text));
    };
    auto remove = [e](int64_t at, int64_t length) {
        _ScintillaSendMessage(e, SCI_DELETERANGE, at, length);
    };
    Scintilla_SetPlainText(e, "first\r\nsecond\n\nfourth\rfifth\r\n\xC3\xA9 end");
    StripLines(e);
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"a key inside a line", [&] { insert(2, "k"); }},
        {"a key at a line's start", [&] { insert(8, "k"); }},
        {"a key before a CR LF", [&] { insert(6, "\xC3\xA9"); }},
        {"a key on an empty line", [&] { insert(18, "k"); }},
        {"a key after a lone CR", [&] { insert(27, "k"); }},
        {"a key at the end", [&] { insert(_ScintillaSendMessage(e, SCI_GETLENGTH), "!"); }},
        {"a deletion inside a line", [&] { remove(1, 3); }},
        {"several keys and deletions", [&] { insert(0, "ab"), remove(12, 2), insert(20, "cd"); }},
        {"a key between CR and LF", [&] { insert(8, "x"); }},
        {"that key deleted", [&] { remove(8, 1); }},
        {"a line end typed", [&] { insert(3, "\n"); }},
        {"a line end deleted", [&] { remove(3, 1); }},
        {"a CR deleted before an LF", [&] { remove(7, 1); }},
        {"a key and a line end", [&] { insert(1, "q"), insert(4, "\r"); }},
        {"many keys",
         [&] {
             for (int i = 0; i < 40; ++i) insert(5, "m");
         }},
    };
    for (const auto& [name, step] : steps) {
        step();
        EXPECT_EQ(StripLines(e), EditorLines(e)) << name;
    }
}

TEST_F(StylesMapTest, ExcludedIndicatorIsNeverDrawn) {
    Scintilla_IndicateChars(kEditor, 50 * 7, 3, indicator_);
    StylesMapInfo info;
    info.entries.push_back(StylesMapEntry{indicator_, 1, 0, 1, 0});
    EXPECT_EQ(Row(Render(&info), 151), Runs({{20, kWhite}}));
    EXPECT_EQ(Row(Render(nullptr), 151), Runs({{20, kBlue}}));
}

TEST_F(StylesMapTest, AnEditorWithoutHeightGivesOneWhiteRow) {
    tk::ResizeGadget(kEditor, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone),
                     static_cast<int>(tk::kNone), 0);
    Scintilla_StyleChars(kEditor, 0, 3, redBlue_);
    cairo_surface_t* strip = Render(nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(cairo_image_surface_get_height(strip), 1);
    EXPECT_EQ(Row(strip, 0), Runs({{20, kWhite}}));
}

TEST_F(StylesMapTest, ImageGadgetKeepsThePictureTheNextRenderFrees) {
    Scintilla_StyleChars(kEditor, 0, 3, redBlue_);
    const int gadget = tk::ImageGadget(4302, kWindow, 420, 10, 20, 300,
                                       Scintilla_RenderStylesMap(kEditor, 3, 1, nullptr, 0));
    gadgets_.push_back(gadget);
    const int first = StylesMapImage;
    Render(nullptr);
    EXPECT_FALSE(tk::IsImage(first));
    cairo_surface_t* shown = nullptr;
    g_object_get(tk::GadgetWidget(gadget), "surface", &shown, nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(cairo_image_surface_get_height(shown), 300);
    EXPECT_EQ(Pixel(shown, 0, 0), kRed);
    cairo_surface_destroy(shown);
}

// The picture an image gadget shows, or null.
cairo_surface_t* Shown(int gadget) {
    cairo_surface_t* shown = nullptr;
    g_object_get(tk::GadgetWidget(gadget), "surface", &shown, nullptr);
    return shown;
}

TEST_F(ResultsTest, StripsFollowTheMainWindowsResize) {
    SetRegex("b");
    SetSample("a\nb\nc");
    RefreshResultVisualizer();
    cairo_surface_t* before = Shown(gadget::VisualizerStrip);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(cairo_image_surface_get_height(before), tk::GadgetHeight(gadget::ResultVisualizer));
    cairo_surface_destroy(before);

    const int height = tk::GadgetHeight(gadget::ResultVisualizer);
    tk::ResizeWindow(gadget::MainWindow, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone),
                     tk::WindowWidth(gadget::MainWindow) + 60,
                     tk::WindowHeight(gadget::MainWindow) + 100);
    testwait::RunPassesUntil([&] {
        cairo_surface_t* now = Shown(gadget::VisualizerStrip);
        const int shown = now ? cairo_image_surface_get_height(now) : 0;
        if (now) cairo_surface_destroy(now);
        return shown == height + 50;
    });
    ASSERT_EQ(tk::GadgetHeight(gadget::ResultVisualizer), height + 50);
    for (int strip : {gadget::VisualizerStrip, gadget::SampleStrip}) {
        cairo_surface_t* now = Shown(strip);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(cairo_image_surface_get_height(now), height + 50) << strip;
        cairo_surface_destroy(now);
    }
    // Without the exclusion list the middle line's match is drawn in the match colour.
    cairo_surface_t* now = Shown(gadget::VisualizerStrip);
    EXPECT_EQ(Pixel(now, 0, (height + 50) / 2), 0x00FCFF);
    cairo_surface_destroy(now);
}

}  // namespace
