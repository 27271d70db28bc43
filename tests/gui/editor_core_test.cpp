// Editors made from placeholders: the message channel's cache, initialisation, read-only,
// wrapping, the change counter and the right-click event.
#include <gtest/gtest.h>

#include <functional>
#include <random>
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
    // The first send primes the cached entry for editor a, so before counts only the fetches made
    // after it.
    Send(a, SCI_GETLENGTH);
    uint64_t before = scintilla_testing::DirectEntryQueries();
    Send(a, SCI_GETLENGTH);
    Send(a, SCI_GETLENGTH);
    // Two more sends to the same editor reuse the cached entry, and the query count does not move.
    EXPECT_EQ(scintilla_testing::DirectEntryQueries(), before);
    Send(b, SCI_GETLENGTH);
    Send(a, SCI_GETLENGTH);
    // Switching to b costs one fetch, and switching back to a costs another, so the count is
    // before + 2.
    EXPECT_EQ(scintilla_testing::DirectEntryQueries(), before + 2);
}

TEST_F(EditorTest, AnEditorMadeAgainUnderACachedNumberIsReachedAfterInit) {
    int64_t e = MakeEditor(101);
    Scintilla_SetPlainText(e, "old text");
    ASSERT_EQ(Send(e, SCI_GETLENGTH), 8);
    // Converting gadget 101 again while its entry is cached must not leave messages going to the
    // old editor. After init, the length reads 0 instead of the 8 bytes of "old text".
    Scintilla_Convert2Scintilla(e, nullptr);
    Scintilla_InitGadget(e, 0);
    EXPECT_EQ(Send(e, SCI_GETLENGTH), 0);
    // The gadget table still lists 101 as an editor after the second conversion and init.
    EXPECT_EQ(tk::FindGadget(101)->kind, tk::GadgetEditor);
    EXPECT_EQ(tk::GadgetWidth(101), 400);
}

TEST_F(EditorTest, InitPreparesMarginAndUtf8) {
    int64_t plain = MakeEditor(101, nullptr, 0);
    int64_t numbered = MakeEditor(102, nullptr, 5);
    // With a third argument of 0, margin 1 is still a line-number margin but has zero width.
    EXPECT_EQ(Send(plain, SCI_GETMARGINWIDTHN, 1), 0);
    EXPECT_EQ(Send(plain, SCI_GETMARGINTYPEN, 1), SC_MARGIN_NUMBER);
    EXPECT_EQ(Send(plain, SCI_GETCODEPAGE), SC_CP_UTF8);
    // The expected width is five underscores measured in the line-number style. A third argument
    // of 5 therefore sizes margin 1 for five digits.
    int64_t five = ScintillaSendText(numbered, SCI_TEXTWIDTH, STYLE_LINENUMBER, "_____");
    EXPECT_GT(five, 0);
    EXPECT_EQ(Send(numbered, SCI_GETMARGINWIDTHN, 1), five);
}

TEST_F(EditorTest, InitRestartsNumberingPerEditor) {
    int64_t a = MakeEditor(101), b = MakeEditor(102);
    // Style numbers count from 0 for each editor separately.
    EXPECT_EQ(Scintilla_CreateStyle(a, "Courier New", 10, 0, 0, tk::kNone), 0);
    EXPECT_EQ(Scintilla_CreateStyle(b, "Courier New", 10, 0, 0, tk::kNone), 0);
    // a's second style gets 1 even though b's first style was made in between.
    EXPECT_EQ(Scintilla_CreateStyle(a, "Courier New", 10, 0, 0, tk::kNone), 1);
    EXPECT_EQ(Scintilla_CreateIndicatorStyle(a, INDIC_PLAIN, 0, 0, 0), 0);
    EXPECT_EQ(Scintilla_CountIndicatorStyles(a), 1);
    // Init clears a's indicator styles and restarts a's style numbering. b is left alone, so b's
    // next style is 1.
    Scintilla_InitGadget(a, 0);
    EXPECT_EQ(Scintilla_CountIndicatorStyles(a), 0);
    EXPECT_EQ(Scintilla_CreateStyle(a, "Courier New", 10, 0, 0, tk::kNone), 0);
    EXPECT_EQ(Scintilla_CreateStyle(b, "Courier New", 10, 0, 0, tk::kNone), 1);
}

