// Draws the cheat-sheet picture from cheatsheet.txt: a title ("= "), section headings ("# ")
// and rows of syntax and meaning separated by a tab, flowed into two columns of a 763 x 1037
// page. Build and redraw (from the repository root):
//   cmake -S tools/cheatsheet -B build-cheatsheet && cmake --build build-cheatsheet
//   build-cheatsheet/cheatsheet_generate tools/cheatsheet/cheatsheet.txt
//   resources/data/cheatsheet.png
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Page size in pixels; the picture is made exactly this size.
constexpr int kWidth = 763;
constexpr int kHeight = 1037;
constexpr double kMargin = 16;
constexpr double kGutter = 18;
// Each column's share for the syntax; the meaning starts this far right of the column's left edge.
constexpr double kSyntaxWidth = 132;
constexpr double kRowGap = 2;

struct Row {
    enum Kind { Title, Heading, Entry } kind;
    std::string syntax, meaning;
};

// A missing or unreadable file gives no rows, and a blank page is written.
std::vector<Row> ReadRows(const char* path) {
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // rfind at position 0 tests for a prefix: "= Cheats" becomes a Title with text "Cheats".
        if (line.rfind("= ", 0) == 0) {
            rows.push_back({Row::Title, line.substr(2), ""});
        } else if (line.rfind("# ", 0) == 0) {
            rows.push_back({Row::Heading, line.substr(2), ""});
        } else {
            // Only the first tab splits; a line without one is all syntax with an empty meaning.
            size_t tab = line.find('\t');
            rows.push_back({Row::Entry, line.substr(0, tab),
                            tab == std::string::npos ? "" : line.substr(tab + 1)});
        }
    }
    return rows;
}

// The caller owns the returned layout and must g_object_unref it.
PangoLayout* MakeLayout(cairo_t* cr, const char* font, const std::string& text, double width) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // Pango widths count 1/PANGO_SCALE pixels; text wraps at words and breaks a word too long for
    // the width between characters.
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

double LayoutHeight(PangoLayout* layout) {
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    return h;
}

void Show(cairo_t* cr, PangoLayout* layout, double x, double y, double r, double g, double b) {
    cairo_set_source_rgb(cr, r, g, b);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s cheatsheet.txt out.png\n", argv[0]);
        return 2;
    }
    std::vector<Row> rows = ReadRows(argv[1]);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    // (763 - 2 * 16 - 18) / 2 = 356.5 pixels per column, leaving 356.5 - 132 = 224.5 for the
    // meaning.
    const double columnWidth = (kWidth - 2 * kMargin - kGutter) / 2;
    // Top of both columns: the margin, or the line below the title once one is drawn.
    double top = kMargin;
    double x = kMargin, y = top;
    int column = 0;
    for (const Row& row : rows) {
        if (row.kind == Row::Title) {
            PangoLayout* l =
                MakeLayout(cr, "Liberation Sans Bold 15", row.syntax, kWidth - 2 * kMargin);
            Show(cr, l, kMargin, kMargin, 0.1, 0.2, 0.45);
            // 10 pixels below the title; the 1.5-pixel rule sits 5 pixels above this line.
            top = kMargin + LayoutHeight(l) + 10;
            cairo_set_source_rgb(cr, 0.1, 0.2, 0.45);
            cairo_rectangle(cr, kMargin, top - 5, kWidth - 2 * kMargin, 1.5);
            cairo_fill(cr);
            y = top;
            g_object_unref(l);
            continue;
        }
        PangoLayout* syntax = nullptr;
        PangoLayout* meaning = nullptr;
        double height;
        if (row.kind == Row::Heading) {
            syntax = MakeLayout(cr, "Liberation Sans Bold 10.5", row.syntax, columnWidth);
            height = LayoutHeight(syntax) + 8;
        } else {
            syntax = MakeLayout(cr, "Liberation Mono Bold 8.5", row.syntax, kSyntaxWidth - 6);
            meaning =
                MakeLayout(cr, "Liberation Sans 8.5", row.meaning, columnWidth - kSyntaxWidth);
            // A row is as tall as its taller, possibly wrapped, part plus the gap.
            height = std::max(LayoutHeight(syntax), LayoutHeight(meaning)) + kRowGap;
        }
        // A heading never ends a column.
        double needed = row.kind == Row::Heading ? height + 30 : height;
        // The bottom limit is 1037 - 16 = 1021; a heading asks for 30 pixels more than itself, so
        // it moves on unless some room is left under it.
        if (y + needed > kHeight - kMargin) {
            // Only two columns: overflowing the second exits with 1 and writes no picture.
            if (++column > 1) {
                std::fprintf(stderr, "the text does not fit on the page\n");
                return 1;
            }
            x = kMargin + columnWidth + kGutter;
            y = top;
        }
        if (row.kind == Row::Heading) {
            // 4 more pixels separate a heading from the rows above it, but not at a column's top.
            if (y > top) y += 4;
            cairo_set_source_rgb(cr, 0.90, 0.93, 0.98);
            // The band reaches 4 pixels past the column on each side and leaves 4 of the heading's
            // 8 extra pixels below it.
            cairo_rectangle(cr, x - 4, y, columnWidth + 8, height - 4);
            cairo_fill(cr);
            Show(cr, syntax, x, y + 2, 0.1, 0.2, 0.45);
            y += height;
        } else {
            Show(cr, syntax, x, y, 0.55, 0.1, 0.1);
            Show(cr, meaning, x + kSyntaxWidth, y, 0.1, 0.1, 0.1);
            y += height;
            // Only entries have a meaning layout; a heading's stays null.
            g_object_unref(meaning);
        }
        g_object_unref(syntax);
    }
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(surface, argv[2]);
    cairo_surface_destroy(surface);
    // Exit codes: 2 for wrong arguments, 1 for a page that does not fit or a failed write, 0 on
    // success.
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
