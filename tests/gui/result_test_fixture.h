// The workbench's main window as the start-up builds it, for the tests of the result list, the
// result visualizer and the overview strips: set the expression, the sample and the controls,
// then fill the results directly or let the loop do it.
#pragma once
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "Scintilla.h"
#include "app/app_state.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/panels/regex_state.h"
#include "app/startup.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_markup.h"
#include "platform/pcre_regex.h"
#include "tests/gui/editor_test_fixture.h"
#include "tests/gui/workbench_fixture.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

// The editor read-backs of the editor tests.
struct EditorReads : EditorTest {
    using EditorTest::RawText;
    using EditorTest::Send;
    using EditorTest::Styles;
};

class ResultsTest : public workbench_test::WorkbenchTest {
  protected:
    void TearDown() override {
        if (CompiledRegex != 0) tk::FreeRegularExpression(CompiledRegex);
        CompiledRegex = 0;
        workbench_test::WorkbenchTest::TearDown();
    }

    static void RunFor(int ms) { workbench_test::RunFor(ms); }

    // The expression as the check would leave it: typed into the regex editor and compiled.
    static void SetRegex(const std::string& pattern, unsigned options = 0) {
        Scintilla_SetPlainText(gadget::RegexEditor, pattern);
        if (CompiledRegex != 0) tk::FreeRegularExpression(CompiledRegex);
        CompiledRegex = tk::CreateRegularExpression(pattern, options);
    }

    static void SetSample(const std::string& text) {
        Scintilla_SetPlainText(gadget::SampleEditor, text);
    }

    static void SetGroupId(int id) { tk::SetGadgetState(gadget::GroupId, id); }
    static void SetNormalize(bool on) { tk::SetGadgetState(gadget::NormalizeLfs, on ? 1 : 0); }

    static int64_t Send(int64_t gadget, int64_t message, int64_t wParam = 0, int64_t lParam = 0) {
        return EditorReads::Send(gadget, message, wParam, lParam);
    }
    static std::string RawText(int64_t gadget) { return EditorReads::RawText(gadget); }
    static std::vector<int> Styles(int64_t gadget) { return EditorReads::Styles(gadget); }

    // For each byte of the editor: 1 where the indicator is set.
    static std::vector<int> Indicated(int64_t gadget, int indicator) {
        std::vector<int> marks;
        for (int64_t i = 0, n = Send(gadget, SCI_GETLENGTH); i < n; ++i) {
            marks.push_back(Send(gadget, SCI_INDICATORVALUEAT, indicator, i) != 0 ? 1 : 0);
        }
        return marks;
    }

    static std::vector<std::string> ItemTexts(int column = 0) {
        std::vector<std::string> texts;
        for (int i = 0; i < tk::CountGadgetItems(gadget::ResultList); ++i) {
            texts.push_back(tk::GetGadgetItemText(gadget::ResultList, i, column));
        }
        return texts;
    }
};