// A caret key in a large document that the editor is still wrapping in its idle time answers at
// once: only the lines in sight are wrapped then, the others later in idle time. It used to wrap
// every line still waiting before it moved the caret, which froze the window for seconds.
TEST_F(EditorTest, ACaretKeyDuringIdleWrappingWrapsOnlyTheLinesInSight) {
    // The key has to travel through the X server; without it the test fails here instead of
    // passing unchecked.
    ASSERT_TRUE(testsupport::XInputAvailable());
    const int64_t e = MakeEditor(101);
    // The 1 turns on the end-of-line wrap marker; the marker test below checks this.
    Scintilla_EnableLineWrapping(e, SC_WRAP_CHAR, 1);
    // Every line is several times wider than the editor: wrapped, it takes several visual lines.
    const std::string line = std::string(300, 'x') + "\n";
    std::string text;
    // 50000 lines of 301 bytes give 15,050,000 bytes, wrapped in idle time after the set.
    for (int i = 0; i < 50000; ++i) text += line;
    Scintilla_SetPlainText(e, text);
    const int64_t lastLine = Send(e, SCI_GETLINECOUNT) - 1;
    // The editor's widget needs the X keyboard focus and must be the active gadget before the real
    // key event can reach it.
    testsupport::GiveKeyboardTo(tk::GadgetWidget(101));
    tk::SetActiveGadget(101);
    {
        testsupport::HandledInput handled;
        testsupport::TapKey(GDK_KEY_End, false, true);  // Ctrl+End: the caret to the end
        // The wait ends once at least two key releases have been handled, so the caret is read
        // only after the key went through.
        ASSERT_TRUE(testwait::PumpGtkUntil([&] { return handled.keyReleases >= 2; }));
    }
    // The caret is at the document's end.
    EXPECT_EQ(Send(e, SCI_GETCURRENTPOS), Send(e, SCI_GETLENGTH));
    // The lines before the last screen still wait: they count one visual line each so far.
    EXPECT_LT(Send(e, SCI_VISIBLEFROMDOCLINE, lastLine), 2 * lastLine);
}

TEST_F(EditorTest, WrappingKeepsTheMarkerUntilDisabled) {
    int64_t e = MakeEditor(101);
    Scintilla_EnableLineWrapping(e, SC_WRAP_CHAR, 1);
    EXPECT_EQ(Send(e, SCI_GETWRAPMODE), SC_WRAP_CHAR);
    // A last argument of 1 adds the marker at the end of each wrapped line.
    EXPECT_EQ(Send(e, SCI_GETWRAPVISUALFLAGS), SC_WRAPVISUALFLAG_END);
    Scintilla_EnableLineWrapping(e, SC_WRAP_WORD, 0);
    EXPECT_EQ(Send(e, SCI_GETWRAPMODE), SC_WRAP_WORD);
    // Calling again with 0 changes the mode but keeps the marker already set.
    EXPECT_EQ(Send(e, SCI_GETWRAPVISUALFLAGS), SC_WRAPVISUALFLAG_END);
    Scintilla_DisableLineWrapping(e);
    // Only disabling clears both the mode and the marker.
    EXPECT_EQ(Send(e, SCI_GETWRAPMODE), 0);
    EXPECT_EQ(Send(e, SCI_GETWRAPVISUALFLAGS), 0);
}

