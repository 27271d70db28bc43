// The Edit-menu actions and the About box chosen through the event loop of the real main
// window, with the real X clipboard: the quoted, unquoted and escaped forms of the expression,
// the statement, the result-list copies, sample data from files and the replacement into the
// clipboard.
#include "app/edit_actions.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/panels/regex_state.h"
#include "app/panels/result_list.h"
#include "app/startup.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "platform/files.h"
#include "platform/pcre_regex.h"
#include "regex/result_layout.h"
#include "tests/gui/workbench_fixture.h"
#include "tests/support/test_support.h"
#include "toolkit/clipboard.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/input_requester.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

constexpr const char* kReplacementPrompt = "Enter replacement string (*remove* for delete) ...";

class EditActionsTest : public workbench_test::WorkbenchTest {
  protected:
    void SetUp() override {
        WorkbenchTest::SetUp();
        tk::testing::ClearRequesterAnswers();
        tk::testing::ClearShownRequesters();
    }
    void TearDown() override {
        tk::testing::ClearRequesterAnswers();
        tk::testing::ClearShownRequesters();
        if (CompiledRegex != 0) tk::FreeRegularExpression(CompiledRegex);
        CompiledRegex = 0;
        RegexInvalid = false;
        ResultListMatches.reset();
        ResultListExtraColumns = 0;
        WorkbenchTest::TearDown();
    }

    // Chooses the menu item as the menu bar or a popup would, in one pass of the loop.
    static void Choose(int item) {
        tk::FlushEvents();
        tk::PostEvent(tk::EventMenu, gadget::MainWindow, item);
        RunEventLoopPass();
    }
    static std::string RegexText() { return Scintilla_GetText(gadget::RegexEditor, 0); }
    static std::string SampleText() { return Scintilla_GetText(gadget::SampleEditor, 0); }
    static void SetRegex(const std::string& text) {
        Scintilla_SetPlainText(gadget::RegexEditor, text);
    }
    static void SetSample(const std::string& text) {
        Scintilla_SetPlainText(gadget::SampleEditor, text);
    }
    static std::vector<tk::testing::ShownRequester> Shown() {
        return tk::testing::ShownRequesters();
    }
    tk::testing::ShownRequesterRecording recording_;
};

TEST_F(EditActionsTest, QuotedFormsGoToTheClipboardAndPasteBack) {
    struct Case {
        const char* expression;
        const char* quoted;
        const char* pastedBack;
    };
    const Case cases[] = {
        {"abc", "\"abc\"", "abc"},
        {"a\"b", "\"a\" + Chr(34) + \"b\"", "a\"b"},
        // A lone quote is the one expression the decoding paste cannot give back.
        {"\"", "Chr(34) + \"\"", "Chr(34) + "},
        {"\"ab\"", "Chr(34) + \"ab\" + Chr(34)", "\"ab\""},
        {"\"ab", "Chr(34) + \"ab\"", "\"ab"},
        {"ab\"", "\"ab\" + Chr(34)", "ab\""},
        {"", "\"\"", ""},
        {"\"x\"y\"", "Chr(34) + \"x\" + Chr(34) + \"y\" + Chr(34)", "\"x\"y\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        SetRegex(c.expression);
        Choose(menu::CopyRegexChr34);
        EXPECT_EQ(tk::GetClipboardText(), c.quoted);
        SetRegex("something else");
        Choose(menu::PasteRegexChr34);
        EXPECT_EQ(RegexText(), c.pastedBack);
    }
    EXPECT_TRUE(Shown().empty());
}

TEST_F(EditActionsTest, DecodingPasteIgnoresLetterCaseOfChr) {
    tk::SetClipboardText("\"a\" + CHR(34) + \"b\" + chr(34)");
    Choose(menu::PasteRegexChr34);
    EXPECT_EQ(RegexText(), "a\"b\"");
}

TEST_F(EditActionsTest, CopyAsTypedAndPasteAsIsKeepTheExpression) {
    const std::string expression = "{{{ä(\\d+)\"\t.*";
    SetRegex(expression);
    Choose(menu::CopyRegex);
    EXPECT_EQ(tk::GetClipboardText(), expression);
    SetRegex("x");
    Choose(menu::PasteRegex);
    // User text: a leading "{{{" is no markup.
    EXPECT_EQ(RegexText(), expression);
}

TEST_F(EditActionsTest, PastingRestartsTheDebounceTimers) {
    tk::RemoveWindowTimer(gadget::MainWindow, 1);
    tk::RemoveWindowTimer(gadget::MainWindow, 2);
    tk::SetClipboardText("a+");
    Choose(menu::PasteRegex);
    EXPECT_TRUE(tk::HasWindowTimer(gadget::MainWindow, 1));
    EXPECT_TRUE(tk::HasWindowTimer(gadget::MainWindow, 2));
}

TEST_F(EditActionsTest, EmptyClipboardTextEmptiesTheRegexEditor) {
    SetRegex("abc");
    tk::SetClipboardText("");
    Choose(menu::PasteRegex);
    EXPECT_EQ(RegexText(), "");
}

TEST_F(EditActionsTest, EscapingPastePutsBackslashesBeforeMetacharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.b", "a\\.b"},         {"\\", "\\\\"},
        {"(x|y)", "\\(x\\|y\\)"}, {"[a]{2}*+?^$:<>", "\\[a\\]\\{2\\}\\*\\+\\?\\^\\$\\:\\<\\>"},
        {"\\d.", "\\\\d\\."},
    };
    for (const auto& [clipboard, expected] : cases) {
        SCOPED_TRACE(clipboard);
        tk::SetClipboardText(clipboard);
        Choose(menu::PasteRegexEscaped);
        EXPECT_EQ(RegexText(), expected);
    }
}

