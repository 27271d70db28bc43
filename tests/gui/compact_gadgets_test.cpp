// Gadgets in the smallest boxes the windows' layouts give them (the input requester's buttons,
// the upload form's buttons, fields, labels and long check box, the main window's check boxes,
// labels and spin) draw whole inside those boxes in a light and a dark theme and with a larger
// desktop font, by a compact style and a text size that fits, never by cutting.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/gui/shown_points.h"
#include "tests/support/pixels.h"
#include "tests/support/settle_windows.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kWindow = 78;

struct Look {
    const char* name;
    bool dark;
    const char* font;
    bool fontChangedLater;  // the desktop font changes while the window is open
};

const Look kLooks[] = {
    {"default", false, nullptr, false},
    {"dark", true, nullptr, false},
    {"14 points", false, "Sans 14", false},
    {"14 points while open", false, "Sans 14", true},
    // Sizes at which a field's font rounds a pixel taller than a line of its letters.
    {"18 points", false, "Sans 18", false},
    {"DejaVu Sans at 15 and a half points", false, "DejaVu Sans 15.5", false},
};

struct Placed {
    const char* what;
    int gadget;
    int x, y, width, height;
    bool framed;  // its border lies on the box's edges
};

int Brightness(uint32_t rgb) {
    return (((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 3;
}

// The widget that shows the gadget's text.
GtkWidget* TextOf(int gadget) {
    GtkWidget* w = tk::GadgetWidget(gadget);
    return GTK_IS_BUTTON(w) ? gtk_bin_get_child(GTK_BIN(w)) : w;
}

class CompactGadgetsTest : public ::testing::TestWithParam<Look> {
  protected:
    void TearDown() override {
        tk::CloseWindow(kWindow);
        tk::FlushEvents();
        GtkSettings* settings = gtk_settings_get_default();
        gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
        gtk_settings_reset_property(settings, "gtk-font-name");
    }
    static void SetFont(const char* font) {
        g_object_set(gtk_settings_get_default(), "gtk-font-name", font, nullptr);
    }
};

TEST_P(CompactGadgetsTest, EachKindDrawsWholeInTheSmallestBoxItIsGiven) {
    const Look& look = GetParam();
    GtkSettings* settings = gtk_settings_get_default();
    if (look.dark) g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    if (look.font && !look.fontChangedLater) SetFont(look.font);
    ASSERT_TRUE(tk::OpenWindow(kWindow, 0, 0, 600, 200, "compact"));
    const std::vector<Placed> placed = {
        {"button 75 x 25", tk::ButtonGadget(tk::kNone, kWindow, 10, 10, 75, 25, "Cancel"), 10, 10,
         75, 25, true},
        {"button 90 x 20", tk::ButtonGadget(tk::kNone, kWindow, 100, 10, 90, 20, "Upload"), 100, 10,
         90, 20, true},
        {"check box 100 x 15",
         tk::CheckBoxGadget(tk::kNone, kWindow, 200, 10, 100, 15, "AnyNewLine"), 200, 10, 100, 15,
         false},
        {"string 140 x 20", tk::StringGadget(tk::kNone, kWindow, 10, 50, 140, 20, "Title"), 10, 50,
         140, 20, true},
        {"combo box 280 x 20", tk::ComboBoxGadget(tk::kNone, kWindow, 160, 50, 280, 20), 160, 50,
         280, 20, true},
        {"spin 45 x 20", tk::SpinGadget(tk::kNone, kWindow, 450, 50, 45, 20, -2, 99), 450, 50, 45,
         20, true},
        {"check box 390 x 20",
         tk::CheckBoxGadget(tk::kNone, kWindow, 10, 90, 390, 20,
                            "This is an update for an already uploaded REGEX"),
         10, 90, 390, 20, false},
        {"text 115 x 20", tk::TextGadget(tk::kNone, kWindow, 410, 90, 115, 20, "Group-ID ..."), 410,
         90, 115, 20, false},
        {"text 80 x 20", tk::TextGadget(tk::kNone, kWindow, 10, 130, 80, 20, "Description:"), 10,
         130, 80, 20, false},
    };
    if (look.fontChangedLater) {
        testsupport::SettleWindows();
        SetFont(look.font);
    }
    testsupport::SettleWindows();
    GtkWidget* toplevel = tk::WindowWidget(kWindow);
    const testsupport::WidgetPicture picture(toplevel);
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.what);
        GtkWidget* outer = tk::GadgetWidget(p.gadget);
        // The field of a spin or combo box sits inside the gadget.
        while (outer && gtk_widget_get_parent(outer) != tk::WindowContent(kWindow))
            outer = gtk_widget_get_parent(outer);
        ASSERT_NE(outer, nullptr);
        GtkAllocation box;
        gtk_widget_get_allocation(outer, &box);
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(outer, toplevel, 0, 0, &x, &y);
        // GTK gives a gadget more than its box only when it needs more.
        EXPECT_EQ(box.width, p.width);
        EXPECT_EQ(box.height, p.height);
        EXPECT_EQ(x, p.x);
        EXPECT_EQ(y, p.y);
        // The text stays readable, at the desktop's size where that fits.
        GtkWidget* text = TextOf(p.gadget);
        EXPECT_GE(testsupport::ShownPoints(text), 8);
        if (!look.font) {
            EXPECT_EQ(testsupport::ShownPoints(text), 10);
        }
        if (GTK_IS_LABEL(text)) {
            int minimum = 0, natural = 0;
            gtk_widget_get_preferred_height(text, &minimum, &natural);
            EXPECT_GE(gtk_widget_get_allocated_height(text), minimum)
                << testsupport::ShownPoints(text);
            // Whole: not shortened with an ellipsis.
            EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(text))))
                << testsupport::ShownPoints(text);
        }
        // The border: the box's last row and last column are drawn unlike the face beside them.
        if (p.framed) {
            const int bottom = y + p.height - 1, right = x + p.width - 1;
            EXPECT_GE(std::abs(Brightness(picture.At(x + p.width / 2, bottom)) -
                               Brightness(picture.At(x + p.width / 2, bottom - 1))),
                      12);
            EXPECT_GE(std::abs(Brightness(picture.At(right, y + p.height / 4)) -
                               Brightness(picture.At(right - 1, y + p.height / 4))),
                      12);
        }
    }
}

