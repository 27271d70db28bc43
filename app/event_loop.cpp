// The event loop, its dispatch table and the after-event pipeline.
#include "app/event_loop.h"

#include <Scintilla.h>

#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "app/cheat_sheet.h"
#include "app/edit_actions.h"
#include "app/gadget_numbers.h"
#include "app/main_window.h"
#include "app/panels/editor_texts.h"
#include "app/panels/regex_check.h"
#include "app/panels/regex_state.h"
#include "app/panels/result_list.h"
#include "app/panels/result_visualizer.h"
#include "app/panels/sample_walk.h"
#include "app/panels/token_view.h"
#include "app/preferences.h"
#include "app/session.h"
#include "app/upload_form.h"
#include "editor/scintilla_core.h"
#include "gui/autosize.h"
#include "gui/gadget_extension.h"
#include "platform/pcre_regex.h"
#include "regex/info_report.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kHeartbeatTimer = 0;
constexpr int kRegexCheckTimer = 1;
constexpr int kRefreshTimer = 2;

void SetState(const char* text) { tk::StatusBarText(gadget::MainWindow, 0, text); }

void DispatchTimer(int64_t timer) {
    if (timer == kRegexCheckTimer) {
        tk::RemoveWindowTimer(gadget::MainWindow, kRegexCheckTimer);
        RegexCheckPending = true;
    } else if (timer == kRefreshTimer) {
        tk::RemoveWindowTimer(gadget::MainWindow, kRefreshTimer);
        ResultRefreshPending = true;
    }
}

void DispatchMenu(int64_t item) {
    switch (item) {
        case menu::NewSession:
            NewSessionAction();
            break;
        case menu::LoadSession:
            LoadSessionAction();
            break;
        case menu::SaveSession:
            SaveSession();
            break;
        case menu::SaveSessionAs:
            SaveSessionAsAction();
            break;
        case menu::ImportRegex:
            ImportRegexAction();
            break;
        case menu::ExportRegex:
            ExportRegexAction();
            break;
        case menu::LineWrapping:
            ToggleLineWrapping();
            break;
        case menu::UploadRegex:
            OpenUploadForm();
            break;
        case menu::Quit:
            // The same question as the close box: an edited session is not lost without it.
            if (QueryUnsavedModifications()) QuitRequested = true;
            break;
        case menu::PasteRegex:
            PasteRegexFromClipboard();
            break;
        case menu::PasteRegexChr34:
            PasteRegexFromClipboardChr34();
            break;
        case menu::PasteRegexEscaped:
            PasteRegexFromClipboardEscaped();
            break;
        case menu::CopyRegex:
            CopyRegexToClipboard();
            break;
        case menu::CopyRegexChr34:
            CopyRegexToClipboardChr34();
            break;
        case menu::CopyResultList:
            CopyResultListToClipboard(false);
            break;
        case menu::CopyResultListTrimmed:
            CopyResultListToClipboard(true);
            break;
        case menu::LoadSampleData:
            LoadSampleDataFromFile();
            break;
        case menu::ReplaceSampleData:
            ReplaceSampleDataToClipboard();
            break;
        case menu::GenerateStatement:
            GenerateCreateRegularExpressionStatement();
            break;
        case menu::ClearAll:
            ClearAll();
            break;
        case menu::CheatSheet:
            ShowCheatsheet();
            break;
        case menu::About:
            ShowAbout();
            break;
        case menu::HideCheatSheet:
            HideCheatsheet();
            break;
        default:
            break;
    }
}

bool IsTicked(int64_t gadget) { return tk::GetGadgetState(static_cast<int>(gadget)) != 0; }