TEST_F(EditActionsTest, StatementCarriesTheTickedOptionsInTheirOrder) {
    struct Case {
        std::vector<int> ticked;
        const char* statement;
    };
    const Case cases[] = {
        {{}, "regex.i = CreateRegularExpression(#PB_Any, \"a\" + Chr(34) + \"b\")"},
        {{gadget::NoCase, gadget::DotAll},
         "regex.i = CreateRegularExpression(#PB_Any, \"a\" + Chr(34) + \"b\", "
         "#PB_RegularExpression_DotAll | #PB_RegularExpression_NoCase)"},
        {{gadget::NoCase, gadget::AnyNewLine, gadget::MultiLine, gadget::Extended, gadget::DotAll},
         "regex.i = CreateRegularExpression(#PB_Any, \"a\" + Chr(34) + \"b\", "
         "#PB_RegularExpression_DotAll | #PB_RegularExpression_Extended | "
         "#PB_RegularExpression_MultiLine | #PB_RegularExpression_AnyNewLine | "
         "#PB_RegularExpression_NoCase)"},
    };
    const int boxes[] = {gadget::DotAll, gadget::Extended, gadget::MultiLine, gadget::AnyNewLine,
                         gadget::NoCase};
    SetRegex("a\"b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        for (int box : boxes) tk::SetGadgetState(box, 0);
        for (int box : c.ticked) tk::SetGadgetState(box, 1);
        tk::testing::ClearShownRequesters();
        tk::testing::QueueRequesterAnswer("ok");
        Choose(menu::GenerateStatement);
        EXPECT_EQ(tk::GetClipboardText(), c.statement);
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].kind, "message");
        EXPECT_EQ(Shown()[0].title, "Tekavo");
        EXPECT_EQ(Shown()[0].text,
                  "Your CreateRegularExpression statement has been created.\nGet it from the "
                  "clipboard!");
    }
}

// Matches as the result list keeps them for Group-ID -1 (the whole match, then each group):
// the groups' texts one after the other in the searched text.
void FillTableRows(const std::vector<std::vector<std::string>>& matches, int64_t groups) {
    ResultListLayout layout = LayoutResultList(-1, groups, 600);
    ResultListExtraColumns = layout.extraColumns;
    std::string text;
    std::vector<std::vector<int64_t>> offsets;
    for (const auto& match : matches) {
        offsets.emplace_back();
        for (const std::string& group : match) {
            offsets.back().push_back(static_cast<int64_t>(text.size()));
            text += group;
            offsets.back().push_back(static_cast<int64_t>(text.size()));
        }
    }
    auto kept = std::make_shared<ResultMatches>(layout, text);
    for (const auto& match : offsets) kept->Add(match);
    ResultListMatches = kept;
}

