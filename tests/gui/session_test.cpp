// Sessions through the running workbench: the files written and read, the title's modified mark,
// the question on closing, failed saves, the File-menu actions and the preferences.
#include "app/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "Scintilla.h"
#include "app/app_state.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/preferences.h"
#include "app/startup.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "foundation/text_utils.h"
#include "platform/pcre_regex.h"
#include "tests/gui/session_fixture.h"
#include "tests/support/test_support.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

using session_test::Exists;
using session_test::kEmptySession;
using session_test::kMark;
using session_test::SessionTest;

// A first start with no work folder: the fixture's folder is removed first, so the start-up must
// create it again, yet it writes no session file. Only File > Save writes one, and that file must
// equal kEmptySession, mark included, with no message box on the way.
TEST_F(SessionTest, FirstStartShowsDefaultsAndSavesAnEmptySessionByteForByte) {
    rmdir((home_ + "Tekavo").c_str());
    Start();
    EXPECT_EQ(Title(), "Tekavo - [default.session]");
    EXPECT_TRUE(Exists(home_ + "Tekavo"));
    EXPECT_FALSE(Exists(Session()));
    EXPECT_EQ(tk::GetGadgetState(gadget::Refresh), 1);
    EXPECT_EQ(tk::GetGadgetState(gadget::NormalizeLfs), 1);
    Menu(menu::SaveSession);
    EXPECT_EQ(testsupport::ReadFile(Session()), kEmptySession);
    EXPECT_EQ(Shown("message"), 0u);
}

// A clock that moves on by one millisecond at every reading: the regex budget is spent by the
// work done, the same on every machine.
int64_t g_regexNowNs = 0;
// Each reading adds 1,000,000 ns, so g_regexNowNs / 1000000 counts the readings taken. For
// example, 250 readings leave 250,000,000 and give spentMs = 250, whatever the machine's speed.
int64_t SteppingRegexClock() { return g_regexNowNs += 1000000; }

// A saved session whose expression backtracks without end costs the start one time budget: the
// start-up's check spends it, the first pass's refresh shares it, and the loaded texts are not
// taken for an edit that would run the expression again a second later.
TEST_F(SessionTest, AHopelessSessionCostsTheStartOneTimeBudget) {
    // A stub logger put first on the PATH, so any logger call made during this start reaches the
    // stub and not the system's logger; the folder is removed again after the start.
    const std::string logDir = testsupport::MakeTempDir();
    testsupport::WriteStubProgram(logDir, "logger");
    testsupport::PrependPath(logDir);
    std::string sample;
    while (sample.size() < 2000) sample += "word" + std::to_string(sample.size()) + " ";
    // The session names only regex and sampledata; every other key keeps its default.
    testsupport::WriteFile(Session(),
                           kMark + "regex = " + HexifyString("(\\w+)*(\\w+)*(\\w+)*[!#]", true) +
                               "\nsampledata = " + HexifyString(sample, true) + "\n");
    // The stepping clock must be in place before Start and reset to zero, so that spentMs counts
    // only this start's readings; it is removed again once spentMs is read.
    tk::testing::SetRegexClock(SteppingRegexClock);
    g_regexNowNs = 0;
    Start();
    const int64_t spentMs = g_regexNowNs / 1000000;
    tk::testing::SetRegexClock(nullptr);
    testsupport::RemoveTree(logDir);
    EXPECT_NE(tk::GetStatusBarText(gadget::MainWindow, 0).find("time limit"), std::string::npos);
    // One budget and the few readings around it; a budget per stage would be twice as much.
    EXPECT_GE(spentMs, tk::kRegexTimeBudgetMs);
    EXPECT_LT(spentMs, tk::kRegexTimeBudgetMs * 3 / 2);
    // Loading a session through the menu arms timers 1 and 2, as the load test shows. Here neither
    // is armed, so the texts read at start-up did not count as an edit.
    EXPECT_FALSE(tk::HasWindowTimer(gadget::MainWindow, 1));
    EXPECT_FALSE(tk::HasWindowTimer(gadget::MainWindow, 2));
}