TEST_F(EditorTest, ReadOnlyEditorsIgnoreTextAndKeepNoUndoHistory) {
    int64_t e = MakeEditor(101);
    Scintilla_SetReadonly(e, 1);
    EXPECT_EQ(Send(e, SCI_GETREADONLY), 1);
    // Making the editor read-only also turns off undo collection.
    EXPECT_EQ(Send(e, SCI_GETUNDOCOLLECTION), 0);
    Scintilla_SetPlainText(e, "ignored");
    // A set while read-only leaves the text unchanged.
    EXPECT_EQ(RawText(e), "");
    // Each refresh lifts read-only only around the set. Afterwards neither refresh can be undone.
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
    // Only a rise is checked, since setting a whole text may count as more than one change.
    EXPECT_GT(afterSet, start);
    Scintilla_StyleChars(e, 0, 2, 1);
    Send(e, SCI_GETLENGTH);
    // Restyling and a read-only message leave the counter as it was.
    EXPECT_EQ(Scintilla_GetChangeCounter(e), afterSet);
    ScintillaSendText(e, SCI_APPENDTEXT, 1, "d");
    // One append moves the counter by 1, and one deletion by 1 more.
    EXPECT_EQ(Scintilla_GetChangeCounter(e), afterSet + 1);
    Send(e, SCI_DELETERANGE, 0, 1);
    EXPECT_EQ(Scintilla_GetChangeCounter(e), afterSet + 2);
    // A gadget number with no editor reads 0.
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
    // The length is passed explicitly, so a zero byte inside bytes is sent too.
    auto append = [](std::string bytes) {
        return [bytes](int64_t e) {
            _ScintillaSendMessage(e, SCI_APPENDTEXT, static_cast<int64_t>(bytes.size()),
                                  reinterpret_cast<int64_t>(bytes.data()));
        };
    };
    auto remove = [](int64_t from, int64_t length) {
        return [from, length](int64_t e) { Send(e, SCI_DELETERANGE, from, length); };
    };
    // Undo collection is turned off before the append, so later deletions in that case run without
    // undo history.
    auto withoutUndo = [&](std::string bytes) {
        return [bytes, append](int64_t e) {
            Send(e, SCI_SETUNDOCOLLECTION, 0);
            append(bytes)(e);
        };
    };
    // Each inner list runs in order on one fresh editor. After each step, the plain-text flag and
    // the text read back are checked. Broken bytes read back as the replacement sequence, and the
    // zero-byte case reads back only up to the zero byte.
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
        // Without undo history the editor reports no deleted text.
        {{"no undo history", withoutUndo("x\xc3\xa9y"), true, "x\xc3\xa9y"},
         {"a whole character deleted", remove(1, 2), true, "xy"}},
        {{"no undo history", withoutUndo("x\xc3\xa9y"), true, "x\xc3\xa9y"},
         {"the second byte of a character deleted", remove(2, 1), false, "x\xef\xbf\xbdy"}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        const std::vector<Step>& steps = cases[c];
        // A separate gadget number per case keeps one case's flag from carrying into the next.
        int64_t e = MakeEditor(101 + static_cast<int>(c));
        // A new, empty editor starts as plain text.
        EXPECT_TRUE(Scintilla_IsPlainText(e));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.edit(e);
            EXPECT_EQ(Scintilla_IsPlainText(e), step.plain);
            EXPECT_EQ(Scintilla_GetText(e, 0), step.text);
            // Both the copied text and the view of the text must agree with the expected bytes.
            EXPECT_EQ(std::string(ScintillaTextRef(e).View()), step.text);
        }
    }
    // A gadget number with no editor is not plain text.
    EXPECT_FALSE(Scintilla_IsPlainText(999999));
}

// The changed stretch is what a copy of the text needs to follow the edits: small for one edit at
// the start, in the middle or at the end, one stretch over several, the whole for a text set anew.
TEST_F(EditorTest, TheChangedStretchCoversTheEditsSinceItWasTaken) {
    struct Case {
        const char* what;
        std::function<void(int64_t)> edit;
        // start and end bound the changed stretch in the text of now. grown is the net change in
        // length, so the stretch in the old text ends at end - grown.
        int64_t start, end, grown;
    };
    auto insert = [](int64_t at, const char* text) {
        return [at, text](int64_t e) { ScintillaSendText(e, SCI_INSERTTEXT, at, text); };
    };
    auto remove = [](int64_t from, int64_t length) {
        return [from, length](int64_t e) { Send(e, SCI_DELETERANGE, from, length); };
    };
    // Worked example for "two edits apart": "0123456789" becomes "01234567yy89" and then
    // "034567yy89". Old [1,8) "1234567" became new [1,8) "34567yy", with grown 0.
    const std::vector<Case> cases = {
        {"nothing", [](int64_t) {}, 0, 0, 0},
        {"a key at the start", insert(0, "x"), 0, 1, 1},
        {"a key in the middle", insert(5, "\xc3\xa9"), 5, 7, 2},
        {"a key at the end", insert(10, "\r\n"), 10, 12, 2},
        {"a deletion", remove(3, 4), 3, 3, -4},
        {"two edits apart",
         [&](int64_t e) {
             insert(8, "yy")(e);
             remove(1, 2)(e);
         },
         1, 8, 0},
        {"a key deleted again",
         [&](int64_t e) {
             insert(4, "z")(e);
             remove(4, 1)(e);
         },
         4, 4, 0},
        {"set anew", [](int64_t e) { Scintilla_SetPlainText(e, "new"); }, 0, 3, -7},
    };
    int64_t e = MakeEditor(101);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scintilla_SetPlainText(e, "0123456789");
        // The counter is read before the first take; the second take must report it in since.
        const uint64_t changes = Scintilla_GetChangeCounter(e);
        // This take clears the stretch the SetPlainText above left behind, so the next take covers
        // only c.edit.
        Scintilla_TakeChangedStretch(e);
        c.edit(e);
        const ScintillaChangedStretch got = Scintilla_TakeChangedStretch(e);
        EXPECT_EQ(got.since, changes);
        EXPECT_EQ(got.start, c.start);
        EXPECT_EQ(got.end, c.end);
        EXPECT_EQ(got.grown, c.grown);
    }
    // A gadget number with no editor reports since as 0.
    EXPECT_EQ(Scintilla_TakeChangedStretch(999999).since, 0u);
}

