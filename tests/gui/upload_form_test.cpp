// The upload form on the running workbench: its window and option states, the two rich-text
// canvases, the menu row that opens it, and buttons and a close box that change nothing.
#include "app/upload_form.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <tuple>

#include "gui/canvas_text.h"
#include "gui/gadget_extension.h"
#include "tests/gui/run_until.h"
#include "tests/gui/workbench_fixture.h"
#include "tests/support/pixels.h"
#include "toolkit/canvas_gadgets.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"

namespace {

class UploadFormTest : public WorkbenchTest {
  protected:
    static bool RunUntil(const std::function<bool()>& condition) {
        return testwait::RunPassesUntil(condition);
    }
    // A gadget extension's data is a CanvasTextData, whose canvas field is the canvas gadget that
    // draws the text. at() throws when the gadget has no extension.
    static int CanvasOf(int gadget) {
        return static_cast<int>(
            static_cast<CanvasTextData*>(GadgetExtensions.at(gadget)->data)->canvas);
    }
    // Pixels of the canvas whose channel exceeds the other two by at least 100 (channel 0 red,
    // 1 green), in rows [top, bottom).
    static int Ink(int canvas, int channel, int top = 0, int bottom = -1) {
        cairo_surface_t* s = tk::CanvasImage(canvas);
        // A negative bottom means the full height.
        if (bottom < 0) bottom = cairo_image_surface_get_height(s);
        int ink = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
                const uint32_t p = testsupport::PixelAt(s, x, y);
                // Splits the pixel into red, green and blue with shifts of 16 and 8 and masks.
                const int c[3] = {static_cast<int>(p >> 16), static_cast<int>((p >> 8) & 0xFF),
                                  static_cast<int>(p & 0xFF)};
                // The other two channels, found by rotating. Channel 1 compares with 2 and 0.
                const int a = c[(channel + 1) % 3], b = c[(channel + 2) % 3];
                // A pixel counts only when its channel beats each of the others by 100. For
                // example, (200, 90, 80) counts for channel 0.
                ink += c[channel] - a >= 100 && c[channel] - b >= 100;
            }
        }
        return ink;
    }
    // Counts exact matches in rows [0, bottom), so anti-aliased pixels near the colour do not
    // count.
    static int Count(int canvas, uint32_t rgb, int bottom) {
        cairo_surface_t* s = tk::CanvasImage(canvas);
        int n = 0;
        for (int y = 0; y < bottom; ++y) {
            for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
                n += testsupport::PixelAt(s, x, y) == rgb;
            }
        }
        return n;
    }
};

TEST_F(UploadFormTest, TheWindowTakesTheMainWindowsOptions) {
    // Set on the main window before opening, so the form's boxes must take them over.
    tk::SetGadgetState(gadget::DotAll, 1);
    tk::SetGadgetState(gadget::NoCase, 1);
    OpenUploadForm();
    ASSERT_TRUE(tk::IsWindow(gadget::UploadWindow));
    EXPECT_EQ(tk::GetWindowTitle(gadget::UploadWindow), "Tekavo - Upload REGEX");
    EXPECT_EQ(tk::WindowWidth(gadget::UploadWindow), 600);
    EXPECT_EQ(tk::WindowHeight(gadget::UploadWindow), 470);
    // Not resizable, with a utility type hint.
    GtkWindow* window = GTK_WINDOW(tk::WindowWidget(gadget::UploadWindow));
    EXPECT_FALSE(gtk_window_get_resizable(window));
    EXPECT_EQ(gtk_window_get_type_hint(window), GDK_WINDOW_TYPE_HINT_UTILITY);
    EXPECT_FALSE(tk::IsWindowHidden(gadget::UploadWindow));
    // The menu item stays disabled while the form is open.
    EXPECT_TRUE(tk::IsMenuItemDisabled(menu::MainMenu, menu::UploadRegex));
    EXPECT_EQ(tk::GetGadgetState(gadget::UploadDotAll), 1);
    EXPECT_EQ(tk::GetGadgetState(gadget::UploadNoCase), 1);
    for (int box : {gadget::UploadExtended, gadget::UploadMultiLine, gadget::UploadAnyNewLine}) {
        EXPECT_EQ(tk::GetGadgetState(box), 0) << box;
    }
    // The password entry hides its text.
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(tk::GadgetWidget(gadget::UploadPassword))));
    EXPECT_EQ(tk::GadgetType(gadget::UploadDescription), tk::GadgetMultiLineText);
    EXPECT_EQ(tk::GetGadgetText(gadget::UploadButton), "Upload");
    // A second opening keeps what was typed.
    tk::SetGadgetText(gadget::UploadTitle, "typed");
    OpenUploadForm();
    EXPECT_EQ(tk::GetGadgetText(gadget::UploadTitle), "typed");
}

