// The self-patching hand-over: the update folder and its three files, the preparation in the
// running program (an updater copy of itself and a hand-over file, then the end), and the
// start-up half that tells the three roles apart (the restarted program, the updater copy that
// installs the new build, an ordinary start that removes a left-over updater copy).
//
// The files live in a private folder of this user, TMPDIR (else /tmp/) + "halvik.update." + the
// effective user id: in the shared /tmp/ another user could plant the hand-over file or a link.
// Files are used only when they are regular files of this user, opened without following links.
#pragma once
#include <string>

// PlatformTemporaryDirectory() + "halvik.update." + effective user id + "/".
std::string UpdateDirectory();

// The three files of the executable at a path, in the update folder. For /opt/tools/prog.run:
// prog_updater.bin, prog_updater.run and prog_updater.dat.
struct UpdateFiles {
    std::string download;     // B + "_updater.bin": the new build as saved by the update check
    std::string updaterCopy;  // B + "_updater" (+ "." + E): the copy that installs it
    std::string handOver;     // B + "_updater.dat": the download's path, LF, the target's, LF
};
UpdateFiles UpdateFilesFor(const std::string& executablePath);
// The hand-over file an updater copy at this path reads (its name without extension ends in
// "_updater"); empty for any other name.
std::string HandOverFileOfUpdater(const std::string& executablePath);

// Writes the updater copy (the bytes of runningImage, mode 0700) and the hand-over file naming
// newExecutable and runningExecutable, each checked. On failure removes what it wrote and gives
// false with the reason in *error.
bool PrepareHandOver(const std::string& newExecutable, const std::string& runningExecutable,
                     const std::string& runningImage, std::string* error = nullptr);

// PrepareHandOver for this program (its path and /proc/self/exe), starts the updater copy and
// ends the process at once, with status 0 also when the preparation failed (logged).
[[noreturn]] void PatchPreparation(const std::string& newExecutable);

// The start-up step: returns in the restarted program (after one second, removing
// PATCH_COMPLETED) and in an ordinary start; the updater copy installs the new build, starts it
// and ends here.
void PatchCompletion();
