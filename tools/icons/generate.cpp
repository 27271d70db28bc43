// Draws the program's small pictures, 16 x 16 with alpha: the fifteen toolbar pictures
// (toolbar-00.png ... toolbar-14.png, in the order of the standard picture numbers) and the
// three check-box pictures of the list requester. Build and redraw (from the repository root):
//   cmake -S tools/icons -B build-icons && cmake --build build-icons
//   build-icons/icons_generate resources/data
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every picture is 16 x 16 pixels.
constexpr int kSize = 16;
constexpr double kPi = 3.14159265358979;

// Channels of 0 to 255 become cairo's 0 to 1; alpha defaults to opaque.
void Rgb(cairo_t* cr, int r, int g, int b, double a = 1.0) {
    cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a);
}

// A filled shape with a one-pixel outline on whole pixels.
void FillStroke(cairo_t* cr, int fr, int fg, int fb, int sr, int sg, int sb) {
    Rgb(cr, fr, fg, fb);
    // fill_preserve keeps the path so the same shape is outlined next; the outline color and
    // 1-pixel width stay set afterwards.
    cairo_fill_preserve(cr);
    Rgb(cr, sr, sg, sb);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// x, y, w and h are whole pixels; the 0.5 offsets centre the 1-pixel outline on a pixel row so it
// covers one row instead of blurring over two.
void Page(cairo_t* cr, double x, double y, double w, double h) {
    const double fold = 3;
    cairo_move_to(cr, x + 0.5, y + 0.5);
    cairo_line_to(cr, x + w - fold + 0.5, y + 0.5);
    cairo_line_to(cr, x + w + 0.5, y + fold + 0.5);
    cairo_line_to(cr, x + w + 0.5, y + h + 0.5);
    cairo_line_to(cr, x + 0.5, y + h + 0.5);
    cairo_close_path(cr);
    FillStroke(cr, 255, 255, 255, 96, 96, 96);
    // The crease of the 3-pixel folded corner, stroked in the grey and width FillStroke left set.
    cairo_move_to(cr, x + w - fold + 0.5, y + 0.5);
    cairo_line_to(cr, x + w - fold + 0.5, y + fold + 0.5);
    cairo_line_to(cr, x + w + 0.5, y + fold + 0.5);
    cairo_stroke(cr);
}

void TextLines(cairo_t* cr, double x, double y, double w, int lines) {
    Rgb(cr, 150, 150, 170);
    for (int i = 0; i < lines; ++i) {
        // One-pixel bars on every second row, filled together.
        cairo_rectangle(cr, x, y + 2 * i, w, 1);
    }
    cairo_fill(cr);
}

void Scissors(cairo_t* cr) {
    cairo_set_line_width(cr, 1.5);
    Rgb(cr, 110, 110, 120);
    cairo_move_to(cr, 4, 1);
    cairo_line_to(cr, 10, 11);
    cairo_move_to(cr, 12, 1);
    cairo_line_to(cr, 6, 11);
    cairo_stroke(cr);
    // Stroking inside the loop clears the path, so the second ring does not begin with a line from
    // the first ring's end.
    for (double cx : {4.5, 11.5}) {
        cairo_arc(cr, cx, 12.5, 2.5, 0, 2 * kPi);
        Rgb(cr, 200, 30, 30);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
}

void TwoPages(cairo_t* cr) {
    Page(cr, 1, 1, 9, 11);
    TextLines(cr, 3, 4, 5, 3);
    // Drawn second, this page covers the lower right of the first.
    Page(cr, 6, 4, 9, 11);
    TextLines(cr, 8, 8, 5, 3);
}

void Clipboard(cairo_t* cr) {
    cairo_rectangle(cr, 1.5, 2.5, 11, 13);
    FillStroke(cr, 190, 140, 70, 110, 75, 30);
    cairo_rectangle(cr, 4.5, 1.5, 5, 3);
    FillStroke(cr, 170, 170, 180, 90, 90, 100);
    Page(cr, 7, 6, 8, 9);
    TextLines(cr, 9, 9, 4, 3);
}

// A green arrow on a quarter circle; forward turns to the right.
void TurningArrow(cairo_t* cr, bool forward) {
    if (forward) {
        // Mirrors left and right, so x becomes 16 - x; each picture has its own context, so the
        // transform ends with it.
        cairo_translate(cr, kSize, 0);
        cairo_scale(cr, -1, 1);
    }
    cairo_set_line_width(cr, 2.5);
    Rgb(cr, 40, 150, 40);
    cairo_arc(cr, 8, 11, 5.5, -kPi, -kPi / 2 + 0.2);
    cairo_arc_negative(cr, 8, 11, 5.5, -kPi / 2 + 0.2, -kPi / 2);
    cairo_new_path(cr);
    // An arc of radius 6 around 7, 13 from its top at 7, 7 to 13, 13, stroked 2.5 wide.
    cairo_arc(cr, 7, 13, 6, -kPi / 2, 0);
    cairo_stroke(cr);
    // The head's base stands at x 7 over the arc's start, and its tip points left to 1, 7.
    cairo_move_to(cr, 1, 7);
    cairo_line_to(cr, 7, 2);
    cairo_line_to(cr, 7, 12);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void StopDisc(cairo_t* cr) {
    cairo_arc(cr, 8, 8, 7, 0, 2 * kPi);
    FillStroke(cr, 220, 30, 30, 150, 10, 10);
    Rgb(cr, 255, 255, 255);
    cairo_rectangle(cr, 4, 7, 8, 2);
    cairo_fill(cr);
}

void BlankPage(cairo_t* cr) { Page(cr, 3, 1, 10, 14); }

void OpenFolder(cairo_t* cr) {
    cairo_move_to(cr, 0.5, 3.5);
    cairo_line_to(cr, 5.5, 3.5);
    cairo_line_to(cr, 6.5, 4.5);
    cairo_line_to(cr, 13.5, 4.5);
    cairo_line_to(cr, 13.5, 14.5);
    cairo_line_to(cr, 0.5, 14.5);
    cairo_close_path(cr);
    FillStroke(cr, 220, 180, 60, 150, 110, 20);
    // The page lies between the folder's back and the front flap drawn after it, so only its top
    // shows.
    Page(cr, 4, 1, 8, 9);
    cairo_move_to(cr, 3.5, 8.5);
    cairo_line_to(cr, 15.5, 8.5);
    cairo_line_to(cr, 13.5, 14.5);
    cairo_line_to(cr, 0.5, 14.5);
    cairo_close_path(cr);
    FillStroke(cr, 245, 210, 100, 150, 110, 20);
}

void Floppy(cairo_t* cr) {
    cairo_move_to(cr, 1.5, 1.5);
    cairo_line_to(cr, 13.5, 1.5);
    cairo_line_to(cr, 14.5, 2.5);
    cairo_line_to(cr, 14.5, 14.5);
    cairo_line_to(cr, 1.5, 14.5);
    cairo_close_path(cr);
    FillStroke(cr, 50, 80, 160, 20, 40, 100);
    cairo_rectangle(cr, 4, 2, 8, 5);
    Rgb(cr, 240, 240, 240);
    cairo_fill(cr);
    cairo_rectangle(cr, 9, 3, 2, 3);
    Rgb(cr, 50, 80, 160);
    cairo_fill(cr);
    cairo_rectangle(cr, 4, 10, 8, 4);
    Rgb(cr, 200, 200, 210);
    cairo_fill(cr);
}

void Printer(cairo_t* cr) {
    Page(cr, 4, 1, 8, 5);
    cairo_rectangle(cr, 1.5, 6.5, 13, 6);
    FillStroke(cr, 190, 190, 200, 90, 90, 100);
    Page(cr, 4, 10, 8, 5);
    Rgb(cr, 40, 160, 40);
    cairo_rectangle(cr, 11, 8, 2, 1);
    cairo_fill(cr);
}

void PrinterPlus(cairo_t* cr) {
    Printer(cr);
    Rgb(cr, 30, 150, 30);
    // A plus centred at 12, 3 from two overlapping bars, filled at once over the printer.
    cairo_rectangle(cr, 11, 0, 2, 6);
    cairo_rectangle(cr, 9, 2, 6, 2);
    cairo_fill(cr);
}

void Gear(cairo_t* cr) {
    Rgb(cr, 128, 128, 128);
    for (int i = 0; i < 8; ++i) {
        cairo_save(cr);
        cairo_translate(cr, 8, 8);
        // Eight teeth 45 degrees apart; save and restore undo each tooth's rotation before the
        // next.
        cairo_rotate(cr, i * kPi / 4);
        // Teeth span 3.5 to 7.5 pixels from the centre, overlapping the disc of radius 5.
        cairo_rectangle(cr, -1.5, -7.5, 3, 4);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_arc(cr, 8, 8, 5, 0, 2 * kPi);
    cairo_fill(cr);
    // The hole shows what lies behind the picture.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_arc(cr, 8, 8, 2, 0, 2 * kPi);
    cairo_fill(cr);
    // Back to normal blending for anything drawn later.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void HelpDisc(cairo_t* cr) {
    cairo_arc(cr, 8, 8, 7, 0, 2 * kPi);
    FillStroke(cr, 40, 90, 210, 20, 50, 140);
    Rgb(cr, 255, 255, 255);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 12);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "?", &e);
    // Subtracting the bearings centres the ink of "?" on 8, 8 rather than its origin.
    cairo_move_to(cr, 8 - e.width / 2 - e.x_bearing, 8 - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, "?");
}

void Binoculars(cairo_t* cr) {
    Rgb(cr, 60, 60, 70);
    cairo_rectangle(cr, 2, 3, 4, 6);
    cairo_rectangle(cr, 10, 3, 4, 6);
    cairo_rectangle(cr, 6, 6, 4, 2);
    cairo_fill(cr);
    // FillStroke ends each circle with a stroke, so the two lenses stay separate shapes.
    for (double cx : {4.0, 12.0}) {
        cairo_arc(cr, cx, 11, 3.5, 0, 2 * kPi);
        FillStroke(cr, 90, 140, 200, 40, 40, 50);
    }
}

void CircleArrows(cairo_t* cr) {
    Rgb(cr, 40, 150, 40);
    cairo_set_line_width(cr, 2);
    for (int i = 0; i < 2; ++i) {
        cairo_save(cr);
        cairo_translate(cr, 8, 8);
        // The second arrow is the first turned half a circle about the centre.
        cairo_rotate(cr, i * kPi);
        cairo_arc(cr, 0, 0, 5.5, kPi * 0.1, kPi * 0.75);
        cairo_stroke(cr);
        // The head at the arc's end, pointing along the circle.
        const double a = kPi * 0.75;
        // At 135 degrees: about -3.89, 3.89 from the centre, where the arc ends.
        const double x = 5.5 * std::cos(a), y = 5.5 * std::sin(a);
        cairo_move_to(cr, x - 3, y - 1);
        cairo_line_to(cr, x + 2, y - 2.5);
        cairo_line_to(cr, x + 0.5, y + 3);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

void Box(cairo_t* cr, double x, double y, double size) {
    // size is the span between the outline's centres; the 0.5 keeps the outline on whole pixels.
    cairo_rectangle(cr, x + 0.5, y + 0.5, size, size);
    FillStroke(cr, 255, 255, 255, 60, 60, 70);
}

void Tick(cairo_t* cr, double x, double y, double size) {
    Rgb(cr, 20, 120, 20);
    cairo_set_line_width(cr, 2);
    // Points scale with size: with 1, 1, 14 the tick runs from 3.8, 8 down to 6.88, 11.5 and up to
    // 12.48, 4.08.
    cairo_move_to(cr, x + size * 0.2, y + size * 0.5);
    cairo_line_to(cr, x + size * 0.42, y + size * 0.75);
    cairo_line_to(cr, x + size * 0.82, y + size * 0.22);
    cairo_stroke(cr);
}

void CheckAll(cairo_t* cr) {
    Box(cr, 1, 1, 13);
    Tick(cr, 1, 1, 14);
}

void CheckNone(cairo_t* cr) { Box(cr, 1, 1, 13); }

void CheckInverse(cairo_t* cr) {
    // The empty box is drawn first, so the ticked box covers its lower right.
    Box(cr, 0, 0, 9);
    Box(cr, 5, 5, 10);
    Tick(cr, 5, 5, 11);
}

// name is the file written into the output folder; draw paints onto a fresh picture.
struct Picture {
    std::string name;
    std::function<void(cairo_t*)> draw;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-folder\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // The file names fix each picture's place; the lambdas bind TurningArrow's direction to fit
    // the one-argument draw.
    const std::vector<Picture> pictures = {
        {"toolbar-00.png", Scissors},
        {"toolbar-01.png", TwoPages},
        {"toolbar-02.png", Clipboard},
        {"toolbar-03.png", [](cairo_t* cr) { TurningArrow(cr, false); }},
        {"toolbar-04.png", [](cairo_t* cr) { TurningArrow(cr, true); }},
        {"toolbar-05.png", StopDisc},
        {"toolbar-06.png", BlankPage},
        {"toolbar-07.png", OpenFolder},
        {"toolbar-08.png", Floppy},
        {"toolbar-09.png", PrinterPlus},
        {"toolbar-10.png", Gear},
        {"toolbar-11.png", HelpDisc},
        {"toolbar-12.png", Binoculars},
        {"toolbar-13.png", CircleArrows},
        {"toolbar-14.png", Printer},
        {"check-all.png", CheckAll},
        {"check-none.png", CheckNone},
        {"check-inverse.png", CheckInverse},
    };
    int status = 0;
    for (const Picture& p : pictures) {
        // A new ARGB32 image surface starts fully transparent, so anything left undrawn stays
        // see-through.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
        cairo_t* cr = cairo_create(surface);
        p.draw(cr);
        cairo_destroy(cr);
        const std::string path = folder + "/" + p.name;
        // A failed write is reported and remembered, and the remaining pictures are still drawn.
        if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            status = 1;
        }
        cairo_surface_destroy(surface);
    }
    return status;
}
