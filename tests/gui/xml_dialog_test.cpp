// Dialogs from an XML description: every element kind, gadgets found by name, the extra space
// going to the named item after a resize, the title's entities, and descriptions refused.
#include "toolkit/xml_dialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "tests/gui/run_until.h"
#include "tests/gui/shown_points.h"
#include "tests/support/pixels.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

namespace {

// Runs GTK until the condition holds, then what it still has pending.
void PumpUntil(const std::function<bool()>& condition) {
    testwait::PumpGtkUntil(condition);
    while (gtk_events_pending()) gtk_main_iteration();
}

const char* const kDescription =
    R"(<window name="w" text="T &amp; &lt;x&gt; &apos;q&apos; &quot;d&quot;&#9;e"
      flags="sizeable|systemmenu" minwidth="auto" minheight="auto">
  <vbox expand="3">
    <text name="msg" text="Message"/>
    <hbox expand="4">
      <buttonimage name="cha"/><buttonimage name="chn"/><buttonimage name="chi"/>
      <string name="sea" text="search"/>
    </hbox>
    <listicon name="lst" text="Line" width="50" flags="fullrowselect|multiselect"/>
    <button name="but" text="Ok"/>
  </vbox>
</window>)";

TEST(XmlDialog, BuildsEveryElementAndGivesTheExtraSpaceToTheNamedItems) {
    const int dialog = tk::CreateXmlDialog(kDescription);
    ASSERT_GT(dialog, 0);
    EXPECT_EQ(tk::OpenXmlDialogWindow(dialog, "other", 0, 0, 400, 300), -1);
    const int window = tk::OpenXmlDialogWindow(dialog, "w", 0, 0, 400, 300);
    ASSERT_GE(window, tk::kFirstDynamicWindow);
    EXPECT_EQ(tk::XmlDialogWindow(dialog), window);
    EXPECT_EQ(tk::GetWindowTitle(window), "T & <x> 'q' \"d\"\te");
    const struct {
        const char* name;
        tk::GadgetKind kind;
    } gadgets[] = {{"msg", tk::GadgetText},        {"cha", tk::GadgetButtonImage},
                   {"chn", tk::GadgetButtonImage}, {"chi", tk::GadgetButtonImage},
                   {"sea", tk::GadgetString},      {"lst", tk::GadgetListIcon},
                   {"but", tk::GadgetButton}};
    for (const auto& g : gadgets) {
        EXPECT_EQ(tk::GadgetType(tk::XmlDialogGadget(dialog, g.name)), g.kind) << g.name;
    }
    EXPECT_EQ(tk::XmlDialogGadget(dialog, "nothing"), -1);
    const int sea = tk::XmlDialogGadget(dialog, "sea");
    const int lst = tk::XmlDialogGadget(dialog, "lst");
    const int but = tk::XmlDialogGadget(dialog, "but");
    EXPECT_EQ(tk::GetGadgetText(sea), "search");
    // The list's flags hold: two rows selected at once.
    tk::AddGadgetItem(lst, -1, "a");
    tk::AddGadgetItem(lst, -1, "b");
    tk::SetGadgetItemState(lst, 0, tk::ItemSelected);
    tk::SetGadgetItemState(lst, 1, tk::ItemSelected);
    EXPECT_EQ(tk::GetGadgetItemState(lst, 0), tk::ItemSelected);
    EXPECT_EQ(tk::GetGadgetItemState(lst, 1), tk::ItemSelected);
    tk::SetGadgetText(tk::XmlDialogGadget(dialog, "msg"), "Changed");
    tk::RefreshXmlDialog(dialog);
    PumpUntil([&] { return tk::GadgetWidth(lst) > 300; });

    const int listWidth = tk::GadgetWidth(lst), listHeight = tk::GadgetHeight(lst);
    const int searchWidth = tk::GadgetWidth(sea), buttonHeight = tk::GadgetHeight(but);
    EXPECT_GT(listWidth, 300);
    EXPECT_GT(listHeight, 100);
    tk::ResizeWindow(window, tk::kNone, tk::kNone, 500, 400);
    PumpUntil([&] { return tk::GadgetWidth(lst) == listWidth + 100; });
    ASSERT_EQ(tk::WindowWidth(window), 500);
    EXPECT_EQ(tk::GadgetWidth(lst), listWidth + 100);
    EXPECT_EQ(tk::GadgetHeight(lst), listHeight + 100);
    EXPECT_EQ(tk::GadgetWidth(sea), searchWidth + 100);
    EXPECT_EQ(tk::GadgetHeight(but), buttonHeight);
    EXPECT_GT(tk::GadgetY(but), tk::GadgetY(lst));

    // The window stays at least as large as its items need.
    tk::ResizeWindow(window, tk::kNone, tk::kNone, 10, 10);
    PumpUntil([&] { return tk::GadgetWidth(lst) < listWidth + 100; });
    EXPECT_GT(tk::WindowWidth(window), 10);
    EXPECT_GT(tk::WindowHeight(window), 10);

    // Gadgets in a box deliver their events as anywhere else.
    const int cha = tk::XmlDialogGadget(dialog, "cha");
    tk::FlushEvents();
    gtk_button_clicked(GTK_BUTTON(tk::GadgetWidget(cha)));
    bool clicked = false;
    while (tk::WindowEvent() != tk::EventNone) {
        clicked |= tk::CurrentEvent() ==
                   tk::EventRecord{tk::EventGadget, window, cha, tk::EventTypeLeftClick};
    }
    EXPECT_TRUE(clicked);

    tk::FreeXmlDialog(dialog);
    EXPECT_FALSE(tk::IsWindow(window));
    EXPECT_FALSE(tk::IsGadget(lst));
    EXPECT_FALSE(tk::IsXmlDialog(dialog));
}

