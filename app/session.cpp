// Sessions, regex files and preferences: the files written and read through the key = value
// facility, the snapshot and the title's modified mark, the unsaved-modifications question, and
// the actions of the File menu and "Linewrapping".
#include "app/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "Scintilla.h"
#include "app/app_state.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/layout_setup.h"
#include "app/panels/editor_texts.h"
#include "app/panels/result_visualizer.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "toolkit/file_requesters.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

SessionFields SessionSnapshot;
std::string SessionFilePath;
std::string RegexFilePath;

namespace {

const char kNewSessionMarker[] = "***this is a new session and is hence in a modified state***";
const char kSessionPattern[] = "Tekavo Session (*.session)|*.session";
const char kRegexPattern[] = "Tekavo Regex (*.regex)|*.regex";
constexpr int64_t kTitleCheckInterval = 1000;

struct BoxField {
    int gadget;
    int8_t SessionFields::*field;
};
// The option boxes in the order of the files and of the modified-state comparison.
constexpr BoxField kBoxes[] = {
    {gadget::AnyNewLine, &SessionFields::anyNewLine},
    {gadget::DotAll, &SessionFields::dotAll},
    {gadget::Extended, &SessionFields::extended},
    {gadget::MultiLine, &SessionFields::multiLine},
    {gadget::NoCase, &SessionFields::noCase},
    {gadget::Refresh, &SessionFields::refresh},
    {gadget::NormalizeLfs, &SessionFields::normalizeLfs},
};

std::string PreferencesFilePath() { return tk::HomeDirectory() + ".tekavo.pref"; }

std::string EditorText(int editor) { return Scintilla_GetText(editor, 0); }

// The title check runs every second; copying and comparing a sample of many megabytes each time
// would take most of an idle pass. The answer is kept until the sample editor changes or the
// snapshot is replaced.
uint64_t g_snapshotGeneration = 0;
struct SampleComparison {
    bool known = false;
    uint64_t editorChanges = 0;
    uint64_t snapshotGeneration = 0;
    bool differs = false;
};
SampleComparison g_sampleComparison;

void ReplaceSnapshot(SessionFields fields) {
    SessionSnapshot = std::move(fields);
    ++g_snapshotGeneration;
}

bool SampleDiffersFromSnapshot() {
    SampleComparison& c = g_sampleComparison;
    const uint64_t changes = Scintilla_GetChangeCounter(gadget::SampleEditor);
    if (!c.known || c.editorChanges != changes || c.snapshotGeneration != g_snapshotGeneration) {
        // The pipeline's reading of the editor when it is still current (two texts of different
        // lengths then differ without a look at their bytes), else the editor's text in place:
        // a sample of many megabytes is not copied for the comparison.
        // A plain document is its text byte for byte: a length that differs decides without a
        // read (the usual case while the user types).
        if (Scintilla_IsPlainText(gadget::SampleEditor) &&
            Scintilla_GetTextLength(gadget::SampleEditor) !=
                static_cast<int64_t>(SessionSnapshot.sample.size())) {
            c.differs = true;
        } else if (const std::string* held = HeldSampleTextIfCurrent()) {
            c.differs = *held != SessionSnapshot.sample;
        } else {
            c.differs = ScintillaTextRef(gadget::SampleEditor).View() != SessionSnapshot.sample;
        }
        c.editorChanges = changes;
        c.snapshotGeneration = g_snapshotGeneration;
        c.known = true;
    }
    return c.differs;
}

SessionFields CurrentSession() {
    SessionFields s;
    s.regex = EditorText(gadget::RegexEditor);
    for (const BoxField& box : kBoxes) {
        s.*box.field = static_cast<int8_t>(tk::GetGadgetState(box.gadget));
    }
    s.groupId = static_cast<int8_t>(tk::GetGadgetState(gadget::GroupId));
    s.sample = EditorText(gadget::SampleEditor);
    return s;
}

void ApplyRegexPart(const SessionFields& s) {
    Scintilla_SetPlainText(gadget::RegexEditor, s.regex);
    for (const BoxField& box : kBoxes) tk::SetGadgetState(box.gadget, s.*box.field);
}

void ApplySession(const SessionFields& s) {
    ApplyRegexPart(s);
    tk::SetGadgetState(gadget::GroupId, s.groupId);
    tk::SetGadgetText(gadget::GroupId, std::to_string(s.groupId));
    Scintilla_SetPlainText(gadget::SampleEditor, s.sample);
}

void SetTitle(bool modified) {
    tk::SetWindowTitle(gadget::MainWindow, SessionWindowTitle(SessionFilePath, modified));
}

// Why an existing file must not be replaced, or "" when it may be: the rename beside it would
// otherwise replace a file the user made read-only.
std::string ReasonNotWritable(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "";
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) return "the file is read-only";
    return "";
}