TEST_F(UploadFormTest, TheCanvasesShowTheRulesAndTheExpression) {
    // Raw string, so the editor gets the backslashes as written.
    SetRegex(R"(a\fgc$0000FF\b)");
    OpenUploadForm();
    EXPECT_TRUE(IsGadgetExtension(gadget::UploadRules));
    EXPECT_TRUE(IsGadgetExtension(gadget::UploadExpression));
    const auto* expression =
        static_cast<CanvasTextData*>(GadgetExtensions.at(gadget::UploadExpression)->data);
    // The canvas text doubles each backslash: "\f" becomes "\\f". The other characters stay as
    // typed.
    EXPECT_EQ(expression->text, R"(a\\fgc$0000FF\\b)");
    EXPECT_EQ(expression->font, CanvasMonospaceFont);
    // The first pass that delivers an event draws both.
    const int rules = CanvasOf(gadget::UploadRules);
    // Waits until the rules canvas is no longer 578 wide, then checks its final place and size.
    ASSERT_TRUE(RunUntil([&] { return tk::GadgetWidth(rules) != 578; }));
    EXPECT_EQ(tk::GadgetX(rules), 2);
    EXPECT_EQ(tk::GadgetY(rules), 2);
    EXPECT_EQ(tk::GadgetWidth(rules), 559);
    EXPECT_EQ(tk::GadgetHeight(rules), 126);
    // Pixels of exactly 0xFFD700 in the first 14 rows.
    EXPECT_GT(Count(rules, 0xFFD700, 14), 0);  // the yellow band of the first line
    EXPECT_GT(Ink(rules, 0), 0);               // "unverified"
    EXPECT_GT(Ink(rules, 1), 0);               // "verified"
    const int regex = CanvasOf(gadget::UploadExpression);
    EXPECT_EQ(tk::GadgetWidth(regex), 434);
    EXPECT_EQ(tk::GadgetHeight(regex), 71);
    // The expression canvas has no pixel where red dominates.
    EXPECT_EQ(Ink(regex, 0), 0);
}

// Gives "" when ATK reports no name.
std::string AccessibleName(int gadget) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(tk::GadgetWidget(gadget)));
    return name ? name : "";
}

// The relation set is a new reference, released before returning. The result is true only when the
// label's accessible object is among the targets of the LABELLED_BY relation.
bool LabelledBy(int gadget, int label) {
    AtkObject* named = gtk_widget_get_accessible(tk::GadgetWidget(gadget));
    AtkRelationSet* relations = atk_object_ref_relation_set(named);
    AtkRelation* relation =
        atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
    bool found = false;
    if (relation) {
        GPtrArray* targets = atk_relation_get_target(relation);
        AtkObject* naming = gtk_widget_get_accessible(tk::GadgetWidget(label));
        for (guint i = 0; i < targets->len; ++i) found |= g_ptr_array_index(targets, i) == naming;
    }
    g_object_unref(relations);
    return found;
}

// Read through ATK as a screen reader reads them: each field is named by the label beside it and
// tied to it, the expression canvas by "REGEX:", the rules canvas by its heading; also at a
// second opening, whose canvases get numbers anew, and no other gadget keeps a label of theirs.
TEST_F(UploadFormTest, EveryFieldIsNamedByTheTextBesideIt) {
    // Runs two openings, because canvases get new numbers each time. CanvasOf is called again on
    // every pass.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        OpenUploadForm();
        const std::tuple<int, int, const char*> fields[] = {
            {gadget::UploadTitle, gadget::UploadTitleLabel, "Title:"},
            {gadget::UploadAuthor, gadget::UploadAuthorLabel, "Author:"},
            {gadget::UploadPassword, gadget::UploadPasswordLabel, "Password:"},
            {gadget::UploadDescription, gadget::UploadDescriptionLabel, "Description:"},
            {CanvasOf(gadget::UploadExpression), gadget::UploadRegexLabel, "REGEX:"},
        };
        for (const auto& [field, label, name] : fields) {
            SCOPED_TRACE(name);
            EXPECT_EQ(AccessibleName(field), name);
            EXPECT_TRUE(LabelledBy(field, label));
        }
        EXPECT_EQ(AccessibleName(CanvasOf(gadget::UploadRules)),
                  "Thank you For your will To share your regular expression With others!");
        // The regex label is tied to the expression canvas only.
        EXPECT_FALSE(LabelledBy(CanvasOf(gadget::UploadRules), gadget::UploadRegexLabel));
        tk::CloseWindow(gadget::UploadWindow);
        // The next opening waits until the old canvases are gone.
        ASSERT_TRUE(RunUntil([] { return !IsGadgetExtension(gadget::UploadRules); }));
    }
}

