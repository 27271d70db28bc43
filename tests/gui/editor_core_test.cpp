// Editors made from placeholders: the message channel's cache, initialisation, read-only,
// wrapping, the change counter and the right-click event.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/scintilla_indicators.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_styles.h"
#include "editor/scintilla_text.h"
#include "tests/gui/editor_test_fixture.h"
#include "tests/gui/run_until.h"
#include "tests/support/x_input.h"
#include "toolkit/gadget_kinds.h"

TEST_F(EditorTest, DirectEntriesAreFetchedOnlyWhenTheTargetEditorChanges) {
    int64_t a = MakeEditor(101), b = MakeEditor(102);
    Send(a, SCI_GETLENGTH);
    uint64_t before = scintilla_testing::DirectEntryQueries();
    Send(a, SCI_GETLENGTH);
    Send(a, SCI_GETLENGTH);
    EXPECT_EQ(scintilla_testing::DirectEntryQueries(), before);
    Send(b, SCI_GETLENGTH);
    Send(a, SCI_GETLENGTH);
    EXPECT_EQ(scintilla_testing::DirectEntryQueries(), before + 2);
}

TEST_F(EditorTest, AnEditorMadeAgainUnderACachedNumberIsReachedAfterInit) {
    int64_t e = MakeEditor(101);
    Scintilla_SetPlainText(e, "old text");
    ASSERT_EQ(Send(e, SCI_GETLENGTH), 8);
    Scintilla_Convert2Scintilla(e, nullptr);
    Scintilla_InitGadget(e, 0);
    EXPECT_EQ(Send(e, SCI_GETLENGTH), 0);
    EXPECT_EQ(tk::FindGadget(101)->kind, tk::GadgetEditor);
    EXPECT_EQ(tk::GadgetWidth(101), 400);
}

TEST_F(EditorTest, InitPreparesMarginAndUtf8) {
    int64_t plain = MakeEditor(101, nullptr, 0);
    int64_t numbered = MakeEditor(102, nullptr, 5);
    EXPECT_EQ(Send(plain, SCI_GETMARGINWIDTHN, 1), 0);
    EXPECT_EQ(Send(plain, SCI_GETMARGINTYPEN, 1), SC_MARGIN_NUMBER);
    EXPECT_EQ(Send(plain, SCI_GETCODEPAGE), SC_CP_UTF8);
    int64_t five = ScintillaSendText(numbered, SCI_TEXTWIDTH, STYLE_LINENUMBER, "_____");
    EXPECT_GT(five, 0);
    EXPECT_EQ(Send(numbered, SCI_GETMARGINWIDTHN, 1), five);
}

TEST_F(EditorTest, InitRestartsNumberingPerEditor) {
    int64_t a = MakeEditor(101), b = MakeEditor(102);
    EXPECT_EQ(Scintilla_CreateStyle(a, "Courier New", 10, 0, 0, tk::kNone), 0);
    EXPECT_EQ(Scintilla_CreateStyle(b, "Courier New", 10, 0, 0, tk::kNone), 0);
    EXPECT_EQ(Scintilla_CreateStyle(a, "Courier New", 10, 0, 0, tk::kNone), 1);
    EXPECT_EQ(Scintilla_CreateIndicatorStyle(a, INDIC_PLAIN, 0, 0, 0), 0);
    EXPECT_EQ(Scintilla_CountIndicatorStyles(a), 1);
    Scintilla_InitGadget(a, 0);
    EXPECT_EQ(Scintilla_CountIndicatorStyles(a), 0);
    EXPECT_EQ(Scintilla_CreateStyle(a, "Courier New", 10, 0, 0, tk::kNone), 0);
    EXPECT_EQ(Scintilla_CreateStyle(b, "Courier New", 10, 0, 0, tk::kNone), 1);
}

// A caret key in a large document that the editor is still wrapping in its idle time answers at
// once: only the lines in sight are wrapped then, the others later in idle time. It used to wrap
// every line still waiting before it moved the caret, which froze the window for seconds.
TEST_F(EditorTest, ACaretKeyDuringIdleWrappingWrapsOnlyTheLinesInSight) {
    ASSERT_TRUE(testsupport::XInputAvailable());
    const int64_t e = MakeEditor(101);
    Scintilla_EnableLineWrapping(e, SC_WRAP_CHAR, 1);
    // Every line is several times wider than the editor: wrapped, it takes several visual lines.
    const std::string line = std::string(300, 'x') + "\n";
    std::string text;
    for (int i = 0; i < 50000; ++i) text += line;
    Scintilla_SetPlainText(e, text);
    const int64_t lastLine = Send(e, SCI_GETLINECOUNT) - 1;
    testsupport::GiveKeyboardTo(tk::GadgetWidget(101));
    tk::SetActiveGadget(101);
    {
        testsupport::HandledInput handled;
        testsupport::TapKey(GDK_KEY_End, false, true);  // Ctrl+End: the caret to the end
        ASSERT_TRUE(testwait::PumpGtkUntil([&] { return handled.keyReleases >= 2; }));
    }
    EXPECT_EQ(Send(e, SCI_GETCURRENTPOS), Send(e, SCI_GETLENGTH));
    // The lines before the last screen still wait: they count one visual line each so far.
    EXPECT_LT(Send(e, SCI_VISIBLEFROMDOCLINE, lastLine), 2 * lastLine);
}