// The gadgets are made in boxes of 1 x 1 before the layout sizes them: their texts keep the
// desktop's size, not the smallest one that a box of 1 x 1 would have fitted.
TEST(XmlDialog, TextsKeepTheDesktopsSize) {
    const int dialog = tk::CreateXmlDialog(kDescription);
    ASSERT_GT(dialog, 0);
    const int window = tk::OpenXmlDialogWindow(dialog, "w", 0, 0, 400, 300);
    ASSERT_GE(window, tk::kFirstDynamicWindow);
    PumpUntil([&] { return tk::GadgetWidth(tk::XmlDialogGadget(dialog, "lst")) > 300; });
    GtkWidget* button = tk::GadgetWidget(tk::XmlDialogGadget(dialog, "but"));
    GtkWidget* desktop = gtk_label_new("");
    g_object_ref_sink(desktop);
    const double points = testsupport::ShownPoints(desktop);
    g_object_unref(desktop);
    EXPECT_EQ(testsupport::ShownPoints(tk::GadgetWidget(tk::XmlDialogGadget(dialog, "msg"))),
              points);
    EXPECT_EQ(testsupport::ShownPoints(gtk_bin_get_child(GTK_BIN(button))), points);
    tk::FreeXmlDialog(dialog);
}

// The layout fills the window's gadget area and is drawn over all of it: the window shows the
// list as the list paints itself.
TEST(XmlDialog, TheWholeLayoutIsDrawnInTheWindow) {
    const int dialog = tk::CreateXmlDialog(kDescription);
    ASSERT_GT(dialog, 0);
    const int window = tk::OpenXmlDialogWindow(dialog, "w", 0, 0, 400, 300);
    ASSERT_GE(window, 0);
    const int lst = tk::XmlDialogGadget(dialog, "lst");
    tk::AddGadgetItem(lst, -1, "a");
    PumpUntil([&] { return tk::GadgetWidth(lst) > 300; });
    GtkWidget* view = tk::GadgetWidget(lst);
    int x = 0, y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(view, tk::WindowWidget(window), 0, 0, &x, &y));
    const int w = gtk_widget_get_allocated_width(view), h = gtk_widget_get_allocated_height(view);
    testsupport::WidgetPicture list(view);
    testsupport::WidgetPicture whole(tk::WindowWidget(window));
    for (const auto& [px, py] : {std::pair{w / 2, h / 2}, std::pair{w - 5, h - 5}}) {
        EXPECT_EQ(whole.At(x + px, y + py), list.At(px, py)) << px << "," << py;
    }
    tk::FreeXmlDialog(dialog);
}

TEST(XmlDialog, MalformedTextsAndUnknownElementsGiveNoDialog) {
    EXPECT_EQ(tk::CreateXmlDialog(R"(<window name="w"><vbox></window>)"), 0);
    EXPECT_EQ(tk::CreateXmlDialog(R"(<window name="w" text="a&#1;b"/>)"), 0);
    EXPECT_EQ(tk::CreateXmlDialog(R"(<window name="w"><frame/></window>)"), 0);
    EXPECT_EQ(tk::CreateXmlDialog(""), 0);
}

}  // namespace
