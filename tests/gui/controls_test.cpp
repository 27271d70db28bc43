// The main window as people use it: the Group-ID spin by its buttons and keys, the keyboard
// focus order and Tab in the editors, texts that fit their boxes, and text that stays readable
// on the window's fixed background in a light and a dark theme and with a larger font.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Scintilla.h"
#include "app/gadget_numbers.h"
#include "app/panels/result_list.h"
#include "editor/scintilla_core.h"
#include "tests/gui/result_test_fixture.h"
#include "tests/gui/run_until.h"
#include "tests/gui/workbench_fixture.h"
#include "tests/support/x_input.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/list_view.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

using workbench_test::RunFor;

void Settle() {
    while (gtk_events_pending()) gtk_main_iteration();
}

GtkWidget* Named(GtkWidget* root, const char* name) {
    if (g_strcmp0(gtk_widget_get_name(root), name) == 0) return root;
    if (!GTK_IS_CONTAINER(root)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(root));
    GtkWidget* found = nullptr;
    for (GList* l = children; l && !found; l = l->next) found = Named(GTK_WIDGET(l->data), name);
    g_list_free(children);
    return found;
}

// The label widget that shows a text or check-box gadget's text.
// The gadgets of the window that show a text of their own.
const int kTexts[] = {gadget::RegexLabel,      gadget::SampleLabel,      gadget::ResultListLabel,
                      gadget::VisualizerLabel, gadget::InformationLabel, gadget::TokenViewerLabel,
                      gadget::GroupIdLabel,    gadget::DotAll,           gadget::Extended,
                      gadget::MultiLine,       gadget::AnyNewLine,       gadget::NoCase,
                      gadget::Refresh,         gadget::ShowTokens,       gadget::NormalizeLfs};

GtkWidget* TextLabel(int gadget) {
    GtkWidget* w = tk::GadgetWidget(gadget);
    return GTK_IS_LABEL(w) ? w : gtk_bin_get_child(GTK_BIN(w));
}

// The main window's content drawn as it shows.
cairo_surface_t* Draw() {
    Settle();
    GtkWidget* window = tk::WindowWidget(gadget::MainWindow);
    const int width = gtk_widget_get_allocated_width(window);
    const int height = gtk_widget_get_allocated_height(window);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(window, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}
// The brightness (0..255) of the darkest and of the most common pixel inside a gadget's box,
// or inside an area of its widget.
std::pair<int, int> InkAndBackground(cairo_surface_t* surface, int gadget,
                                     GdkRectangle area = {0, 0, -1, -1}) {
    GtkWidget* w = tk::GadgetWidget(gadget);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(w, tk::WindowWidget(gadget::MainWindow), area.x, area.y, &x,
                                     &y);
    const int width = area.width >= 0 ? area.width : gtk_widget_get_allocated_width(w);
    const int height = area.height >= 0 ? area.height : gtk_widget_get_allocated_height(w);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<int> counts(256, 0);
    int darkest = 255;
    for (int row = y; row < y + height; ++row) {
        for (int col = x; col < x + width; ++col) {
            const unsigned char* p = data + row * stride + col * 4;
            const int v = (p[0] + p[1] + p[2]) / 3;
            darkest = std::min(darkest, v);
            ++counts[static_cast<size_t>(v)];
        }
    }
    const int common =
        static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    return {darkest, common};
}

// A turn of the mouse wheel over the gadget's field.
void Wheel(int gadget, GdkScrollDirection direction) {
    GtkWidget* field = tk::GadgetWidget(gadget);
    GdkEvent* ev = gdk_event_new(GDK_SCROLL);
    ev->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(field)));
    ev->scroll.send_event = TRUE;
    ev->scroll.direction = direction;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(field));
    if (seat) gdk_event_set_device(ev, gdk_seat_get_pointer(seat));
    gtk_widget_event(field, ev);
    gdk_event_free(ev);
    Settle();
}