// A desktop font set before the window opens fits each gadget's text as the same font set while
// it is open does: the largest size that fits, not the smallest readable one.
TEST_P(CompactGadgetsTest, FitsAsTheSameFontSetWhileTheWindowIsOpen) {
    const Look& look = GetParam();
    if (!look.font || look.fontChangedLater) GTEST_SKIP() << "no font set before the window opens";
    SetFont(look.font);
    ASSERT_TRUE(tk::OpenWindow(kWindow, 0, 0, 600, 200, "compact"));
    const std::vector<int> gadgets = {
        tk::ButtonGadget(tk::kNone, kWindow, 10, 10, 75, 25, "Cancel"),
        tk::ButtonGadget(tk::kNone, kWindow, 100, 10, 90, 20, "Upload"),
        tk::CheckBoxGadget(tk::kNone, kWindow, 200, 10, 100, 15, "AnyNewLine"),
        tk::StringGadget(tk::kNone, kWindow, 10, 50, 140, 20, "Title"),
        tk::ComboBoxGadget(tk::kNone, kWindow, 160, 50, 280, 20),
        tk::SpinGadget(tk::kNone, kWindow, 450, 50, 45, 20, -2, 99),
        tk::CheckBoxGadget(tk::kNone, kWindow, 10, 90, 390, 20,
                           "This is an update for an already uploaded REGEX"),
        tk::TextGadget(tk::kNone, kWindow, 410, 90, 115, 20, "Group-ID ..."),
    };
    testsupport::SettleWindows();
    std::vector<double> before;
    for (int g : gadgets) before.push_back(testsupport::ShownPoints(TextOf(g)));
    SetFont("Sans 9");
    testsupport::SettleWindows();
    SetFont(look.font);
    testsupport::SettleWindows();
    for (size_t i = 0; i < gadgets.size(); ++i) {
        SCOPED_TRACE("gadget " + std::to_string(i));
        EXPECT_EQ(before[i], testsupport::ShownPoints(TextOf(gadgets[i])));
    }
}

// A text set anew is fitted as the first one was: drawn whole in the same box.
TEST_P(CompactGadgetsTest, ATextSetAnewIsFittedAgain) {
    const Look& look = GetParam();
    if (look.dark) {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE,
                     nullptr);
    }
    if (look.font) SetFont(look.font);
    ASSERT_TRUE(tk::OpenWindow(kWindow, 0, 0, 600, 200, "compact"));
    const std::vector<int> gadgets = {
        tk::ButtonGadget(tk::kNone, kWindow, 10, 10, 90, 20, "Upload"),
        tk::CheckBoxGadget(tk::kNone, kWindow, 200, 10, 100, 15, "DotAll"),
        tk::TextGadget(tk::kNone, kWindow, 410, 10, 115, 20, "Title:"),
    };
    testsupport::SettleWindows();
    for (int g : gadgets) tk::SetGadgetText(g, "AnyNewLine");
    testsupport::SettleWindows();
    for (int g : gadgets) {
        SCOPED_TRACE(g);
        GtkWidget* text = TextOf(g);
        ASSERT_TRUE(GTK_IS_LABEL(text));
        EXPECT_EQ(gtk_label_get_text(GTK_LABEL(text)), std::string("AnyNewLine"));
        EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(text))));
        int minimum = 0, natural = 0;
        gtk_widget_get_preferred_height(text, &minimum, &natural);
        EXPECT_GE(gtk_widget_get_allocated_height(text), minimum);
        EXPECT_GE(testsupport::ShownPoints(text), 8);
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, CompactGadgetsTest, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (g_ascii_isalnum(*c)) name += *c;
                             return name;
                         });

}  // namespace