TEST_F(EditActionsTest, ResultListCopiesPlainAndTrimmed) {
    // No refresh may refill the rows the test put there.
    tk::SetGadgetState(gadget::Refresh, 0);
    FillTableRows({{"k1 ", "k", "1 "}, {"x\t\n", "", "x\r\n"}}, 2);
    ASSERT_EQ(ResultListExtraColumns, 2);
    Choose(menu::CopyResultList);
    EXPECT_EQ(tk::GetClipboardText(), "k1 \tk\t1 \r\nx\t\n\t\tx\r\n\r\n");
    Choose(menu::CopyResultListTrimmed);
    EXPECT_EQ(tk::GetClipboardText(), "k1\tk\t1\r\nx\t\tx\r\n");
}

TEST_F(EditActionsTest, ResultListCopyKeepsAMatchThatHoldsTheTextOfAnEscape) {
    tk::SetGadgetState(gadget::Refresh, 0);
    FillTableRows({{"a{TAB}b{LF}", "{CR}"}}, 1);
    Choose(menu::CopyResultList);
    EXPECT_EQ(tk::GetClipboardText(), "a{TAB}b{LF}\t{CR}\r\n");
}

TEST_F(EditActionsTest, ResultListCopiesTheMatchesOfAFilledList) {
    tk::SetGadgetState(gadget::Refresh, 0);
    Scintilla_SetPlainText(gadget::SampleEditor, "a1 b2\tc 3 ");
    if (CompiledRegex != 0) tk::FreeRegularExpression(CompiledRegex);
    CompiledRegex = tk::CreateRegularExpression("(\\w)(\\d)|(\\d\\s)", 0);
    tk::SetGadgetState(gadget::GroupId, -2);
    FillResultList();
    ASSERT_EQ(tk::CountGadgetItems(gadget::ResultList), 3);
    Choose(menu::CopyResultList);
    EXPECT_EQ(tk::GetClipboardText(), "a\t1\t\r\nb\t2\t\r\n\t\t3 \r\n");
    Choose(menu::CopyResultListTrimmed);
    EXPECT_EQ(tk::GetClipboardText(), "a\t1\t\r\nb\t2\t\r\n\t\t3\r\n");
}

TEST_F(EditActionsTest, EmptyResultListCopiesTheEmptyText) {
    tk::SetGadgetState(gadget::Refresh, 0);
    tk::SetClipboardText("before");
    ResultListMatches.reset();
    Choose(menu::CopyResultList);
    EXPECT_EQ(tk::GetClipboardText(), "");
}

class SampleFileTest : public EditActionsTest {
  protected:
    void SetUp() override {
        EditActionsTest::SetUp();
        dir_ = testsupport::MakeTempDir("tekavo-sample");
    }
    void TearDown() override {
        testsupport::RemoveTree(dir_);
        EditActionsTest::TearDown();
    }
    // Loads the file through the menu item, the requester answering with its path.
    void Load(const std::string& path) {
        tk::testing::QueueRequesterAnswer(path);
        Choose(menu::LoadSampleData);
    }
    std::string dir_;
};

TEST_F(SampleFileTest, FilesLoadByTheirEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        // Valid UTF-8 without any mark: the usual text file.
        {"utf8.txt", "h\xC3\xA9llo \xE2\x82\xAC\n", "h\xC3\xA9llo \xE2\x82\xAC\n"},
        // Not valid UTF-8: each byte is the character of its value.
        {"latin1.txt", "h\xE9llo\n", "h\xC3\xA9llo\n"},
        {"bom.txt",
         "\xEF\xBB\xBF"
         "a\xC3\xA9",
         "a\xC3\xA9"},
        {"utf16.txt",
         std::string("\xFF\xFE"
                     "a\0\xE9\0",
                     6),
         "a\xC3\xA9"},
        {"plain.txt", "line 1\r\nline 2", "line 1\r\nline 2"},
        // Declared UTF-8 that is not valid gets U+FFFD; valid declared text stays.
        {"declared.html", "<meta charset=\"UTF-8\"> \xFF", "<meta charset=\"UTF-8\"> \xEF\xBF\xBD"},
        {"declaredvalid.html", "<meta charset=\"UTF-8\"> \xC3\xA9",
         "<meta charset=\"UTF-8\"> \xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ + "/" + c.name;
        testsupport::WriteFile(path, c.bytes);
        SetSample("old");
        Load(path);
        EXPECT_EQ(SampleText(), c.text);
    }
    ASSERT_EQ(Shown().size(), std::size(cases));
    EXPECT_EQ(Shown()[0].kind, "open file");
    EXPECT_EQ(Shown()[0].title, "Tekavo");
}