TEST_F(EditorTest, WrappingKeepsTheMarkerUntilDisabled) {
    int64_t e = MakeEditor(101);
    Scintilla_EnableLineWrapping(e, SC_WRAP_CHAR, 1);
    EXPECT_EQ(Send(e, SCI_GETWRAPMODE), SC_WRAP_CHAR);
    EXPECT_EQ(Send(e, SCI_GETWRAPVISUALFLAGS), SC_WRAPVISUALFLAG_END);
    Scintilla_EnableLineWrapping(e, SC_WRAP_WORD, 0);
    EXPECT_EQ(Send(e, SCI_GETWRAPMODE), SC_WRAP_WORD);
    EXPECT_EQ(Send(e, SCI_GETWRAPVISUALFLAGS), SC_WRAPVISUALFLAG_END);
    Scintilla_DisableLineWrapping(e);
    EXPECT_EQ(Send(e, SCI_GETWRAPMODE), 0);
    EXPECT_EQ(Send(e, SCI_GETWRAPVISUALFLAGS), 0);
}

TEST_F(EditorTest, ReadOnlyEditorsIgnoreTextAndKeepNoUndoHistory) {
    int64_t e = MakeEditor(101);
    Scintilla_SetReadonly(e, 1);
    EXPECT_EQ(Send(e, SCI_GETREADONLY), 1);
    EXPECT_EQ(Send(e, SCI_GETUNDOCOLLECTION), 0);
    Scintilla_SetPlainText(e, "ignored");
    EXPECT_EQ(RawText(e), "");
    for (const char* text : {"first refresh", "second refresh"}) {
        Scintilla_SetReadonly(e, 0);
        Scintilla_SetPlainText(e, text);
        Scintilla_SetReadonly(e, 1);
    }
    EXPECT_EQ(RawText(e), "second refresh");
    EXPECT_EQ(Send(e, SCI_CANUNDO), 0);
}

TEST_F(EditorTest, ChangeCounterMovesOnInsertAndDeleteOnly) {
    int64_t e = MakeEditor(101);
    Scintilla_CreateStyle(e, "Courier New", 10, 0, 0, tk::kNone);
    Scintilla_CreateStyle(e, "Courier New", 10, 0xFF, 0, tk::kNone);
    uint64_t start = Scintilla_GetChangeCounter(e);
    Scintilla_SetPlainText(e, "abc");
    uint64_t afterSet = Scintilla_GetChangeCounter(e);
    EXPECT_GT(afterSet, start);
    Scintilla_StyleChars(e, 0, 2, 1);
    Send(e, SCI_GETLENGTH);
    EXPECT_EQ(Scintilla_GetChangeCounter(e), afterSet);
    ScintillaSendText(e, SCI_APPENDTEXT, 1, "d");
    EXPECT_EQ(Scintilla_GetChangeCounter(e), afterSet + 1);
    Send(e, SCI_DELETERANGE, 0, 1);
    EXPECT_EQ(Scintilla_GetChangeCounter(e), afterSet + 2);
    EXPECT_EQ(Scintilla_GetChangeCounter(999999), 0u);
}

// Whether the document is its own text, known from each change where it happened: what breaks
// a character or brings in a zero byte ends it, and only emptying the document restores it.
TEST_F(EditorTest, PlainTextIsKnownFromTheChangesAlone) {
    struct Step {
        const char* what;
        std::function<void(int64_t)> edit;
        bool plain;
        std::string text;
    };
    auto append = [](std::string bytes) {
        return [bytes](int64_t e) {
            _ScintillaSendMessage(e, SCI_APPENDTEXT, static_cast<int64_t>(bytes.size()),
                                  reinterpret_cast<int64_t>(bytes.data()));
        };
    };
    auto remove = [](int64_t from, int64_t length) {
        return [from, length](int64_t e) { Send(e, SCI_DELETERANGE, from, length); };
    };
    const std::vector<std::vector<Step>> cases = {
        {{"typed", append("ab\xc3\xa9"), true, "ab\xc3\xa9"},
         {"a whole character deleted", remove(2, 2), true, "ab"}},
        {{"invalid byte", append("a\xff"), false, "a\xef\xbf\xbd"},
         {"still there after a valid insertion", append("b"), false,
          "a\xef\xbf\xbd"
          "b"},
         {"emptied", remove(0, 3), true, ""}},
        {{"zero byte", append(std::string("a\0b", 3)), false, "a"}},
        {{"two-byte character", append("x\xc3\xa9y"), true, "x\xc3\xa9y"},
         {"half of it deleted", remove(2, 1), false, "x\xef\xbf\xbdy"}},
        {{"two-byte character", append("\xc3\xa9"), true, "\xc3\xa9"},
         {"text inserted inside it",
          [](int64_t e) { ScintillaSendText(e, SCI_INSERTTEXT, 1, "z"); }, false,
          "\xef\xbf\xbd"
          "z\xef\xbf\xbd"}},
        {{"set as a whole", [](int64_t e) { Scintilla_SetPlainText(e, "set \xe2\x82\xac"); }, true,
          "set \xe2\x82\xac"}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        const std::vector<Step>& steps = cases[c];
        int64_t e = MakeEditor(101 + static_cast<int>(c));
        EXPECT_TRUE(Scintilla_IsPlainText(e));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.edit(e);
            EXPECT_EQ(Scintilla_IsPlainText(e), step.plain);
            EXPECT_EQ(Scintilla_GetText(e, 0), step.text);
            EXPECT_EQ(std::string(ScintillaTextRef(e).View()), step.text);
        }
    }
    EXPECT_FALSE(Scintilla_IsPlainText(999999));
}

TEST_F(EditorTest, RightClickPostsAGadgetEvent) {
    int64_t e = MakeEditor(101);
    Scintilla_SetPlainText(e, "right click here");
    tk::FlushEvents();
    ClickAt(e, 3, 3);
    bool seen = false;
    while (tk::WindowEvent() != tk::EventNone) {
        seen |= tk::CurrentEvent() ==
                tk::EventRecord{tk::EventGadget, kWindow, 101, tk::EventTypeRightClick, 0};
    }
    EXPECT_TRUE(seen);
}
