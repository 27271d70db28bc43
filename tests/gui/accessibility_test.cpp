// What a screen reader finds in the main window, read through ATK: the result list as a table
// with its column titles, the cells of the rows in sight and the selected row, and every input
// gadget named by the text above it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/panels/result_list.h"
#include "tests/gui/result_test_fixture.h"
#include "toolkit/gadgets.h"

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

}  // namespace
