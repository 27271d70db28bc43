// The self-patching hand-over: the update folder and its three files, the preparation in the
// running program (an updater copy of itself and a hand-over file, then the start of that copy
// and the end), and the start-up half that tells the three roles apart (the restarted program,
// the updater copy that installs the new build, an ordinary start that removes what an earlier
// update left).
//
// The files live in a private folder of this user, TMPDIR (else /tmp/) + "halvik.update." + the
// effective user id, or a private folder of a unique name beside it when someone else holds that
// name; where others may rename what is in TMPDIR, the folder is kept in the private folder that
// TemporaryParentFolder gives instead. The running program opens the folder once and makes, checks
// and starts everything inside it through that descriptor, so a folder swapped under its name by
// another user is never written nor run. The updater copy gets the same folder as an open
// descriptor and reads the hand-over file and the download only there, so it installs the bytes
// that were verified and saved, whatever the folder's path leads to by then. Files are used only
// when they are regular files of this user, opened without following links.
#pragma once
#include <string>

// The folder of this process's update files, with a trailing "/": the one OpenUpdateDirectory
// opened, else TemporaryParentFolder() + "halvik.update." + effective user id + "/".
std::string UpdateDirectory();
// Opens the update folder once per process and gives its descriptor (later calls give the
// same): made with mode 0700 or an existing private folder of ours; when the name is someone
// else's, a warning names it and its owner and a private folder beside it serves. -1 with the
// reason in *error when no folder can be had.
int OpenUpdateDirectory(std::string* error = nullptr);

// The three files of the executable at a path, in the update folder. For /opt/tools/prog.run:
// prog_updater.bin, prog_updater.run and prog_updater.dat.
struct UpdateFiles {
    std::string download;     // B + "_updater.bin": the new build as saved by the update check
    std::string updaterCopy;  // B + "_updater" (+ "." + E): the copy that installs it
    std::string handOver;     // B + "_updater.dat": the download's path, LF, the target's, LF
};
UpdateFiles UpdateFilesFor(const std::string& executablePath);
// The hand-over file an updater copy at this path reads, beside it (its name without extension
// ends in "_updater"); empty for any other name.
std::string HandOverFileOfUpdater(const std::string& executablePath);

// The running program's path as the system reports it, and a path that reads its image.
std::string RunningProgramPath();
std::string RunningProgramImage();
// True when the file at the reported path is no longer the running image: it was replaced (an
// update by another instance) or removed, or the path carries the system's " (deleted)" mark.
bool ProgramFileReplaced(const std::string& reportedPath, const std::string& imagePath);

// Saves the new build as the download of the running program in the update folder (replacing
// an earlier file of ours), mode 0600. False with the reason in *error.
bool SaveUpdateDownload(const std::string& bytes, std::string* error = nullptr);

// Removes the saved download of the running program from the update folder, if it is there.
void RemoveUpdateDownload();

// Writes the updater copy (the bytes of runningImage, mode 0700) and the hand-over file naming
// newExecutable and runningExecutable, each checked. On failure removes what it wrote and gives
// false with the reason in *error.
bool PrepareHandOver(const std::string& newExecutable, const std::string& runningExecutable,
                     const std::string& runningImage, std::string* error = nullptr);
// PrepareHandOver, then starts the updater copy through the folder's descriptor so that it runs
// on after this process ends, with that descriptor handed over as descriptor 3. When the copy
// cannot be started, the download, the copy and the hand-over file are removed and the reason is in
// *error.
bool StartHandOver(const std::string& newExecutable, const std::string& runningExecutable,
                   const std::string& runningImage, std::string* error = nullptr);

// StartHandOver for this program; ends the process at once (with the log written and the
// per-process temporary directory removed) when the updater copy runs. Returns only when it could
// not be started, with the reason logged and in *error: the program goes on.
void PatchPreparation(const std::string& newExecutable, std::string* error = nullptr);

// Installs the new build over the target: a file beside it ("<target>.update") gets the new
// bytes and exactly the mode, and where the process may the owner and group, of the file it
// replaces, whatever the umask, and is renamed over it. False with the reason in *error.
bool InstallNewBuild(const std::string& newExecutable, const std::string& target,
                     std::string* error = nullptr);
// The file beside the target that an install writes before the rename.
std::string InstallFileBeside(const std::string& target);

// The start-up step: returns in the restarted program (after one second, removing
// PATCH_COMPLETED) and in an ordinary start, which removes what an interrupted or finished
// update left (this user's own files of the expected names); the updater copy, given its folder by
// StartHandOver, installs the download of that folder (named by the hand-over file there), removes
// both and its per-process temporary directory, starts the new build and ends here.
void PatchCompletion();

namespace testing_hooks {
// Forgets the opened update folder (closing its descriptor).
void ResetUpdateDirectory();
// Stands in for the running program's path and image (empty: the real ones).
void SetRunningProgram(const std::string& path, const std::string& image);
// Called after each step of SaveUpdateDownload and StartHandOver with the step's name (nullptr:
// none).
void SetHandOverStepHook(void (*hook)(const char* step));
// Keeps the update folders in this folder (with a trailing "/"), whoever may change it (empty:
// TemporaryParentFolder()).
void SetUpdateParentFolder(const std::string& folder);
}  // namespace testing_hooks