TEST_F(SampleFileTest, UnreadableFileKeepsTheSampleAndSaysWhichFile) {
    const std::string path = dir_ + "/missing.txt";
    SetSample("kept");
    tk::testing::QueueRequesterAnswer(path);
    tk::testing::QueueRequesterAnswer("ok");
    Choose(menu::LoadSampleData);
    EXPECT_EQ(SampleText(), "kept");
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].kind, "message");
    EXPECT_EQ(Shown()[1].title, "Tekavo");
    EXPECT_NE(Shown()[1].text.find(path), std::string::npos);
}

// A live log chosen as sample data: another program appends to it while it is read (once it is
// open and after every piece), and the sample holds what the file held when it was opened; the
// window answers at once.
TEST_F(SampleFileTest, AFileGrowingWhileReadLoadsWhatItHeldWhenOpened) {
    const std::string path = dir_ + "/live.log";
    std::string held;
    for (int i = 0; i < 20000; ++i) held += "line " + std::to_string(i) + "\n";
    testsupport::WriteFile(path, held);
    int appended = 0;
    tk::testing::SetWhileReadingHook([&] {
        if (appended == 64) return;  // a bound, so that a read to the end still ends
        ++appended;
        FILE* out = fopen(path.c_str(), "ab");
        const std::string piece(1u << 20, 'x');
        fwrite(piece.data(), 1, piece.size(), out);
        fclose(out);
    });
    SetSample("old");
    Load(path);
    tk::testing::SetWhileReadingHook({});
    EXPECT_GE(appended, 2);
    EXPECT_EQ(SampleText(), held);
    EXPECT_EQ(Shown().size(), 1u);  // the file requester; no message
}

// The text ends at the first zero character (a NUL byte, or a zero unit of UTF-16): what comes
// after it is not loaded, and a message says so, naming the file.
TEST_F(SampleFileTest, FileCutAtANulCharacterSaysSo) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
        bool cut;
    };
    const Case cases[] = {
        {"nul.txt", std::string("abc\0def", 7), "abc", true},
        {"nul-first.bin", std::string("\0\x89PNG", 5), "", true},
        // Whatever follows the first zero byte, and 8-bit text before it.
        {"zero.txt",
         std::string("ab\0\xFF"
                     "c",
                     5),
         "ab", true},
        {"latin1zero.txt", std::string("\xE9\0x", 3), "\xC3\xA9", true},
        {"utf16-nul.txt",
         std::string("\xFF\xFE"
                     "a\0\0\0b\0",
                     8),
         "a", true},
        // A zero byte inside a UTF-16 character is no zero character.
        {"utf16.txt",
         std::string("\xFF\xFE"
                     "a\0\0\x01",
                     6),
         "a\xC4\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ + "/" + c.name;
        testsupport::WriteFile(path, c.bytes);
        SetSample("old");
        tk::testing::ClearShownRequesters();
        tk::testing::QueueRequesterAnswer(path);
        if (c.cut) tk::testing::QueueRequesterAnswer("ok");
        Choose(menu::LoadSampleData);
        EXPECT_EQ(SampleText(), c.text);
        ASSERT_EQ(Shown().size(), c.cut ? 2u : 1u);
        if (c.cut) {
            EXPECT_EQ(Shown()[1].kind, "message");
            EXPECT_EQ(Shown()[1].text, "The file \"" + path +
                                           "\" holds a NUL character: only the text before it "
                                           "was loaded.");
        }
        EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 0u);
    }
}

TEST_F(SampleFileTest, EmptyFileEmptiesTheSampleAndCancelKeepsIt) {
    const std::string path = dir_ + "/empty.txt";
    testsupport::WriteFile(path, "");
    SetSample("text");
    Load("");
    EXPECT_EQ(SampleText(), "text");
    Load(path);
    EXPECT_EQ(SampleText(), "");
    EXPECT_EQ(Shown().size(), 2u);  // the two file requesters, no message
}