// Whatever the edits (insertions and deletions anywhere, replacements, undo and redo, a text set
// anew), setting the stretch of a copy of the text as it was when the stretch was taken gives the
// text as it is.
TEST_F(EditorTest, TheChangedStretchTurnsACopyIntoTheTextOfNow) {
    int64_t e = MakeEditor(101);
    // A fixed seed makes a failure repeat at the same step number.
    std::mt19937 random(20261215u);
    // below(n) gives 0 to n - 1, and 0 when n is 0 or less.
    auto below = [&](int64_t n) {
        return n <= 0 ? 0 : static_cast<int64_t>(random() % static_cast<uint64_t>(n));
    };
    const std::vector<std::string> pieces = {
        "a", "\xc3\xa9", "\r\n", "\n", "\xe2\x82\xac x", "qq", std::string(300, 'L')};
    Scintilla_SetPlainText(e, "start of the text\r\nsecond line\n");
    // copy is the text as it was when the first stretch was taken.
    std::string copy = RawText(e);
    Scintilla_TakeChangedStretch(e);
    for (int step = 0; step < 2000; ++step) {
        const int64_t length = Send(e, SCI_GETLENGTH);
        // Of eight outcomes, three insert, two delete, one replaces a target, one undoes or
        // redoes, and one sets a whole new text in 1 of 40 cases.
        switch (below(8)) {
            case 0:
            case 1:
            case 2:
                ScintillaSendText(e, SCI_INSERTTEXT, below(length + 1),
                                  pieces[static_cast<size_t>(below(7))]);
                break;
            case 3:
            case 4:
                // A zero-length deletion that the stretch must absorb without harm.
                Send(e, SCI_DELETERANGE, below(length + 1), 0);
                if (length > 0) {
                    const int64_t from = below(length);
                    // Deletes 1 to 9 bytes without passing the end. For length 5 and from 3,
                    // min(2, 9) = 2, so 1 or 2 bytes go.
                    Send(e, SCI_DELETERANGE, from, 1 + below(std::min<int64_t>(length - from, 9)));
                }
                break;
            case 5: {
                const int64_t from = below(length + 1);
                // The target lies between from and the end of the text; the piece replaces it.
                Send(e, SCI_SETTARGETRANGE, from, from + below(length - from + 1));
                const std::string& piece = pieces[static_cast<size_t>(below(7))];
                Send(e, SCI_REPLACETARGET, static_cast<int64_t>(piece.size()),
                     reinterpret_cast<int64_t>(piece.data()));
                break;
            }
            case 6:
                Send(e, below(2) ? SCI_UNDO : SCI_REDO);
                break;
            default:
                if (below(40) == 0)
                    Scintilla_SetPlainText(e, pieces[static_cast<size_t>(below(7))]);
                break;
        }
        // A stretch is taken in about 1 step of 4, so it often spans several edits.
        if (below(4) != 0) continue;
        const ScintillaChangedStretch c = Scintilla_TakeChangedStretch(e);
        const std::string now = RawText(e);
        // The old stretch [start, end - grown) must fit in copy, and the new stretch [start, end)
        // must fit in now.
        ASSERT_LE(c.start, c.end - c.grown) << "step " << step;
        ASSERT_LE(c.end - c.grown, static_cast<int64_t>(copy.size())) << "step " << step;
        ASSERT_LE(c.end, static_cast<int64_t>(now.size())) << "step " << step;
        // The old stretch of copy is replaced with the new stretch of now, which must give exactly
        // the current text.
        copy.replace(static_cast<size_t>(c.start), static_cast<size_t>(c.end - c.grown - c.start),
                     now, static_cast<size_t>(c.start), static_cast<size_t>(c.end - c.start));
        ASSERT_EQ(copy, now) << "step " << step;
    }
}

TEST_F(EditorTest, RightClickPostsAGadgetEvent) {
    int64_t e = MakeEditor(101);
    Scintilla_SetPlainText(e, "right click here");
    // Earlier events are flushed, so only those from the click below are seen.
    tk::FlushEvents();
    ClickAt(e, 3, 3);
    bool seen = false;
    // The queue is drained entirely; seen stays true once a matching gadget record appears.
    while (tk::WindowEvent() != tk::EventNone) {
        seen |= tk::CurrentEvent() ==
                tk::EventRecord{tk::EventGadget, kWindow, 101, tk::EventTypeRightClick, 0};
    }
    EXPECT_TRUE(seen);
}