// The title mark changes only at a title check, and TitlePass moves the clock on by 1500 ms to
// make one due. The first TitlePass sets the time of the last check, so the plain Pass below still
// falls within that second.
TEST_F(SessionTest, TitleMarkFollowsEditsUndoAndSave) {
    Start();
    TitlePass();
    EXPECT_EQ(Title(), "Tekavo - [default.session]");
    // Emptying the editor and its undo buffer leaves exactly one undo step, adding "\d+" (three
    // bytes, hence length 3). SCI_UNDO then brings the text back to the empty regex of the start,
    // and the mark must go away again.
    Scintilla_SetPlainText(gadget::RegexEditor, "");
    _ScintillaSendMessage(gadget::RegexEditor, SCI_EMPTYUNDOBUFFER);
    ScintillaSendText(gadget::RegexEditor, SCI_ADDTEXT, 3, "\\d+");
    // Within the second after the last check nothing changes yet.
    Pass(tk::EventRepaint, gadget::MainWindow, 0);
    EXPECT_EQ(Title(), "Tekavo - [default.session]");
    TitlePass();
    EXPECT_EQ(Title(), "Tekavo - [default.session*]");
    _ScintillaSendMessage(gadget::RegexEditor, SCI_UNDO);
    TitlePass();
    EXPECT_EQ(Title(), "Tekavo - [default.session]");

    // A box's state counts like editor text. Save clears the mark at once, without a title pass,
    // and the following check does not bring it back.
    tk::SetGadgetState(gadget::GroupId, 5);
    TitlePass();
    EXPECT_EQ(Title(), "Tekavo - [default.session*]");
    Menu(menu::SaveSession);
    EXPECT_EQ(Title(), "Tekavo - [default.session]");
    TitlePass();
    EXPECT_EQ(Title(), "Tekavo - [default.session]");
    EXPECT_NE(testsupport::ReadFile(Session()).find("groupid = 5\n"), std::string::npos);
}

// One answer to the closing question: quits is the QuitRequested value expected afterwards, and
// saved tells whether the session file should then exist.
struct CloseCase {
    const char* answer;
    bool quits;
    bool saved;
};

// The close box and File > Quit ask the same question: an edited session is never lost
// without it.
class EndingAsksAboutUnsavedModifications : public SessionTest,
                                            public ::testing::WithParamInterface<bool> {
  protected:
    // The parameter chooses the way of ending: true uses File > Quit and false the close box; both
    // values are instantiated below.
    void End() {
        if (GetParam()) {
            Menu(menu::Quit);
        } else {
            CloseBox();
        }
    }
};

TEST_P(EndingAsksAboutUnsavedModifications, YesSavesNoEndsCancelStays) {
    // Yes saves and quits, No quits without saving, and Cancel does neither. Each case starts a
    // fresh workbench, and the loop ends each one by removing the file, clearing the shown boxes
    // and closing all windows.
    const CloseCase cases[] = {{"yes", true, true}, {"no", true, false}, {"cancel", false, false}};
    for (const CloseCase& c : cases) {
        Start();
        // With nothing modified, ending sets QuitRequested without a question. It is a global, so
        // it is reset before the modified case runs.
        End();  // nothing modified: no question
        EXPECT_TRUE(QuitRequested) << c.answer;
        EXPECT_EQ(Shown("message"), 0u);
        QuitRequested = false;

        // The question is asked straight away, with no title pass before it, so the check at
        // ending looks at the current texts and not at the title mark.
        Scintilla_SetPlainText(gadget::SampleEditor, "some data");
        tk::testing::QueueRequesterAnswer(c.answer);
        End();
        EXPECT_EQ(Shown("message"), 1u) << c.answer;
        EXPECT_EQ(tk::testing::ShownRequesters().back().text,
                  "There are unsaved modifications which will be lost!\nDo you want to save "
                  "them now?");
        EXPECT_EQ(QuitRequested, c.quits) << c.answer;
        EXPECT_EQ(Exists(Session()), c.saved) << c.answer;
        std::remove(Session().c_str());
        tk::testing::ClearShownRequesters();
        CloseAll();
    }
}

INSTANTIATE_TEST_SUITE_P(CloseBoxAndQuit, EndingAsksAboutUnsavedModifications,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // These names become the test names' suffixes, CloseBox and Quit.
                             return info.param ? "Quit" : "CloseBox";
                         });