class ControlsTest : public workbench_test::WorkbenchTest {
  protected:
    void TearDown() override {
        GtkSettings* settings = gtk_settings_get_default();
        gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
        gtk_settings_reset_property(settings, "gtk-font-name");
        workbench_test::WorkbenchTest::TearDown();
    }
    static void Key(int keyval) {
        tk::testing::SimulateKey(gadget::MainWindow, keyval);
        Settle();
    }
};

TEST_F(ControlsTest, TheGroupIdSpinChangesByItsButtonsAndKeysWithinItsRange) {
    const int spin = gadget::GroupId;
    GtkWidget* box = gtk_widget_get_parent(tk::GadgetWidget(spin));
    GtkWidget* up = Named(box, "tk-spin-up");
    GtkWidget* down = Named(box, "tk-spin-down");
    ASSERT_TRUE(up && down);
    EXPECT_TRUE(gtk_widget_is_sensitive(up));
    tk::SetActiveGadget(spin);
    struct Step {
        const char* what;
        std::function<void()> act;
        int64_t value;
    };
    const Step steps[] = {
        {"+ button", [up] { gtk_button_clicked(GTK_BUTTON(up)); }, 1},
        {"Up", [] { Key(GDK_KEY_Up); }, 2},
        {"Down", [] { Key(GDK_KEY_Down); }, 1},
        {"Page Up", [] { Key(GDK_KEY_Page_Up); }, 11},
        {"Page Down", [] { Key(GDK_KEY_Page_Down); }, 1},
        {"- button", [down] { gtk_button_clicked(GTK_BUTTON(down)); }, 0},
        {"Page Down at the bottom", [] { Key(GDK_KEY_Page_Down); }, -2},
        {"- button at the bottom", [down] { gtk_button_clicked(GTK_BUTTON(down)); }, -2},
        {"wheel up", [spin] { Wheel(spin, GDK_SCROLL_UP); }, -1},
        {"wheel down", [spin] { Wheel(spin, GDK_SCROLL_DOWN); }, -2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        tk::FlushEvents();
        s.act();
        EXPECT_EQ(tk::GetGadgetState(spin), s.value);
        EXPECT_EQ(tk::GetGadgetText(spin), std::to_string(s.value));
    }
    // A change by the user is a gadget event, as the wheel's was.
    tk::FlushEvents();
    Key(GDK_KEY_Up);
    EXPECT_EQ(tk::WindowEvent(), tk::EventGadget);
    EXPECT_EQ(tk::EventGadgetNumber(), spin);
    EXPECT_EQ(tk::EventKind(), tk::EventTypeChange);
    // Typing is refused: the field takes no text.
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(tk::GadgetWidget(spin))));
}

TEST_F(ControlsTest, TheLowestGroupIdIsShownWholeInTheSpin) {
    tk::SetGadgetState(gadget::GroupId, -2);
    Settle();
    GtkEntry* entry = GTK_ENTRY(tk::GadgetWidget(gadget::GroupId));
    EXPECT_STREQ(gtk_entry_get_text(entry), "-2");
    GdkRectangle area;
    gtk_entry_get_text_area(entry, &area);
    int textWidth = 0;
    pango_layout_get_pixel_size(gtk_entry_get_layout(entry), &textWidth, nullptr);
    EXPECT_GE(area.width, textWidth);
    EXPECT_LE(gtk_widget_get_allocated_width(gtk_widget_get_parent(GTK_WIDGET(entry))), 45);
}

