// Sessions, regex files and preferences: the files written and read through the key = value
// facility, the snapshot and the title's modified mark, the unsaved-modifications question, and
// the actions of the File menu and "Linewrapping".
#include "app/session.h"

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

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
#include "foundation/callstack.h"
#include "foundation/file_writing.h"
#include "platform/files.h"
#include "platform/process_facts.h"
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

// The sample copied into the snapshot's buffer. The buffer gets room for the sample to grow by an
// eighth (address space only: pages nobody wrote take no memory), so that the save after some keys
// copies into the pages it already has: a buffer just too small would be replaced by one twice
// the sample's size, filled in fresh pages, on the first save after an edit. A buffer far larger
// than the sample goes first, as does any buffer too small, before the new one is made.
void CopySampleIntoSnapshot(std::string& snapshot, std::string_view sample) {
    if (sample.size() > snapshot.capacity() || sample.size() < snapshot.capacity() / 4) {
        std::string().swap(snapshot);
        snapshot.reserve(sample.size() + sample.size() / 8);
    }
    snapshot.assign(sample);
}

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

// The session in the editors and gadgets, but for the sample.
SessionFields CurrentSessionWithoutSample() {
    SessionFields s;
    s.regex = EditorText(gadget::RegexEditor);
    for (const BoxField& box : kBoxes) {
        s.*box.field = static_cast<int8_t>(tk::GetGadgetState(box.gadget));
    }
    s.groupId = static_cast<int8_t>(tk::GetGadgetState(gadget::GroupId));
    return s;
}

// A text the program puts in as a whole (a file opened, a new session) starts the editor's undo
// history, as in any editor after opening a file: an undo never brings back what was there before.
void LoadEditorText(int editor, const std::string& text) {
    Scintilla_SetPlainText(editor, text);
    _ScintillaSendMessage(editor, SCI_EMPTYUNDOBUFFER);
}

void ApplyRegexPart(const SessionFields& s) {
    LoadEditorText(gadget::RegexEditor, s.regex);
    for (const BoxField& box : kBoxes) tk::SetGadgetState(box.gadget, s.*box.field);
}

void ApplySession(const SessionFields& s) {
    ApplyRegexPart(s);
    tk::SetGadgetState(gadget::GroupId, s.groupId);
    tk::SetGadgetText(gadget::GroupId, std::to_string(s.groupId));
    LoadEditorText(gadget::SampleEditor, s.sample);
}

void SetTitle(bool modified) {
    tk::SetWindowTitle(gadget::MainWindow, SessionWindowTitle(SessionFilePath, modified));
}

std::string ReasonFolderNotWritable(const std::string& path) {
    std::string folder = DirectoryPartOf(path);
    struct stat st;
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return "its folder does not exist";
    }
    return "its folder cannot be written to";
}

// Who hears of a failed write: the user after a save they asked for, the log otherwise.
enum class Report { Message, Log };