// The session file is made read-only (0444), so saving into it fails. The "ok" queued below
// answers the error box, the file keeps its old content and the title keeps its mark.
TEST_F(SessionTest, ReadOnlySessionFileIsReportedAndNothingIsLost) {
    testsupport::WriteFile(Session(), kEmptySession);
    chmod(Session().c_str(), 0444);
    Start();
    Scintilla_SetPlainText(gadget::RegexEditor, "kept");
    TitlePass();
    ASSERT_EQ(Title(), "Tekavo - [default.session*]");

    tk::testing::QueueRequesterAnswer("ok");
    Menu(menu::SaveSession);
    EXPECT_TRUE(ErrorShownAbout(Session()));
    EXPECT_EQ(testsupport::ReadFile(Session()), kEmptySession);
    TitlePass();
    EXPECT_EQ(Title(), "Tekavo - [default.session*]");

    // Yes cannot save: the program stays open and asks again next time.
    tk::testing::ClearShownRequesters();
    // Yes to the closing question leads to the failed save and its error box, answered with "ok",
    // and QuitRequested stays false. With no answers left pending at the end, each queued answer
    // was taken, so the question was asked again on the second try.
    tk::testing::QueueRequesterAnswer("yes");
    tk::testing::QueueRequesterAnswer("ok");
    CloseBox();
    EXPECT_FALSE(QuitRequested);
    EXPECT_TRUE(ErrorShownAbout(Session()));
    tk::testing::QueueRequesterAnswer("cancel");
    CloseBox();
    EXPECT_FALSE(QuitRequested);
    EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 0u);
}

// The first answer is the name given in the file chooser; the second, "ok", answers the error box.
// The title must not switch to x.session, because nothing was saved.
TEST_F(SessionTest, SaveIntoMissingFolderIsReported) {
    Start();
    std::string target = home_ + "missing/x.session";
    tk::testing::QueueRequesterAnswer(target);
    tk::testing::QueueRequesterAnswer("ok");
    Menu(menu::SaveSessionAs);
    EXPECT_TRUE(ErrorShownAbout(target));
    EXPECT_FALSE(Exists(target));
    EXPECT_NE(Title(), "Tekavo - [x.session]");
}

// The session's hex fields are 0000 followed by UTF-16 code units with the low byte first: 5C00
// 6400 2B00 gives "\d+" and 6100 3100 6200 3200 gives "a1b2". The keys left out (extended,
// normalize_lfs and others) take their defaults, 0 and 1 as checked below.
TEST_F(SessionTest, LoadRestoresEditorsBoxesAndSpinAndArmsTheTimers) {
    std::string file = home_ + "mine.session";
    testsupport::WriteFile(file,
                           kMark +
                               "regex = 00005C0064002B00\ndotall = 1\nnocase = 1\n"
                               "refresh = 0\ngroupid = 2\nsampledata = 00006100310062003200\n");
    Start();
    tk::testing::QueueRequesterAnswer(file);
    Menu(menu::LoadSession);
    // The open-file box is shown once, with its title and the work folder as its starting place.
    ASSERT_EQ(Shown("open-file"), 1u);
    EXPECT_EQ(tk::testing::ShownRequesters().back().title,
              "Choose file to load as Tekavo Session...");
    EXPECT_EQ(tk::testing::ShownRequesters().back().text, home_ + "Tekavo/");
    EXPECT_EQ(Scintilla_GetText(gadget::RegexEditor, 0), "\\d+");
    EXPECT_EQ(Scintilla_GetText(gadget::SampleEditor, 0), "a1b2");
    EXPECT_EQ(tk::GetGadgetState(gadget::DotAll), 1);
    EXPECT_EQ(tk::GetGadgetState(gadget::NoCase), 1);
    EXPECT_EQ(tk::GetGadgetState(gadget::Extended), 0);
    EXPECT_EQ(tk::GetGadgetState(gadget::Refresh), 0);
    EXPECT_EQ(tk::GetGadgetState(gadget::NormalizeLfs), 1);
    EXPECT_EQ(tk::GetGadgetState(gadget::GroupId), 2);
    EXPECT_EQ(Title(), "Tekavo - [mine.session]");
    // Unlike at start-up, a load through the menu arms both timers. It also sets the global
    // SessionFilePath, and the loaded state counts as unmodified at the next title check.
    EXPECT_TRUE(tk::HasWindowTimer(gadget::MainWindow, 1));
    EXPECT_TRUE(tk::HasWindowTimer(gadget::MainWindow, 2));
    EXPECT_EQ(SessionFilePath, file);
    TitlePass();
    EXPECT_EQ(Title(), "Tekavo - [mine.session]");
}