std::string ReasonFolderNotWritable(const std::string& path) {
    std::string folder = DirectoryPartOf(path);
    struct stat st;
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return "its folder does not exist";
    }
    return "its folder cannot be written to";
}

// Writes a key = value file, merged into the one there (merge) or anew, beside the target and
// renamed over it. A failure is reported in a message box and returned.
bool WriteKeyFile(const std::string& path, bool merge,
                  const std::function<void(tk::KeyValueFile&)>& write) {
    std::string reason = ReasonNotWritable(path);
    if (reason.empty()) {
        tk::KeyValueFile file;
        bool opened = merge ? file.OpenForUpdate(path) : file.Create(path);
        if (!opened) {
            struct stat st;
            reason = stat(path.c_str(), &st) == 0 ? "the file cannot be read"
                                                  : ReasonFolderNotWritable(path);
        } else {
            write(file);
            if (!file.Close(&reason) && reason.empty()) reason = "the file could not be written";
        }
    }
    if (reason.empty()) return true;
    tk::MessageRequester("Tekavo", "The file \"" + path + "\" could not be saved:\n" + reason + ".",
                         tk::RequesterOk | tk::RequesterError);
    return false;
}

tk::KeyValueDocument ReadKeyFile(const std::string& path) {
    tk::KeyValueFile file;
    file.Open(path);  // a missing or unreadable file has no entries: every key takes its default
    tk::KeyValueDocument document = file.Document();
    file.Close();
    return document;
}

// False while the session file's name was given by "New Tekavo session" and this session has
// not written it yet: a file of that name is not known to be ours.
bool g_sessionFileIsOurs = true;

// The answer of a save requester with its extension: when the extension was appended, the
// requester did not ask about that name, so an existing file of that name is asked about here.
bool SaveTarget(const std::string& answer, std::string_view extension, std::string& path) {
    path = WithFileExtension(answer, extension);
    struct stat st;
    if (path == answer || stat(path.c_str(), &st) != 0) return true;
    return tk::MessageRequester(
               "Tekavo", "The file \"" + path + "\" already exists.\nDo you want to replace it?",
               tk::RequesterYesNo | tk::RequesterWarning) == tk::AnswerYes;
}

// An open requester starting in path's folder; the chosen file becomes path, is read, and the
// check and the refresh are re-armed. Cancelling changes nothing.
void ReadChosenFile(const char* title, std::string& path, const char* pattern, void (*read)()) {
    std::string file = tk::OpenFileRequester(title, DirectoryPartOf(path), pattern);
    if (file.empty()) return;
    path = file;
    read();
    RestartRegexCheckTimer();
    RestartRefreshTimer();
}

// A save requester starting in path's folder; the answer with its extension becomes path.
// False when cancelled.
bool ChooseSaveTarget(const char* title, std::string& path, const char* pattern,
                      std::string_view extension) {
    std::string answer = tk::SaveFileRequester(title, DirectoryPartOf(path), pattern);
    std::string target;
    if (answer.empty() || !SaveTarget(answer, extension, target)) return false;
    path = target;
    return true;
}

void ApplyLineWrapping() {
    bool wrap = Preferences.line_wrap != 0;
    tk::SetMenuItemState(menu::MainMenu, menu::LineWrapping, wrap);
    for (int editor : {gadget::SampleEditor, gadget::ResultVisualizer}) {
        if (wrap) {
            Scintilla_EnableLineWrapping(editor, SC_WRAP_CHAR, 1);
        } else {
            Scintilla_DisableLineWrapping(editor);
        }
    }
}

}  // namespace

void ResetSessionState() {
    RegexFilePath = WorkDirectoryPath() + "/default.regex";
    SessionFilePath = WorkDirectoryPath() + "/default.session";
    ReplaceSnapshot({});
}

std::string WorkDirectoryPath() { return tk::HomeDirectory() + "Tekavo"; }

void LoadPreferences() {
    Preferences = ReadPreferenceKeys(ReadKeyFile(PreferencesFilePath()));
    RemoveLayoutFileOfOldBuild(Preferences.previously_used_build);
}

bool SavePreferences() {
    return WriteKeyFile(PreferencesFilePath(), false,
                        [](tk::KeyValueFile& file) { WritePreferenceKeys(file, Preferences); });
}

bool SaveSession() {
    // A new session's file name is fixed, so a file of that name was written by an earlier new
    // session or by someone else: replacing it asks first (No chooses another name).
    struct stat st;
    if (!g_sessionFileIsOurs && stat(SessionFilePath.c_str(), &st) == 0) {
        int answer = tk::MessageRequester(
            "Tekavo",
            "The file \"" + SessionFilePath + "\" already exists.\nDo you want to replace it?",
            tk::RequesterYesNoCancel | tk::RequesterWarning);
        if (answer == tk::AnswerCancel) return false;
        if (answer != tk::AnswerYes &&
            !ChooseSaveTarget("Choose/enter (new) filename ...", SessionFilePath, kSessionPattern,
                              ".session")) {
            return false;
        }
    }
    SessionFields current = CurrentSession();
    if (!WriteKeyFile(SessionFilePath, true,
                      [&](tk::KeyValueFile& file) { WriteSessionKeys(file, current); })) {
        return false;
    }
    g_sessionFileIsOurs = true;
    SetTitle(false);
    ReplaceSnapshot(std::move(current));
    return true;
}