class ReplaceTest : public EditActionsTest {
  protected:
    // The expression as the check leaves it: compiled, or failed.
    void UseExpression(const std::string& pattern) {
        SetRegex(pattern);
        CompiledRegex = tk::CreateRegularExpression(pattern);
        RegexInvalid = CompiledRegex == 0;
    }
    void Replace(const std::string& answer) {
        tk::testing::QueueRequesterAnswer(answer);
        tk::testing::QueueRequesterAnswer("ok");
        Choose(menu::ReplaceSampleData);
    }
};

TEST_F(ReplaceTest, ReplacedSampleGoesToTheClipboardAndTheSampleStays) {
    UseExpression("(\\d+)");
    SetSample("a1b22");
    Replace("[$1]");
    EXPECT_EQ(tk::GetClipboardText(), "a[1]b[22]");
    EXPECT_EQ(SampleText(), "a1b22");
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].kind, "input");
    EXPECT_EQ(Shown()[0].title, "Tekavo");
    EXPECT_EQ(Shown()[0].text, kReplacementPrompt);
    EXPECT_EQ(Shown()[1].kind, "message");
    EXPECT_EQ(Shown()[1].title, "Tekavo");
    EXPECT_EQ(Shown()[1].text, "The replaced sample-data is in the clipboard.");
}

// A clock that moves on by one millisecond at every reading: the regex budget is spent by the
// work done, the same on every machine.
int64_t g_regexNowNs = 0;
int64_t SteppingRegexClock() { return g_regexNowNs += 1000000; }

// Three matches, thousands of lines on which every try is hopeless, three more matches: a
// replacement that matching stopped short of the end is not handed on as the replaced sample.
TEST_F(ReplaceTest, AReplacementStoppedShortLeavesTheClipboardAndSaysWhy) {
    UseExpression("x|(a+)+b");
    std::string sample = "x\nx\nx\n";
    for (int i = 0; i < 3000; ++i) sample += std::string(22, 'a') + "c\n";
    SetSample(sample + "x\nx\nx\n");
    tk::SetClipboardText("before");
    tk::testing::SetRegexClock(SteppingRegexClock);
    Replace("Y");
    tk::testing::SetRegexClock(nullptr);
    // (Compared without printing: the partial text is 72 KB.)
    EXPECT_TRUE(tk::GetClipboardText() == "before") << "the clipboard holds a partial replacement";
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].kind, "message");
    // Which limit ends the walk first depends on what a hopeless try may cost.
    const std::string text = Shown()[1].text;
    EXPECT_TRUE(
        std::regex_match(text, std::regex("Matching stopped after [36] matches: (time|match) "
                                          "limit\\. The sample-data was not replaced; the "
                                          "clipboard is unchanged\\.")))
        << text;
}

TEST_F(ReplaceTest, RemoveAnswerDeletesTheMatches) {
    UseExpression("\\d+");
    SetSample("a1b22c");
    Replace("*remove*");
    EXPECT_EQ(tk::GetClipboardText(), "abc");
}

TEST_F(ReplaceTest, EmptyAnswerCancels) {
    UseExpression("\\d+");
    SetSample("a1");
    tk::SetClipboardText("before");
    tk::testing::QueueRequesterAnswer("");
    Choose(menu::ReplaceSampleData);
    EXPECT_EQ(tk::GetClipboardText(), "before");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].kind, "input");
}

TEST_F(ReplaceTest, InvalidExpressionOpensNoRequester) {
    UseExpression("(a");
    ASSERT_TRUE(RegexInvalid);
    SetSample("aaa");
    tk::SetClipboardText("before");
    Choose(menu::ReplaceSampleData);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(tk::GetClipboardText(), "before");
}