// What a person types first, with real keys through the X server, goes into the expression: the
// regex editor has the keyboard when the window first shows, and no option box is ticked.
TEST_F(ControlsTest, TheFirstKeysGoIntoTheRegexEditor) {
    testsupport::GiveKeyboardTo(tk::WindowWidget(gadget::MainWindow));
    EXPECT_EQ(tk::FocusedGadget(gadget::MainWindow), gadget::RegexEditor);
    for (unsigned key : {GDK_KEY_a, GDK_KEY_b, GDK_KEY_space, GDK_KEY_c}) {
        ASSERT_TRUE(testwait::TapKeyHandled(key));
    }
    EXPECT_EQ(std::string(Scintilla_GetText(gadget::RegexEditor, 0)), "ab c");
    for (int box : {gadget::DotAll, gadget::Extended, gadget::MultiLine, gadget::AnyNewLine,
                    gadget::NoCase}) {
        EXPECT_EQ(tk::GetGadgetState(box), 0) << box;
    }
}

TEST_F(ControlsTest, TabMovesTheFocusInReadingOrderAndLeavesTheEditors) {
    // Top to bottom: the regex editor, then the column of options beside it (which starts
    // beside the editor's caption), the rest of the window after them.
    const int expected[] = {
        gadget::RegexEditor,      gadget::DotAll,       gadget::Extended,   gadget::MultiLine,
        gadget::AnyNewLine,       gadget::NoCase,       gadget::ShowTokens, gadget::TokenTree,
        gadget::InformationPanel, gadget::Refresh,      gadget::GroupId,    gadget::ResultList,
        gadget::NormalizeLfs,     gadget::SampleEditor,
    };
    // The window has the keyboard, as when a person types into it: GTK moves the focus on a Tab
    // only within the window that has it. The keys go through the X server.
    testsupport::GiveKeyboardTo(tk::WindowWidget(gadget::MainWindow));
    tk::SetActiveGadget(expected[0]);
    Settle();
    std::vector<int> forward{tk::FocusedGadget(gadget::MainWindow)};
    for (size_t i = 1; i < std::size(expected); ++i) {
        ASSERT_TRUE(testwait::TapKeyHandled(GDK_KEY_Tab));
        forward.push_back(tk::FocusedGadget(gadget::MainWindow));
    }
    EXPECT_EQ(forward, std::vector<int>(std::begin(expected), std::end(expected)));
    // The sample editor takes a Tab as a TAB and keeps the focus...
    ASSERT_TRUE(testwait::TapKeyHandled(GDK_KEY_Tab));
    EXPECT_EQ(tk::FocusedGadget(gadget::MainWindow), gadget::SampleEditor);
    EXPECT_EQ(std::string(Scintilla_GetText(gadget::SampleEditor, 0)), "\t");
    // ...but Shift+Tab leaves it backwards, and goes on through the read-only information panel
    // and the regex editor, as it leaves every editor.
    std::vector<int> backward{tk::FocusedGadget(gadget::MainWindow)};
    for (size_t i = 1; i < std::size(expected); ++i) {
        ASSERT_TRUE(testwait::TapKeyHandled(GDK_KEY_Tab, true));
        backward.push_back(tk::FocusedGadget(gadget::MainWindow));
    }
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, std::vector<int>(std::begin(expected), std::end(expected)));
    // Neither Tab nor Shift+Tab put a TAB into the expression, nor took one out of the sample.
    EXPECT_EQ(std::string(Scintilla_GetText(gadget::RegexEditor, 0)).find('\t'), std::string::npos);
    EXPECT_EQ(std::string(Scintilla_GetText(gadget::SampleEditor, 0)), "\t");
}

