// What a screen reader finds in the main window, read through ATK: the result list as a table
// with its column titles, the cells of the rows in sight with their states and the selected row,
// a list that keeps the focus when it is filled again, the Group-ID spin as a spin button with
// its value and named buttons, and every input gadget named by the text above it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "app/panels/result_list.h"
#include "tests/gui/result_test_fixture.h"
#include "tests/gui/run_until.h"
#include "tests/support/x_input.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

namespace {

AtkObject* Accessible(int gadget) { return gtk_widget_get_accessible(tk::GadgetWidget(gadget)); }

std::string Name(AtkObject* object) {
    const char* name = object ? atk_object_get_name(object) : nullptr;
    return name ? name : "";
}

using AccessibilityTest = ResultsTest;

TEST_F(AccessibilityTest, TheResultListIsATableWithHeadersCellsAndTheSelection) {
    SetRegex("(a)(b)?");
    SetSample("ab a ab");
    SetGroupId(-1);
    FillResultList();
    while (gtk_events_pending()) gtk_main_iteration();

    AtkObject* list = Accessible(gadget::ResultList);
    ASSERT_TRUE(ATK_IS_TABLE(list));
    EXPECT_EQ(atk_object_get_role(list), ATK_ROLE_TABLE);
    EXPECT_EQ(Name(list), "Resultlist ...");
    AtkTable* table = ATK_TABLE(list);
    ASSERT_EQ(atk_table_get_n_columns(table), 3);
    EXPECT_EQ(Name(atk_table_get_column_header(table, 0)), "Whole match");
    EXPECT_EQ(Name(atk_table_get_column_header(table, 1)), "Group 1");
    EXPECT_EQ(Name(atk_table_get_column_header(table, 2)), "Group 2");
    ASSERT_EQ(atk_table_get_n_rows(table), 3);

    // The rows in sight are the children, cell by cell, with the list's texts.
    const int children = atk_object_get_n_accessible_children(list);
    ASSERT_GT(children, 0);
    ASSERT_EQ(children % 3, 0);
    for (int i = 0; i < children; ++i) {
        SCOPED_TRACE(i);
        AtkObject* cell = atk_object_ref_accessible_child(list, i);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(atk_object_get_role(cell), ATK_ROLE_TABLE_CELL);
        EXPECT_EQ(Name(cell), tk::GetGadgetItemText(gadget::ResultList, i / 3, i % 3));
        g_object_unref(cell);
    }
    AtkObject* cell = atk_table_ref_at(table, 1, 0);
    EXPECT_EQ(Name(cell), tk::GetGadgetItemText(gadget::ResultList, 1, 0));
    g_object_unref(cell);

    tk::SetGadgetState(gadget::ResultList, 2);
    EXPECT_TRUE(atk_table_is_row_selected(table, 2));
    EXPECT_FALSE(atk_table_is_row_selected(table, 0));
}

TEST_F(AccessibilityTest, EveryInputGadgetIsNamedByTheTextAboveIt) {
    const std::pair<int, const char*> named[] = {
        {gadget::RegexEditor, "Type in your REGEX here ..."},
        {gadget::SampleEditor, "Put your sample-data here ..."},
        {gadget::ResultVisualizer, "Resultvisualizer ..."},
        {gadget::InformationPanel, "Information ..."},
        {gadget::TokenTree, "Tokenviewer ..."},
        {gadget::GroupId, "Group-ID ..."},
        {gadget::SampleStrip, "Put your sample-data here ..."},
        {gadget::VisualizerStrip, "Resultvisualizer ..."},
        {gadget::DotAll, "DotAll"},
    };
    for (const auto& [gadget, name] : named) {
        SCOPED_TRACE(name);
        AtkObject* object = Accessible(gadget);
        EXPECT_EQ(Name(object), name);
        if (gadget == gadget::DotAll) continue;  // a check box names itself
        AtkRelationSet* relations = atk_object_ref_relation_set(object);
        EXPECT_TRUE(atk_relation_set_contains(relations, ATK_RELATION_LABELLED_BY));
        g_object_unref(relations);
    }
}

bool HasState(AtkObject* object, AtkStateType state) {
    AtkStateSet* states = atk_object_ref_state_set(object);
    const bool has = atk_state_set_contains_state(states, state);
    g_object_unref(states);
    return has;
}

TEST_F(AccessibilityTest, CellsReportTheirStatesAsTheyAre) {
    // Room for all three rows: the list's 45 pixels show two of them under the headers.
    tk::ResizeGadget(gadget::ResultList, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone),
                     static_cast<int>(tk::kNone), 200);
    SetRegex("a");
    SetSample("a a a");
    FillResultList();
    tk::SetGadgetState(gadget::ResultList, 1);
    AtkTable* table = ATK_TABLE(Accessible(gadget::ResultList));
    // GTK lays the list out in its own time; the last row is in sight once it has.
    EXPECT_TRUE(testwait::PumpGtkUntil([&] {
        AtkObject* last = atk_table_ref_at(table, 2, 0);
        const bool shown = last && HasState(last, ATK_STATE_SHOWING);
        if (last) g_object_unref(last);
        return shown;
    }));
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        AtkObject* cell = atk_table_ref_at(table, row, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(HasState(cell, ATK_STATE_VISIBLE));
        EXPECT_TRUE(HasState(cell, ATK_STATE_SHOWING));
        EXPECT_TRUE(HasState(cell, ATK_STATE_SELECTABLE));
        EXPECT_EQ(HasState(cell, ATK_STATE_SELECTED), row == 1);
        g_object_unref(cell);
    }
}