TEST_F(EditActionsTest, ClearAllEmptiesEditorsAndUnticksOnlyTheOptions) {
    SetRegex("a+");
    SetSample("aaa");
    for (int box : {gadget::DotAll, gadget::Extended, gadget::MultiLine, gadget::AnyNewLine,
                    gadget::NoCase, gadget::NormalizeLfs, gadget::Refresh}) {
        tk::SetGadgetState(box, 1);
    }
    tk::SetGadgetState(gadget::GroupId, 2);
    Choose(menu::ClearAll);
    EXPECT_EQ(RegexText(), "");
    EXPECT_EQ(SampleText(), "");
    for (int box : {gadget::DotAll, gadget::Extended, gadget::MultiLine, gadget::AnyNewLine,
                    gadget::NoCase}) {
        EXPECT_EQ(tk::GetGadgetState(box), 0) << box;
    }
    EXPECT_EQ(tk::GetGadgetState(gadget::NormalizeLfs), 1);
    EXPECT_EQ(tk::GetGadgetState(gadget::Refresh), 1);
    EXPECT_EQ(tk::GetGadgetState(gadget::GroupId), 2);
    EXPECT_TRUE(Shown().empty());
    // The pass that ran it already did the check and the refresh it asks for.
    RegexCheckPending = ResultRefreshPending = false;
    ClearAll();
    EXPECT_TRUE(RegexCheckPending);
    EXPECT_TRUE(ResultRefreshPending);
}

TEST_F(EditActionsTest, AboutBoxIsTitledAbout) {
    tk::testing::QueueRequesterAnswer("ok");
    Choose(menu::About);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].kind, "message");
    EXPECT_EQ(Shown()[0].title, "About");
    EXPECT_NE(Shown()[0].text.find("Tekavo"), std::string::npos);
}

}  // namespace

namespace {

// Another owner's clipboard bytes, offered under the UTF-8 target as they are.
void OfferClipboardBytes(const std::string& bytes) {
    static std::string offered;
    offered = bytes;
    static const GtkTargetEntry target = {const_cast<gchar*>("UTF8_STRING"), 0, 0};
    gtk_clipboard_set_with_data(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &target, 1,
        [](GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
            gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                                   reinterpret_cast<const guchar*>(offered.data()),
                                   static_cast<gint>(offered.size()));
        },
        nullptr, nullptr);
}

TEST(Clipboard, TextIsReadAsOfferedWithInvalidBytesReplaced) {
    OfferClipboardBytes("a\r\nb\xFF");
    EXPECT_EQ(tk::GetClipboardText(), "a\r\nb\xEF\xBF\xBD");
}

}  // namespace

namespace {

// The visible dialog (null when none is up yet) and the entry inside it.
GtkDialog* OpenDialog(GtkEntry** entry) {
    GList* windows = gtk_window_list_toplevels();
    GtkDialog* found = nullptr;
    for (GList* w = windows; w; w = w->next) {
        if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
            found = GTK_DIALOG(w->data);
        }
    }
    g_list_free(windows);
    if (!found) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(found)));
    for (GList* c = children; c; c = c->next) {
        if (GTK_IS_ENTRY(c->data)) *entry = GTK_ENTRY(c->data);
    }
    g_list_free(children);
    return found;
}

struct DialogScript {
    std::string shownDefault;
    std::string typed;
    int response = GTK_RESPONSE_OK;
};

// Answers the dialog once it is up: reads the default, types the text and responds.
std::string AnswerInputDialog(DialogScript& script) {
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<DialogScript*>(data);
            GtkEntry* entry = nullptr;
            GtkDialog* dialog = OpenDialog(&entry);
            if (!dialog || !entry) return G_SOURCE_CONTINUE;
            s->shownDefault = gtk_entry_get_text(entry);
            gtk_entry_set_text(entry, s->typed.c_str());
            gtk_dialog_response(dialog, s->response);
            return G_SOURCE_REMOVE;
        },
        &script);
    return tk::InputRequester("Tekavo", "Question", "default");
}

TEST(InputRequester, DialogAnswersTheTypedTextOrNothingOnCancel) {
    tk::testing::ClearRequesterAnswers();
    DialogScript ok{"", "[$1]", GTK_RESPONSE_OK};
    EXPECT_EQ(AnswerInputDialog(ok), "[$1]");
    EXPECT_EQ(ok.shownDefault, "default");
    DialogScript cancel{"", "typed", GTK_RESPONSE_CANCEL};
    EXPECT_EQ(AnswerInputDialog(cancel), "");
}

}  // namespace