// Writes a key = value file, merged into the one there (merge) or anew, beside the target and
// renamed over it. A file to merge into that holds more than maxBytes is not read: it cannot be
// read. A failure is reported and returned.
bool WriteKeyFile(const std::string& path, bool merge, Report report,
                  const std::function<void(tk::KeyValueFile&)>& write,
                  uint64_t maxBytes = UINT64_MAX) {
    // The rule of every writer, asked before a file to merge into is read.
    std::string reason = tk::WriteRefusal(path);
    if (reason.empty()) {
        tk::KeyValueFile file;
        bool opened = merge ? file.OpenForUpdate(path, maxBytes) : file.Create(path);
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
    if (report == Report::Log) {
        WarnNotSaved(path, reason);
    } else {
        tk::MessageRequester("Tekavo",
                             "The file \"" + path + "\" could not be saved:\n" + reason + ".",
                             tk::RequesterOk | tk::RequesterError);
    }
    return false;
}

// A missing or unreadable file has no entries: every key takes its default. False then.
bool ReadKeyFile(const std::string& path, tk::KeyValueDocument& document,
                 uint64_t maxBytes = UINT64_MAX) {
    tk::KeyValueFile file;
    const bool read = file.Open(path, maxBytes);
    document = file.TakeDocument();
    file.Close();
    return read;
}

tk::KeyValueDocument ReadKeyFile(const std::string& path) {
    tk::KeyValueDocument document;
    ReadKeyFile(path, document);
    return document;
}

// A real preferences file holds three short lines; reading one of hundreds of megabytes at every
// start would cost seconds for nothing.
constexpr uint64_t kMaxPreferencesFileBytes = 1u << 20;

// A regex file holds one expression and seven numbers; a file larger than this is no regex file,
// and reading it whole would freeze the window and take its size in memory.
constexpr uint64_t kMaxRegexFileBytes = 32u << 20;

// False while the session file's name was given by "New Tekavo session" and this session has
// not written it yet: a file of that name is not known to be ours.
bool g_sessionFileIsOurs = true;

// The answer of a save requester with its extension: when the extension was appended, the
// requester did not ask about that name, so an existing file that the save would replace is asked
// about here (one it merges into is not: the question would say the opposite of what happens).
bool SaveTarget(const std::string& answer, std::string_view extension, tk::ExistingFile existing,
                std::string& path) {
    path = WithFileExtension(answer, extension);
    struct stat st;
    if (path == answer || existing == tk::ExistingFile::Merged || stat(path.c_str(), &st) != 0) {
        return true;
    }
    return tk::MessageRequester(
               "Tekavo", "The file \"" + path + "\" already exists.\nDo you want to replace it?",
               tk::RequesterYesNo | tk::RequesterWarning) == tk::AnswerYes;
}

// Reads a regex file into the regex editor and the option boxes, takes the regex part of the
// snapshot and makes the file RegexFilePath. A file that cannot be read or holds none of the
// regex keys is refused with a message: the expression and its boxes stay.
bool ImportRegexFile(const std::string& path) {
    // A file that is no regex file would otherwise turn the expression and its boxes into the
    // defaults without a word.
    tk::KeyValueDocument document;
    std::string refusal;
    if (!ReadKeyFile(path, document, kMaxRegexFileBytes)) {
        refusal = "could not be read";
    } else if (!HasRegexKeys(document)) {
        refusal = "holds no Tekavo regex";
    }
    if (!refusal.empty()) {
        tk::MessageRequester("Tekavo", "The file \"" + path + "\" " + refusal + ".",
                             tk::RequesterOk | tk::RequesterWarning);
        return false;
    }
    RegexFilePath = path;
    SessionFields imported;
    ReadRegexKeys(document, imported);
    ApplyRegexPart(imported);
    SessionFields current = CurrentSessionWithoutSample();
    SessionSnapshot.regex = current.regex;
    for (const BoxField& box : kBoxes) SessionSnapshot.*box.field = current.*box.field;
    return true;
}

// An open requester starting in the folder of current; read takes the chosen file (and makes it
// its current file when it accepts it), then the check and the refresh are re-armed. Cancelling,
// or a file that read refuses, changes nothing.
void ReadChosenFile(const char* title, const std::string& current, const char* pattern,
                    bool (*read)(const std::string&)) {
    std::string file = tk::OpenFileRequester(title, DirectoryPartOf(current), pattern);
    if (file.empty() || !read(file)) return;
    RestartRegexCheckTimer();
    RestartRefreshTimer();
}

// A save requester starting in path's folder; the answer with its extension becomes path.
// False when cancelled.
bool ChooseSaveTarget(const char* title, std::string& path, const char* pattern,
                      std::string_view extension,
                      tk::ExistingFile existing = tk::ExistingFile::Replaced) {
    std::string answer = tk::SaveFileRequester(title, DirectoryPartOf(path), pattern, existing);
    std::string target;
    if (answer.empty() || !SaveTarget(answer, extension, existing, target)) return false;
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

void RemoveLeftoversOfEarlierSaves() {
    // Only files older than this program: a save of another instance running now stays.
    for (const std::string& folder :
         {tk::HomeDirectory(), WorkDirectoryPath(), tk::HomeDirectory() + ".Halvik"}) {
        tk::RemoveWriteLeftovers(folder, "", tk::ProgramStartTimeNs());
    }
}

void LoadPreferences() {
    const std::string path = PreferencesFilePath();
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) > kMaxPreferencesFileBytes) {
        LogWarning("The preferences file \"" + path + "\" is larger than " +
                   std::to_string(kMaxPreferencesFileBytes >> 20) +
                   " MB: it is not read and the defaults are used");
        Preferences = {};
    } else {
        tk::KeyValueDocument document;
        ReadKeyFile(path, document, kMaxPreferencesFileBytes);
        Preferences = ReadPreferenceKeys(document);
    }
    RemoveLayoutFileOfOldBuild(Preferences.previously_used_build);
}