TEST_F(ControlsTest, EveryTextFitsItsBoxAndTheInformationValuesLineUp) {
    for (int gadget : kTexts) {
        SCOPED_TRACE(tk::GetGadgetText(gadget));
        GtkWidget* label = TextLabel(gadget);
        PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
        int natural = 0;
        gtk_widget_get_preferred_width(label, nullptr, &natural);
        EXPECT_FALSE(pango_layout_is_ellipsized(layout))
            << "needs " << natural << " has " << gtk_widget_get_allocated_width(label);
    }
    // Each value starts in the same column, clear of the longest name.
    const int64_t panel = gadget::InformationPanel;
    std::vector<int64_t> columns;
    for (int line = 0; line < 4; ++line) {
        const int64_t start = _ScintillaSendMessage(panel, SCI_POSITIONFROMLINE, line);
        const int64_t end = _ScintillaSendMessage(panel, SCI_GETLINEENDPOSITION, line);
        int64_t value = start;
        for (int64_t p = start; p < end; ++p) {
            if (_ScintillaSendMessage(panel, SCI_GETCHARAT, p) == '\t') value = p + 1;
        }
        ASSERT_GT(value, start) << "line " << line;
        columns.push_back(_ScintillaSendMessage(panel, SCI_POINTXFROMPOSITION, 0, value));
        const int64_t colon = _ScintillaSendMessage(panel, SCI_POINTXFROMPOSITION, 0, value - 1);
        EXPECT_GT(columns.back() - colon, 4) << "line " << line;
    }
    EXPECT_EQ(std::count(columns.begin(), columns.end(), columns[0]), 4);
}

TEST_F(ControlsTest, TextOnTheFixedBackgroundIsDarkInALightAndInADarkTheme) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark,
                     nullptr);
        cairo_surface_t* shot = Draw();
        for (int gadget : {gadget::RegexLabel, gadget::DotAll, gadget::Refresh}) {
            SCOPED_TRACE(gadget);
            const auto [ink, background] = InkAndBackground(shot, gadget);
            EXPECT_GE(background, 200);
            EXPECT_LE(ink, 80);
        }
        cairo_surface_destroy(shot);
    }
}

using ListColoursTest = ResultsTest;

TEST_F(ListColoursTest, CellsWithTheirOwnBackgroundKeepDarkTextInADarkTheme) {
    SetRegex("(a)");
    SetSample("a a a");
    SetGroupId(-1);
    FillResultList();
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    GtkWidget* view = tk::GadgetWidget(gadget::ResultList);
    ASSERT_NE(tk::GetGadgetItemColor(gadget::ResultList, 0, 0), tk::kNone);
    cairo_surface_t* shot = Draw();
    GdkRectangle row;
    ASSERT_TRUE(tk::ListViewRowArea(view, 0, &row));
    row.width = tk::ListViewColumns(view)[0].width;
    const auto [ink, background] = InkAndBackground(shot, gadget::ResultList, row);
    EXPECT_GE(background, 150);
    EXPECT_LE(ink, 80);
    cairo_surface_destroy(shot);
    gtk_settings_reset_property(gtk_settings_get_default(), "gtk-application-prefer-dark-theme");
}

// With a larger desktop font every text of the window still draws whole inside its box, at a
// size that fits it, and no box grows over its neighbour.
TEST_F(ControlsTest, ALargerDesktopFontDrawsEveryTextWholeAndNoBoxGrowsOverItsNeighbour) {
    g_object_set(gtk_settings_get_default(), "gtk-font-name", "Sans 14", nullptr);
    RunFor(100);
    Settle();
    for (int gadget : {gadget::DotAll, gadget::Extended, gadget::MultiLine, gadget::AnyNewLine,
                       gadget::NoCase, gadget::ShowTokens, gadget::Refresh, gadget::GroupIdLabel}) {
        SCOPED_TRACE(gadget);
        GtkWidget* outer = tk::GadgetWidget(gadget);
        EXPECT_EQ(gtk_widget_get_allocated_height(outer), tk::GadgetHeight(gadget));
        EXPECT_EQ(gtk_widget_get_allocated_width(outer), tk::GadgetWidth(gadget));
    }
    for (int gadget : kTexts) {
        SCOPED_TRACE(tk::GetGadgetText(gadget));
        GtkWidget* label = TextLabel(gadget);
        EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(label))));
        int minimum = 0, natural = 0;
        gtk_widget_get_preferred_height(label, &minimum, &natural);
        EXPECT_GE(gtk_widget_get_allocated_height(label), minimum);
        EXPECT_LE(gtk_widget_get_allocated_height(label), tk::GadgetHeight(gadget) + 2);
    }
}

}  // namespace