// The sample goes into the file from where the editor holds it, in the digits of its UTF-16
// form, and the saved session counts as unmodified. A document that is not valid UTF-8 is
// written as its text made valid (each byte that starts no valid sequence is U+FFFD).
TEST_F(SessionTest, SavedSampleIsTheEditorsTextHexified) {
    Start();
    struct Case {
        std::string sample;
        std::string hex;
    };
    // Worked cases: é U+00E9 gives E900 and € U+20AC gives AC20. The emoji U+1F600 becomes the
    // surrogate pair D83D DE00, written 3DD8 00DE. In the last case the literal is split so that
    // 'b' is not read as part of the \xFF escape; the lone FF and the cut-off E2 82 each give
    // FDFF.
    const Case cases[] = {
        {"", "0000"},
        {"ASCII = 1;\r\nx", "00004100530043004900490020003D00200031003B000D000A007800"},
        {"\xC3\xA9\xE2\x82\xAC", "0000E900AC20"},
        {"\xF0\x9F\x98\x80", "00003DD800DE"},
        {"a\xFF"
         "b\xE2\x82",
         "00006100FDFF6200FDFFFDFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        Scintilla_SetPlainText(gadget::SampleEditor, c.sample);
        TitlePass();
        Menu(menu::SaveSession);
        EXPECT_NE(testsupport::ReadFile(Session()).find("\nsampledata = " + c.hex + "\n"),
                  std::string::npos);
        TitlePass();
        EXPECT_EQ(Title(), "Tekavo - [default.session]");
        // "other" differs from every case's sample, so the mark must come back before the next
        // case saves again.
        Scintilla_SetPlainText(gadget::SampleEditor, "other");
        TitlePass();
        EXPECT_EQ(Title(), "Tekavo - [default.session*]");
    }
}

// On resave, the comment line and the unknown key stay in their places and groupid keeps its line,
// while the blank line is dropped. The remaining known keys are appended in the fixed order of
// kEmptySession, and groupid is not written twice.
TEST_F(SessionTest, ResavingAHandEditedFileKeepsItsCommentsAndUnknownKeys) {
    testsupport::WriteFile(Session(), kMark + "; written by hand\ncolour = blue\n\ngroupid = 3\n");
    Start();
    EXPECT_EQ(tk::GetGadgetState(gadget::GroupId), 3);
    Menu(menu::SaveSession);
    EXPECT_EQ(testsupport::ReadFile(Session()),
              kMark +
                  "; written by hand\ncolour = blue\ngroupid = 3\nregex = 0000\nanynewline = 0\n"
                  "dotall = 0\nextended = 0\nmultiline = 0\nnocase = 0\nrefresh = 1\n"
                  "normalize_lfs = 1\nsampledata = 0000\n");
}

// Answering "no" discards the edits. The new session is marked from the start, keeps its mark at
// the next check, and is saved to Tekavo/new.session without any file chooser.
TEST_F(SessionTest, NewSessionIsMarkedAtOnceAndSavesWithoutAName) {
    Start();
    Scintilla_SetPlainText(gadget::RegexEditor, "abc");
    tk::SetGadgetState(gadget::DotAll, 1);
    TitlePass();
    ASSERT_EQ(Title(), "Tekavo - [default.session*]");
    tk::testing::QueueRequesterAnswer("no");
    Menu(menu::NewSession);
    EXPECT_EQ(Title(), "Tekavo - [new.session*]");
    EXPECT_EQ(Scintilla_GetText(gadget::RegexEditor, 0), "");
    EXPECT_EQ(tk::GetGadgetState(gadget::DotAll), 0);
    EXPECT_EQ(tk::GetGadgetState(gadget::Refresh), 1);
    TitlePass();
    EXPECT_EQ(Title(), "Tekavo - [new.session*]");
    Menu(menu::SaveSession);
    EXPECT_EQ(Shown("save-file"), 0u);
    EXPECT_EQ(testsupport::ReadFile(home_ + "Tekavo/new.session"), kEmptySession);
    EXPECT_EQ(Title(), "Tekavo - [new.session]");
}

// A second new session has the same file name as the first: saving it asks before replacing
// the file the first one wrote. Cancel saves nothing, No chooses another name, Yes replaces.
TEST_F(SessionTest, SavingASecondNewSessionAsksBeforeReplacingTheFirstOnesFile) {
    const std::string first = home_ + "Tekavo/new.session";
    Start();
    Menu(menu::NewSession);
    Scintilla_SetPlainText(gadget::RegexEditor, "one");
    Menu(menu::SaveSession);
    EXPECT_EQ(Shown("message"), 0u);
    const std::string saved = testsupport::ReadFile(first);
    // 6F00 6E00 6500 is "one" in the UTF-16 hex form.
    ASSERT_NE(saved.find("6F006E006500\n"), std::string::npos);
    // The session's own file is saved again without a question.
    Scintilla_SetPlainText(gadget::RegexEditor, "one");
    Menu(menu::SaveSession);
    EXPECT_EQ(Shown("message"), 0u);

    Menu(menu::NewSession);
    Scintilla_SetPlainText(gadget::RegexEditor, "two");
    // Clearing the shown boxes lets Shown("message") count only the replace question of the second
    // new session.
    tk::testing::ClearShownRequesters();
    tk::testing::QueueRequesterAnswer("cancel");
    Menu(menu::SaveSession);
    ASSERT_EQ(Shown("message"), 1u);
    EXPECT_EQ(tk::testing::ShownRequesters().back().text,
              "The file \"" + first + "\" already exists.\nDo you want to replace it?");
    EXPECT_EQ(testsupport::ReadFile(first), saved);
    EXPECT_EQ(Title(), "Tekavo - [new.session*]");

    // "No" to the replace question opens the file chooser. The name given there gets ".session"
    // appended, the first session's file stays as it was, and the title takes the new name.
    tk::testing::QueueRequesterAnswer("no");
    tk::testing::QueueRequesterAnswer(home_ + "other");
    Menu(menu::SaveSession);
    EXPECT_EQ(Shown("save-file"), 1u);
    EXPECT_EQ(testsupport::ReadFile(first), saved);
    EXPECT_NE(testsupport::ReadFile(home_ + "other.session").find("740077006F00\n"),
              std::string::npos);
    EXPECT_EQ(Title(), "Tekavo - [other.session]");

    Menu(menu::NewSession);
    Scintilla_SetPlainText(gadget::RegexEditor, "two");
    tk::testing::QueueRequesterAnswer("yes");
    Menu(menu::SaveSession);
    EXPECT_NE(testsupport::ReadFile(first).find("740077006F00\n"), std::string::npos);
    // No answer is left pending, so the Yes was used by the replace question and the file now
    // holds "two" (7400 7700 6F00).
    EXPECT_EQ(tk::testing::PendingRequesterAnswers(), 0u);
}

TEST_F(SessionTest, SaveAsAppendsTheExtensionAndAsksBeforeReplacingThatName) {
    Start();
    // An empty chooser answer cancels: SessionFilePath stays the default session.
    tk::testing::QueueRequesterAnswer("");  // cancelled: nothing changes
    Menu(menu::SaveSessionAs);
    EXPECT_EQ(SessionFilePath, Session());
    EXPECT_EQ(tk::testing::ShownRequesters().back().title, "Choose/enter (new) filename ...");

    tk::testing::QueueRequesterAnswer(home_ + "a");
    Menu(menu::SaveSessionAs);
    EXPECT_EQ(testsupport::ReadFile(home_ + "a.session"), kEmptySession);
    EXPECT_EQ(Title(), "Tekavo - [a.session]");

    // A name that already ends in the extension, in any case, gets no second ".session".
    tk::testing::QueueRequesterAnswer(home_ + "A.SESSION");
    Menu(menu::SaveSessionAs);
    EXPECT_TRUE(Exists(home_ + "A.SESSION"));
    EXPECT_FALSE(Exists(home_ + "A.SESSION.session"));

    // "a" again names the existing a.session, which the chooser did not ask about.
    Scintilla_SetPlainText(gadget::RegexEditor, "new");
    tk::testing::ClearShownRequesters();
    tk::testing::QueueRequesterAnswer(home_ + "a");
    tk::testing::QueueRequesterAnswer("no");
    Menu(menu::SaveSessionAs);
    EXPECT_EQ(Shown("message"), 1u);
    EXPECT_EQ(testsupport::ReadFile(home_ + "a.session"), kEmptySession);
    tk::testing::QueueRequesterAnswer(home_ + "a");
    tk::testing::QueueRequesterAnswer("yes");
    Menu(menu::SaveSessionAs);
    EXPECT_NE(testsupport::ReadFile(home_ + "a.session").find("regex = 00006E0065007700\n"),
              std::string::npos);
}

// The import replaces the regex and its options and arms timer 1, while asking nothing. It leaves
// the title, the sample and the group id as they were.
TEST_F(SessionTest, ImportAsksNothingAndKeepsTitleSampleAndGroupId) {
    std::string file = home_ + "x.regex";
    testsupport::WriteFile(file, kMark + "regex = 00007800\nmultiline = 1\nrefresh = 0\n");
    Start();
    Menu(menu::SaveSession);
    Scintilla_SetPlainText(gadget::SampleEditor, "changed sample");
    tk::testing::QueueRequesterAnswer(file);
    Menu(menu::ImportRegex);
    EXPECT_EQ(Shown("message"), 0u);
    EXPECT_EQ(tk::testing::ShownRequesters().back().title,
              "Choose file to import as Tekavo Regex...");
    EXPECT_EQ(Scintilla_GetText(gadget::RegexEditor, 0), "x");
    EXPECT_EQ(tk::GetGadgetState(gadget::MultiLine), 1);
    EXPECT_EQ(tk::GetGadgetState(gadget::Refresh), 0);
    EXPECT_EQ(Scintilla_GetText(gadget::SampleEditor, 0), "changed sample");
    EXPECT_EQ(Title(), "Tekavo - [default.session]");
    EXPECT_TRUE(tk::HasWindowTimer(gadget::MainWindow, 1));
    // Only the sample differs from the last saved session.
    EXPECT_TRUE(IsSessionModified());
    // Once the sample is back as saved, the session counts as unmodified, although the imported
    // regex and options differ from the saved session.
    Scintilla_SetPlainText(gadget::SampleEditor, "");
    EXPECT_FALSE(IsSessionModified());

    // The export appends ".regex" and sets RegexFilePath. It writes the regex and its options, but
    // no sampledata and no groupid.
    tk::testing::QueueRequesterAnswer(home_ + "out");
    Menu(menu::ExportRegex);
    EXPECT_EQ(testsupport::ReadFile(home_ + "out.regex"),
              kMark +
                  "regex = 00007800\nanynewline = 0\ndotall = 0\nextended = 0\nmultiline = 1\n"
                  "nocase = 0\nrefresh = 0\nnormalize_lfs = 1\n");
    EXPECT_EQ(RegexFilePath, home_ + "out.regex");
}

// One toggle sets the menu check mark and wraps both the sample editor and the result view by
// character, with a flag at the line end. It writes the preferences file at once, including
// previously_used_build = 60.
TEST_F(SessionTest, LinewrappingTogglesEditorsCheckMarkAndPreferences) {
    Start();
    EXPECT_FALSE(tk::GetMenuItemState(menu::MainMenu, menu::LineWrapping));
    EXPECT_EQ(_ScintillaSendMessage(gadget::SampleEditor, SCI_GETWRAPMODE), SC_WRAP_NONE);
    Menu(menu::LineWrapping);
    EXPECT_TRUE(tk::GetMenuItemState(menu::MainMenu, menu::LineWrapping));
    for (int editor : {gadget::SampleEditor, gadget::ResultVisualizer}) {
        EXPECT_EQ(_ScintillaSendMessage(editor, SCI_GETWRAPMODE), SC_WRAP_CHAR);
        EXPECT_EQ(_ScintillaSendMessage(editor, SCI_GETWRAPVISUALFLAGS), SC_WRAPVISUALFLAG_END);
    }
    EXPECT_EQ(testsupport::ReadFile(home_ + ".tekavo.pref"),
              kMark + "previously_used_build = 60\nline_wrap = 1\nshow_tokens = 0\n");
    Menu(menu::LineWrapping);
    EXPECT_FALSE(tk::GetMenuItemState(menu::MainMenu, menu::LineWrapping));
    EXPECT_EQ(_ScintillaSendMessage(gadget::ResultVisualizer, SCI_GETWRAPMODE), SC_WRAP_NONE);
    EXPECT_NE(testsupport::ReadFile(home_ + ".tekavo.pref").find("line_wrap = 0\n"),
              std::string::npos);
}

TEST_F(SessionTest, ShowTokensClickIsStoredInThePreferences) {
    Start();
    // The box's state is set before the click event is posted, as a real click would leave it; the
    // click handler then copies it into Preferences and writes the file.
    tk::SetGadgetState(gadget::ShowTokens, 1);
    Pass(tk::EventGadget, gadget::MainWindow, gadget::ShowTokens, tk::EventTypeLeftClick);
    EXPECT_EQ(Preferences.show_tokens, 1);
    EXPECT_NE(testsupport::ReadFile(home_ + ".tekavo.pref").find("show_tokens = 1\n"),
              std::string::npos);
}

// One start-up case: the preferences text, the expected wrap and show-tokens states, and whether
// the layout file survives.
struct PreferencesCase {
    const char* file;  // nullptr: no preferences file
    bool wrap, tokens, layoutKept;
};

TEST_F(SessionTest, StartUpAppliesThePreferencesAndDropsAnOldBuildsLayout) {
    // Build 60 keeps the layout file, while build 59 or no preferences file at all removes it. The
    // empty layout file's error box takes the queued "ok" only when the file is read, so one
    // answer stays pending when it was removed.
    const PreferencesCase cases[] = {
        {"previously_used_build = 60\nline_wrap = 1\nshow_tokens = 1\n", true, true, true},
        {"previously_used_build = 59\nline_wrap = 0\nshow_tokens = 1\n", false, true, false},
        {nullptr, false, false, false},
    };
    for (const PreferencesCase& c : cases) {
        // The preferences are removed first, so that the nullptr case really starts without a
        // file.
        std::remove((home_ + ".tekavo.pref").c_str());
        if (c.file) testsupport::WriteFile(home_ + ".tekavo.pref", kMark + c.file);
        // An empty layout file is reported as unusable when it is read: answer that message.
        testsupport::WriteFile(home_ + ".tekavo.layout", "");
        tk::testing::QueueRequesterAnswer("ok");
        Start();
        EXPECT_EQ(tk::testing::PendingRequesterAnswers(), c.layoutKept ? 0u : 1u);
        // Clearing the answers keeps a leftover "ok" from being taken by the next case's start.
        tk::testing::ClearRequesterAnswers();
        EXPECT_EQ(tk::GetMenuItemState(menu::MainMenu, menu::LineWrapping), c.wrap);
        EXPECT_EQ(_ScintillaSendMessage(gadget::SampleEditor, SCI_GETWRAPMODE) == SC_WRAP_CHAR,
                  c.wrap);
        EXPECT_EQ(tk::GetGadgetState(gadget::ShowTokens) != 0, c.tokens);
        EXPECT_EQ(Exists(home_ + ".tekavo.layout"), c.layoutKept) << (c.file ? c.file : "none");
        // The start-up writes the preferences only when the update news raised an older build.
        EXPECT_TRUE(Exists(home_ + ".tekavo.pref"));
        EXPECT_EQ(Preferences.previously_used_build, 60);
        if (c.layoutKept) {
            // When the layout is kept, the preferences file is left byte for byte as it was
            // written.
            EXPECT_EQ(testsupport::ReadFile(home_ + ".tekavo.pref"), kMark + c.file);
        }
        // Closing all windows lets the next case's Start begin afresh.
        CloseAll();
    }
}

}  // namespace