void LoadSession() {
    g_sessionFileIsOurs = true;
    ApplySession(ReadSessionKeys(ReadKeyFile(SessionFilePath)));
    RenderSampleOverviewStrip();
    ReplaceSnapshot(CurrentSession());
    SetTitle(false);
}

bool ExportRegex() {
    SessionFields current = CurrentSession();
    return WriteKeyFile(RegexFilePath, true,
                        [&](tk::KeyValueFile& file) { WriteRegexKeys(file, current); });
}

void ImportRegex() {
    SessionFields imported;
    ReadRegexKeys(ReadKeyFile(RegexFilePath), imported);
    ApplyRegexPart(imported);
    SessionFields current = CurrentSession();
    SessionSnapshot.regex = current.regex;
    for (const BoxField& box : kBoxes) SessionSnapshot.*box.field = current.*box.field;
}

bool IsSessionModified() {
    // In this order, stopping at the first difference.
    if (EditorText(gadget::RegexEditor) != SessionSnapshot.regex) return true;
    for (const BoxField& box : kBoxes) {
        if (tk::GetGadgetState(box.gadget) != SessionSnapshot.*box.field) return true;
    }
    if (tk::GetGadgetState(gadget::GroupId) != SessionSnapshot.groupId) return true;
    return SampleDiffersFromSnapshot();
}

bool QueryUnsavedModifications() {
    if (!IsSessionModified()) return true;
    int answer = tk::MessageRequester(
        "Tekavo",
        "There are unsaved modifications which will be lost!\nDo you want to save them now?",
        tk::RequesterYesNoCancel);
    if (answer == tk::AnswerYes) return SaveSession();
    return answer == tk::AnswerNo;
}

int UpdateWindowTitle() {
    int64_t now = tk::ElapsedMilliseconds();
    if (now - LastTitleCheck < kTitleCheckInterval) return 0;
    if (IsSessionModified()) {
        std::string title = tk::GetWindowTitle(gadget::MainWindow);
        if (!title.ends_with("*]")) SetTitle(true);
    } else {
        SetTitle(false);
    }
    LastTitleCheck = now;
    return 0;
}

void NewSessionAction() {
    if (!QueryUnsavedModifications()) return;
    Scintilla_SetPlainText(gadget::RegexEditor, "");
    Scintilla_SetPlainText(gadget::SampleEditor, "");
    for (int box : {gadget::AnyNewLine, gadget::DotAll, gadget::Extended, gadget::MultiLine,
                    gadget::NoCase}) {
        tk::SetGadgetState(box, 0);
    }
    ReplaceSnapshot({});
    SessionSnapshot.regex = kNewSessionMarker;
    RegexFilePath = WorkDirectoryPath() + "/new.regex";
    SessionFilePath = WorkDirectoryPath() + "/new.session";
    g_sessionFileIsOurs = false;
    RegexCheckPending = true;
    ResultRefreshPending = true;
    // The old title may already end with the mark, which the title check leaves alone.
    SetTitle(true);
}

void LoadSessionAction() {
    if (!QueryUnsavedModifications()) return;
    ReadChosenFile("Choose file to load as Tekavo Session...", SessionFilePath, kSessionPattern,
                   LoadSession);
}

void SaveSessionAsAction() {
    if (ChooseSaveTarget("Choose/enter (new) filename ...", SessionFilePath, kSessionPattern,
                         ".session")) {
        // The name was chosen (and a replacement confirmed) in the requester.
        g_sessionFileIsOurs = true;
        SaveSession();
    }
}

void ImportRegexAction() {
    ReadChosenFile("Choose file to import as Tekavo Regex...", RegexFilePath, kRegexPattern,
                   ImportRegex);
}

void ExportRegexAction() {
    if (ChooseSaveTarget("Choose/enter (new) filename to export Tekavo Regex to ...", RegexFilePath,
                         kRegexPattern, ".regex")) {
        ExportRegex();
    }
}

void ToggleLineWrapping() {
    Preferences.line_wrap = Preferences.line_wrap != 0 ? 0 : 1;
    SavePreferences();
    ApplyLineWrapping();
    RenderOverviewStrips();
}

void StoreShowTokens() {
    Preferences.show_tokens = tk::GetGadgetState(gadget::ShowTokens);
    SavePreferences();
}

void ApplyPreferences() {
    ApplyLineWrapping();
    tk::SetGadgetState(gadget::ShowTokens, Preferences.show_tokens != 0 ? 1 : 0);
}