TEST_F(AccessibilityTest, AListWithTheFocusKeepsItWhenFilledAgain) {
    ASSERT_TRUE(testsupport::XInputAvailable());
    SetRegex("a");
    SetSample("a a");
    FillResultList();
    testsupport::GiveKeyboardTo(tk::WindowWidget(gadget::MainWindow));
    tk::SetActiveGadget(gadget::ResultList);
    ASSERT_TRUE(HasState(Accessible(gadget::ResultList), ATK_STATE_FOCUSED));
    for (const char* sample : {"a a a", "a"}) {
        SCOPED_TRACE(sample);
        SetSample(sample);
        FillResultList();
        while (gtk_events_pending()) gtk_main_iteration();
        EXPECT_TRUE(HasState(Accessible(gadget::ResultList), ATK_STATE_FOCUSED));
    }
}

// The objects of the subtree with the role, depth first.
void Collect(AtkObject* object, AtkRole role, std::vector<AtkObject*>& out) {
    const int n = atk_object_get_n_accessible_children(object);
    for (int i = 0; i < n; ++i) {
        AtkObject* child = atk_object_ref_accessible_child(object, i);
        if (!child) continue;
        if (atk_object_get_role(child) == role) out.push_back(child);
        Collect(child, role, out);
        g_object_unref(child);
    }
}

TEST_F(AccessibilityTest, TheGroupIdSpinIsASpinButtonWhoseValueAReaderReadsAndSets) {
    AtkObject* spin = Accessible(gadget::GroupId);
    EXPECT_EQ(atk_object_get_role(spin), ATK_ROLE_SPIN_BUTTON);
    EXPECT_EQ(Name(spin), "Group-ID ...");
    ASSERT_TRUE(ATK_IS_VALUE(spin));
    AtkValue* value = ATK_VALUE(spin);
    AtkRange* range = atk_value_get_range(value);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(atk_range_get_lower_limit(range), -2);
    EXPECT_EQ(atk_range_get_upper_limit(range), 99);
    atk_range_free(range);

    SetGroupId(3);
    double current = 0;
    gchar* text = nullptr;
    atk_value_get_value_and_text(value, &current, &text);
    EXPECT_EQ(current, 3);
    EXPECT_STREQ(text, "3");
    g_free(text);
    // Set by the reader: the gadget takes the value, within the range, and says it changed.
    const std::pair<double, int64_t> sets[] = {{-1, -1}, {42, 42}, {120, 99}, {-7, -2}};
    for (const auto& [asked, got] : sets) {
        SCOPED_TRACE(asked);
        tk::FlushEvents();
        atk_value_set_value(value, asked);
        EXPECT_EQ(tk::GetGadgetState(gadget::GroupId), got);
        EXPECT_EQ(tk::GetGadgetText(gadget::GroupId), std::to_string(got));
        EXPECT_EQ(tk::WindowEvent(), tk::EventGadget);
        EXPECT_EQ(tk::EventGadgetNumber(), gadget::GroupId);
    }

    // Its two buttons are named by what they do.
    std::vector<AtkObject*> buttons;
    Collect(atk_object_get_parent(spin), ATK_ROLE_PUSH_BUTTON, buttons);
    std::vector<std::string> names;
    for (AtkObject* b : buttons) names.push_back(Name(b));
    EXPECT_EQ(names, (std::vector<std::string>{"Increase", "Decrease"}));
}

}  // namespace