void DispatchGadget(int64_t gadget, int64_t type) {
    switch (gadget) {
        case gadget::RegexEditor:
            if (type == tk::EventTypeRightClick) ShowPopupMenu(menu::RegexPopupMenu);
            break;
        case gadget::SampleEditor:
        case gadget::ResultVisualizer:
            if (type == tk::EventTypeRightClick) ShowPopupMenu(menu::SamplePopupMenu);
            break;
        case gadget::ResultList:
            if (type == tk::EventTypeRightClick) ShowPopupMenu(menu::ResultListPopupMenu);
            if (type == tk::EventTypeLeftDoubleClick) SelectResultRowMatch();
            break;
        case gadget::Refresh:
        case gadget::NormalizeLfs:
            // Unticking keeps the results shown until the next refresh.
            if (type == tk::EventTypeLeftClick && IsTicked(gadget)) ResultRefreshPending = true;
            break;
        case gadget::ShowTokens:
            if (type == tk::EventTypeLeftClick) {
                StoreShowTokens();
                RegexCheckPending = true;
            }
            break;
        case gadget::DotAll:
        case gadget::Extended:
        case gadget::MultiLine:
        case gadget::AnyNewLine:
        case gadget::NoCase:
            RestartRegexCheckTimer();
            RestartRefreshTimer();
            break;
        case gadget::GroupId:
            RestartRefreshTimer();
            break;
        default:
            break;
    }
}

void DispatchClose(int window) {
    if (window == gadget::MainWindow) {
        if (QueryUnsavedModifications()) QuitRequested = true;
    } else if (window == gadget::CheatSheetWindow) {
        HideCheatsheet();
    }
}

// First matching row wins.
void Dispatch(int event) {
    switch (event) {
        case tk::EventTimer:
            DispatchTimer(tk::EventTimerNumber());
            break;
        case tk::EventMenu:
            DispatchMenu(CurrentEventMenu);
            break;
        case tk::EventGadget:
            DispatchGadget(CurrentEventGadget, CurrentEventType);
            break;
        case tk::EventCloseWindow:
            DispatchClose(tk::EventWindow());
            break;
        default:
            break;
    }
}

// One edit (the check and the refresh that follow one change) gets one time budget: a hopeless
// expression freezes the window for one budget, not for one per stage. A refresh shares the
// budget of the check before it unless the sample changed in between, another refresh came
// first, or "Refresh" was unticked when the check ran.
tk::RegexBudget g_editBudget;
bool g_refreshSharesCheckBudget = false;
// Where two stages of one edit examine the sample one after the other, the first may spend this
// much of the budget: the second has the rest, so that it is not left with nothing. A little
// under half, because a refresh that walks the text the check walked must get at least as far.
constexpr int kFirstStageSharePercent = 45;

void CompareEditorTexts() {
    if (ReadRegexEditorText()) {
        RestartRegexCheckTimer();
        RestartRefreshTimer();
    }
    if (SampleEditorChangedSinceLastLook()) {
        g_refreshSharesCheckBudget = false;
        ForgetCheckWalk();
        RestartRefreshTimer();
    }
}

void CheckExpressionWhenPending() {
    if (!RegexCheckPending) return;
    SetState("State: Checking regular expression ...");
    g_editBudget.Restart();
    // While "Refresh" is unticked no refresh follows: the check has the whole budget, and the
    // refresh after the box is ticked again is an edit of its own.
    g_refreshSharesCheckBudget = IsTicked(gadget::Refresh);
    if (g_refreshSharesCheckBudget) g_editBudget.ShareLeft(kFirstStageSharePercent);
    {
        tk::RegexBudgetScope budget(g_editBudget);
        CheckRegularExpression();
    }
    g_editBudget.ShareLeft(100);
    TokenizeRegex();
    RegexCheckPending = false;
}

void RefreshResultsWhenPending() {
    if (!ResultRefreshPending) return;
    // While "Refresh" is unticked a pending refresh is dropped without work.
    if (IsTicked(gadget::Refresh)) {
        SetState("State: Refreshing results ...");
        if (!g_refreshSharesCheckBudget) g_editBudget.Restart();
        g_refreshSharesCheckBudget = false;
        tk::RegexBudgetScope budget(g_editBudget);
        // Where the list searches the sample's normal form and the panel counted another sample,
        // the panel's lines count the sample as it is after the list: the list leaves them a
        // share.
        const bool listSearchesSample = !SearchedSampleTextVersion().normalized;
        if (!listSearchesSample && !PanelCountsCurrentSample()) {
            g_editBudget.ShareLeft(kFirstStageSharePercent);
        }
        FillResultList();
        RefreshResultVisualizer();
        g_editBudget.ShareLeft(100);
        const SampleMatchCount shown = ShowSampleMatchCount(ResultListCount, listSearchesSample);
        // The status says as much as the panel about the same text.
        if (listSearchesSample) LatestMatchCount = shown;
    }
    ResultRefreshPending = false;
}