namespace {

bool WritePreferences(Report report) {
    return WriteKeyFile(PreferencesFilePath(), false, report,
                        [](tk::KeyValueFile& file) { WritePreferenceKeys(file, Preferences); });
}

}  // namespace

bool SavePreferences() { return WritePreferences(Report::Log); }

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
    // The sample is written from where the editor holds it (nothing runs the loop until the
    // file is written), and copied once, into the snapshot's own buffer.
    SessionFields current = CurrentSessionWithoutSample();
    const ScintillaTextRef sample(gadget::SampleEditor);
    if (!WriteKeyFile(SessionFilePath, true, Report::Message, [&](tk::KeyValueFile& file) {
            WriteSessionKeys(file, current, sample.View());
        })) {
        return false;
    }
    g_sessionFileIsOurs = true;
    SetTitle(false);
    current.sample = std::move(SessionSnapshot.sample);
    CopySampleIntoSnapshot(current.sample, sample.View());
    ReplaceSnapshot(std::move(current));
    // The snapshot is the editor's text now: the title check need not compare them again.
    g_sampleComparison = {true, Scintilla_GetChangeCounter(gadget::SampleEditor),
                          g_snapshotGeneration, false};
    return true;
}

void LoadSession() {
    g_sessionFileIsOurs = true;
    ApplySession(ReadSessionKeys(ReadKeyFile(SessionFilePath)));
    RenderSampleOverviewStrip();
    // Into the old snapshot's buffer where it fits, with room for the keys before the next save.
    SessionFields loaded = CurrentSessionWithoutSample();
    loaded.sample = std::move(SessionSnapshot.sample);
    CopySampleIntoSnapshot(loaded.sample, ScintillaTextRef(gadget::SampleEditor).View());
    ReplaceSnapshot(std::move(loaded));
    SetTitle(false);
}

bool ExportRegex() {
    SessionFields current = CurrentSessionWithoutSample();
    return WriteKeyFile(
        RegexFilePath, true, Report::Message,
        [&](tk::KeyValueFile& file) { WriteRegexKeys(file, current); }, kMaxRegexFileBytes);
}

void ImportRegex() { ImportRegexFile(RegexFilePath); }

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
    LoadEditorText(gadget::RegexEditor, "");
    LoadEditorText(gadget::SampleEditor, "");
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
                   [](const std::string& file) {
                       SessionFilePath = file;
                       LoadSession();
                       return true;
                   });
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
                   ImportRegexFile);
}

void ExportRegexAction() {
    // The export writes its keys into an existing file and keeps the rest of it (a session's
    // sample, other keys, comments): GTK's question "Replacing it will overwrite its contents"
    // would say the opposite, so none is asked.
    if (ChooseSaveTarget("Choose/enter (new) filename to export Tekavo Regex to ...", RegexFilePath,
                         kRegexPattern, ".regex", tk::ExistingFile::Merged)) {
        ExportRegex();
    }
}

void ToggleLineWrapping() {
    Preferences.line_wrap = Preferences.line_wrap != 0 ? 0 : 1;
    WritePreferences(Report::Message);
    ApplyLineWrapping();
    RenderOverviewStrips();
}

void StoreShowTokens() {
    Preferences.show_tokens = tk::GetGadgetState(gadget::ShowTokens);
    WritePreferences(Report::Message);
}

void ApplyPreferences() {
    ApplyLineWrapping();
    tk::SetGadgetState(gadget::ShowTokens, Preferences.show_tokens != 0 ? 1 : 0);
}