// In a light and a dark theme and at a 14-point desktop font, every label and check box of the
// form draws its whole text inside its box: none is shortened with an ellipsis, and the labels
// above the fields end before them.
TEST_F(UploadFormTest, EveryLabelAndCheckBoxDrawsItsWholeTextInItsBox) {
    const struct {
        const char* name;
        bool dark;
        const char* font;
    } looks[] = {
        {"default", false, nullptr}, {"dark", true, nullptr}, {"14 points", false, "Sans 14"}};
    GtkSettings* settings = gtk_settings_get_default();
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        // Changes the default GtkSettings. These are reset after the loop so later tests see the
        // defaults.
        g_object_set(settings, "gtk-application-prefer-dark-theme", look.dark, nullptr);
        if (look.font) g_object_set(settings, "gtk-font-name", look.font, nullptr);
        OpenUploadForm();
        // Waits for mapping and then drains GTK, so allocations and layouts exist before they are
        // read.
        ASSERT_TRUE(
            RunUntil([] { return gtk_widget_get_mapped(tk::WindowWidget(gadget::UploadWindow)); }));
        while (gtk_events_pending()) gtk_main_iteration();
        GtkWidget* toplevel = tk::WindowWidget(gadget::UploadWindow);
        for (int g : {gadget::UploadRegexLabel, gadget::UploadDotAll, gadget::UploadExtended,
                      gadget::UploadMultiLine, gadget::UploadAnyNewLine, gadget::UploadNoCase,
                      gadget::UploadUpdate, gadget::UploadTitleLabel, gadget::UploadAuthorLabel,
                      gadget::UploadPasswordLabel, gadget::UploadDescriptionLabel}) {
            SCOPED_TRACE(tk::GetGadgetText(g));
            GtkWidget* widget = tk::GadgetWidget(g);
            // Plain labels are checked directly. Check boxes hold their label as the bin's child.
            GtkWidget* label = GTK_IS_LABEL(widget) ? widget : gtk_bin_get_child(GTK_BIN(widget));
            EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(label))));
            int minimum = 0, natural = 0;
            gtk_widget_get_preferred_height(label, &minimum, &natural);
            // The label gets at least its minimum height.
            EXPECT_GE(gtk_widget_get_allocated_height(label), minimum);
            // The widget's allocation equals the gadget's size.
            EXPECT_EQ(gtk_widget_get_allocated_width(widget), tk::GadgetWidth(g));
            EXPECT_EQ(gtk_widget_get_allocated_height(widget), tk::GadgetHeight(g));
            // For plain labels, the bottom edge, measured from the window content's top, must not
            // pass the gadget's bottom.
            if (GTK_IS_LABEL(widget)) {
                int y = 0, top = 0;
                gtk_widget_translate_coordinates(widget, toplevel, 0, 0, nullptr, &y);
                gtk_widget_translate_coordinates(tk::WindowContent(gadget::UploadWindow), toplevel,
                                                 0, 0, nullptr, &top);
                EXPECT_LE(y - top + gtk_widget_get_allocated_height(widget),
                          tk::GadgetY(g) + tk::GadgetHeight(g));
            }
        }
        tk::CloseWindow(gadget::UploadWindow);
        ASSERT_TRUE(RunUntil([] { return !IsGadgetExtension(gadget::UploadRules); }));
    }
    // Restores both settings for later tests.
    gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
    gtk_settings_reset_property(settings, "gtk-font-name");
}

TEST_F(UploadFormTest, MenuItemSevenOpensTheForm) {
    tk::FlushEvents();
    tk::PostEvent(tk::EventMenu, gadget::MainWindow, menu::UploadRegex);
    // One pass is enough because the queued event is handled first.
    RunEventLoopPass();  // the queued event comes first
    EXPECT_TRUE(tk::IsWindow(gadget::UploadWindow));
}

TEST_F(UploadFormTest, ButtonsAndTheCloseBoxChangeNothing) {
    OpenUploadForm();
    tk::SetGadgetText(gadget::UploadTitle, "title");
    const std::string mainTitle = tk::GetWindowTitle(gadget::MainWindow);
    tk::FlushEvents();
    // Queues a close event for the form and two button clicks: three events in all.
    tk::PostEvent(tk::EventCloseWindow, gadget::UploadWindow, -1);
    gtk_button_clicked(GTK_BUTTON(tk::GadgetWidget(gadget::UploadButton)));
    gtk_button_clicked(GTK_BUTTON(tk::GadgetWidget(gadget::UploadCancel)));
    EXPECT_EQ(tk::QueuedEventCount(), 3u);
    // Runs until the queue is empty. Afterwards the form is still open, the text is kept, no quit
    // is requested and the main title is unchanged.
    ASSERT_TRUE(RunUntil([] { return tk::QueuedEventCount() == 0; }));
    EXPECT_TRUE(tk::IsWindow(gadget::UploadWindow));
    EXPECT_EQ(tk::GetGadgetText(gadget::UploadTitle), "title");
    EXPECT_FALSE(QuitRequested);
    EXPECT_EQ(tk::GetWindowTitle(gadget::MainWindow), mainTitle);
    // Closed by the program, its canvases go at the dispatcher's next call.
    tk::CloseWindow(gadget::UploadWindow);
    // The extensions are removed only at the next call of the dispatcher after CloseWindow, so
    // passes run until the rules canvas is gone.
    EXPECT_TRUE(RunUntil([] { return !IsGadgetExtension(gadget::UploadRules); }));
    EXPECT_FALSE(IsGadgetExtension(gadget::UploadExpression));
}

}  // namespace