// The strips follow the main window's new height.
void RenderStripsOnResize() {
    if ((CurrentEvent == tk::EventSizeWindow || CurrentEvent == tk::EventRestoreWindow) &&
        tk::EventWindow() == gadget::MainWindow) {
        RenderOverviewStrips();
    }
}

// Runs after every delivered event, whatever the dispatch did; the steps keep this order.
void RunAfterEventPipeline(const tk::EventRecord& event) {
    CompareEditorTexts();
    CheckExpressionWhenPending();
    RefreshResultsWhenPending();
    UpdateWindowTitle();
    asgUpdate(CurrentEvent, 0);
    // The layout may have fetched events itself (the wait popup, the baseline capture): the
    // steps after it read this pass's event.
    tk::SetCurrentEvent(event);
    RenderStripsOnResize();
    DispatchGadgetExtensionEvents(CurrentEvent);
    SyncSampleAndVisualizerScroll();
}

}  // namespace

int SyncSampleAndVisualizerScroll() {
    auto read = [](int editor) {
        return ScrollState{_ScintillaSendMessage(editor, SCI_GETFIRSTVISIBLELINE),
                           _ScintillaSendMessage(editor, SCI_GETXOFFSET)};
    };
    auto follow = [](int editor, const ScrollState& to) {
        _ScintillaSendMessage(editor, SCI_SETFIRSTVISIBLELINE, to.firstLine);
        _ScintillaSendMessage(editor, SCI_SETXOFFSET, to.xOffset);
    };
    ScrollState sample = read(gadget::SampleEditor);
    ScrollState visualizer = read(gadget::ResultVisualizer);
    bool sampleMoved = !(sample == SampleScrollState);
    bool visualizerMoved = !(visualizer == VisualizerScrollState);
    if (!sampleMoved && visualizerMoved) {
        follow(gadget::SampleEditor, visualizer);
    } else if (!visualizerMoved && sampleMoved) {
        follow(gadget::ResultVisualizer, sample);
    }
    SampleScrollState = sample;
    VisualizerScrollState = visualizer;
    return 0;
}

void ForgetSeenEditorTexts() { ForgetEditorTexts(); }

void CheckExpressionAtStartUp() {
    SampleEditorChangedSinceLastLook();
    RegexCheckPending = true;
    CheckExpressionWhenPending();
}

void StartHeartbeat() { tk::AddWindowTimer(gadget::MainWindow, kHeartbeatTimer, 100); }

int RestartRegexCheckTimer() {
    tk::RemoveWindowTimer(gadget::MainWindow, kRegexCheckTimer);
    tk::AddWindowTimer(gadget::MainWindow, kRegexCheckTimer, 100);
    return 0;
}

int RestartRefreshTimer() {
    tk::RemoveWindowTimer(gadget::MainWindow, kRefreshTimer);
    tk::AddWindowTimer(gadget::MainWindow, kRefreshTimer, 1000);
    return 0;
}

void RunEventLoopPass() {
    // A count that PCRE ended early is said where the user looks, not only in the system log.
    const std::string notice = MatchingStoppedNotice(LatestMatchCount);
    if (RegexInvalid) {
        SetState("State: OK (Invalid regular expression)");
    } else if (!notice.empty()) {
        SetState(("State: OK (" + notice + ")").c_str());
    } else {
        SetState("State: OK");
    }
    int event = tk::WaitWindowEvent();
    if (event == tk::EventNone) return;
    CurrentEvent = event;
    CurrentEventGadget = 0;
    CurrentEventType = 0;
    CurrentEventMenu = 0;
    if (event == tk::EventGadget) {
        CurrentEventGadget = tk::EventGadgetNumber();
        CurrentEventType = tk::EventKind();
    } else if (event == tk::EventMenu) {
        CurrentEventMenu = tk::EventMenuNumber();
    }
    const tk::EventRecord record = tk::CurrentEvent();
    Dispatch(event);
    RunAfterEventPipeline(record);
}

void RunEventLoop() {
    // A termination signal ends the loop without the unsaved-modifications question: nobody
    // is there to answer it.
    while (!QuitRequested && !tk::EndSignalReceived()) RunEventLoopPass();
}