// What a reader hears of a changed text: "text-changed" with the start and the length in
// characters, as the editor's own character count has them, for texts of several lines with
// two-, three- and four-byte characters, CR LF and bytes that are no UTF-8; a text set anew
// first goes whole and then comes whole.
struct TextChange {
    int start = 0;
    int length = 0;
    bool operator==(const TextChange&) const = default;
};

void NoteTextChange(AtkObject*, gint start, gint length, gpointer changes) {
    static_cast<std::vector<TextChange>*>(changes)->push_back({start, length});
}

// The changes of one kind ("insert" or "delete") an accessible reports while this lives.
class TextChanges {
  public:
    TextChanges(AtkObject* object, const std::string& kind)
        : object_(object),
          handler_(g_signal_connect(object, ("text-changed::" + kind).c_str(),
                                    G_CALLBACK(NoteTextChange), &changes_)) {}
    ~TextChanges() { g_signal_handler_disconnect(object_, handler_); }
    TextChanges(const TextChanges&) = delete;
    TextChanges& operator=(const TextChanges&) = delete;
    // The changes reported since the previous call.
    std::vector<TextChange> Take() { return std::exchange(changes_, {}); }

  private:
    AtkObject* object_;
    std::vector<TextChange> changes_;
    gulong handler_;
};

TEST_F(AccessibilityTest, AChangedTextIsReportedInCharacters) {
    const int64_t e = gadget::SampleEditor;
    AtkObject* editor = Accessible(static_cast<int>(e));
    ASSERT_TRUE(ATK_IS_TEXT(editor));
    TextChanges inserted(editor, "insert"), deleted(editor, "delete");
    struct Case {
        std::string text;
        int characters;
    };
    const Case cases[] = {
        {"", 0},
        {"plain\nascii\n", 12},
        {"caf\xC3\xA9\r\n\xE2\x82\xAC 5\n\xF0\x9F\x98\x80!", 12},
        {"line one\n\xC3\xA4\xC3\xB6\xC3\xBC\nthird \xE2\x82\xAC\xE2\x82\xAC line", 26},
        {"bad \xFF\xC3 bytes\n\xE2\x82 end", 19},
    };
    int previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        inserted.Take();
        deleted.Take();
        SetSample(c.text);
        ASSERT_EQ(atk_text_get_character_count(ATK_TEXT(editor)), c.characters);
        const std::vector<TextChange> wholeOld =
            previous ? std::vector<TextChange>{{0, previous}} : std::vector<TextChange>{};
        const std::vector<TextChange> wholeNew =
            c.characters ? std::vector<TextChange>{{0, c.characters}} : std::vector<TextChange>{};
        EXPECT_EQ(deleted.Take(), wholeOld);
        EXPECT_EQ(inserted.Take(), wholeNew);
        previous = c.characters;
    }
    // A part in the middle: after "line one\n", three two-byte characters and their line end go.
    SetSample(cases[3].text);
    inserted.Take();
    deleted.Take();
    Send(e, SCI_DELETERANGE, 9, 7);
    EXPECT_EQ(deleted.Take(), (std::vector<TextChange>{{9, 4}}));
    Send(e, SCI_INSERTTEXT, 9, reinterpret_cast<int64_t>("\xF0\x9F\x98\x80\xC3\xA9x\n"));
    EXPECT_EQ(inserted.Take(), (std::vector<TextChange>{{9, 4}}));
}
