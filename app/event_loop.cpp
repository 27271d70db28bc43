// The event loop, its dispatch table and the after-event pipeline.
#include "app/event_loop.h"

#include <Scintilla.h>

#include <cstdint>
#include <string>
#include <utility>

#include "app/app_state.h"
#include "app/cheat_sheet.h"
#include "app/edit_actions.h"
#include "app/gadget_numbers.h"
#include "app/main_window.h"
#include "app/panels/regex_check.h"
#include "app/panels/regex_state.h"
#include "app/panels/result_list.h"
#include "app/panels/result_visualizer.h"
#include "app/panels/token_view.h"
#include "app/preferences.h"
#include "app/session.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_text.h"
#include "gui/autosize.h"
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
        case menu::Quit:
            QuitRequested = true;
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

// Change counters of the two editors at the last comparison: an editor whose counter has not
// moved still holds the text seen last, so its text is neither copied nor compared.
uint64_t g_regexChanges = UINT64_MAX;
uint64_t g_sampleChanges = UINT64_MAX;

// True when the editor's text differs from the one seen last, which then takes the new text.
bool EditorTextChanged(int gadgetNumber, uint64_t& lastChanges, std::string& lastText) {
    uint64_t changes = Scintilla_GetChangeCounter(gadgetNumber);
    if (changes == lastChanges) return false;
    lastChanges = changes;
    std::string text = Scintilla_GetText(gadgetNumber, 0);
    if (text == lastText) return false;
    lastText = std::move(text);
    return true;
}

void CompareEditorTexts() {
    if (EditorTextChanged(gadget::RegexEditor, g_regexChanges, LastRegexText)) {
        RestartRegexCheckTimer();
        RestartRefreshTimer();
    }
    if (EditorTextChanged(gadget::SampleEditor, g_sampleChanges, LastSampleText)) {
        RestartRefreshTimer();
    }
}

void CheckExpressionWhenPending() {
    if (!RegexCheckPending) return;
    SetState("State: Checking regular expression ...");
    CheckRegularExpression();
    TokenizeRegex();
    RegexCheckPending = false;
}

void RefreshResultsWhenPending() {
    if (!ResultRefreshPending) return;
    // While "Refresh" is unticked a pending refresh is dropped without work.
    if (IsTicked(gadget::Refresh)) {
        SetState("State: Refreshing results ...");
        FillResultList();
        RefreshResultVisualizer();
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
void RunAfterEventPipeline() {
    CompareEditorTexts();
    CheckExpressionWhenPending();
    RefreshResultsWhenPending();
    UpdateWindowTitle();
    asgUpdate(CurrentEvent, 0);
    RenderStripsOnResize();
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

void ForgetSeenEditorTexts() {
    g_regexChanges = UINT64_MAX;
    g_sampleChanges = UINT64_MAX;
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
    SetState(RegexInvalid ? "State: OK (Invalid regular expression)" : "State: OK");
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
    Dispatch(event);
    RunAfterEventPipeline();
}

void RunEventLoop() {
    // A termination signal ends the loop without the unsaved-modifications question: nobody
    // is there to answer it.
    while (!QuitRequested && !tk::EndSignalReceived()) RunEventLoopPass();
}
