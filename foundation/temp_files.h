// The per-process temporary directory and the registry of temporary files inside it.
//
// The directory is made with mode 0700; an existing one is used only when it is a real directory
// owned by this user without access for others. Files in it are opened without following links,
// and nothing here that removes a file or a tree follows a link.
//
// Temporary files are found by their open file handle (a positive descriptor number) or, after
// they were closed, by their registry id -N (N from 1 to 99,999).
#pragma once
#include <cstdint>
#include <string>

// The directory without trailing slash; empty until the start-up made it.
const std::string& TempDirectoryPath();
// A fixed suffix for the directory name in place of the process id (empty: the process id).
void SetTempDirectorySuffix(const std::string& suffix);
// The platform's temporary directory with a trailing slash (TMPDIR, else /tmp/).
std::string PlatformTemporaryDirectory();

// True when path (a link in its place is not followed) is a directory owned by this user without
// access for group or others.
bool IsPrivateDirectoryPath(const std::string& path);
// Makes the directory with mode 0700, or accepts an existing one that IsPrivateDirectoryPath
// accepts. A trailing "/" is allowed. False when it can be neither made nor safely used.
bool MakePrivateDirectory(const std::string& path);

// MakePrivateDirectory, and when the name is taken by something that is not a private directory
// of ours, a private directory of a unique name beside it ("<name>.XXXXXX") with a warning that
// begins with what and names the taken path and its owner. The directory used (without trailing
// "/"); empty when none can be made.
std::string MakePrivateDirectoryBeside(const std::string& path, const std::string& what);

// The first folder on the way to folder (itself included) in which someone other than this user
// and the administrator may rename or remove what is in it: one of theirs, or one open to others
// without the sticky bit; or a link on the way that is theirs. The way is walked one name at a
// time from "/" through descriptors, links followed by their text, so the folders a link stands
// in and leads through are on it too. Empty when there is none; then *resolved (when given) gets
// folder without any link, a path that only this user and the administrator may change, or ""
// when the walk cannot reach it (a name missing, no folder, no access, endless links).
std::string FolderOthersMayChange(const std::string& folder, std::string* resolved = nullptr);

// The folder in which this user's own folders of the moment are kept, resolved (without links)
// and with a trailing "/": the platform's temporary folder; where FolderOthersMayChange names a
// folder on the way to it, a private folder of this user instead: XDG_RUNTIME_DIR, else the
// cache folder (XDG_CACHE_HOME, else ~/.cache, made when missing and nothing on the way to it
// may be changed by others), with a warning that names the open folder when warn is set. Empty
// (with the warning) when none serves, and empty when the folder cannot be reached.
std::string TemporaryParentFolder(bool warn = false);

// Makes the directory (or accepts a safe existing one) in TemporaryParentFolder, warning, and sets
// TempDirectoryPath. When the name
// is taken by something that is not a private directory of ours, a private directory of a
// unique name beside it ("<name>.XXXXXX") is made instead and a warning logged. False, with
// TempDirectoryPath left empty, when no directory can be made.
bool MakeTemporaryDirectory4HalvikPbi();
// The start-up step: MakeTemporaryDirectory4HalvikPbi, and on failure the fatal error that ends
// the process at once, after tellUser (when given) has shown the text to the user.
void StartTemporaryDirectory(void (*tellUser)(const std::string& text) = nullptr);

// TempDirectoryPath + "/".
std::string GetTemporaryDirectory4HalvikPbi();
// Finalizer: removes the directory with everything in it; a failure is logged as a warning.
void CleanUpTemporaryDirectory4HalvikPbi();

// Creates a new empty registered file named "PBTEMP.<pid>.<N>.<extension>" in the directory and
// returns its open handle; with close or delete set the file is closed and its id -N returned,
// and with delete set it is also removed from disk while its name stays reserved. 0 when the file
// cannot be created.
int64_t CreateTempFile(bool closeFile, bool deleteFile, const std::string& extension);
// Closes the handle; returns the id of the file it belonged to, or 0 for an unregistered handle.
int64_t CloseTempFile(int64_t handle);
// The full path of the file of an open handle or a registry id; empty when neither is known.
std::string GetTempFilePath(int64_t handleOrId);
// Removes the file of an open handle (which stays open) or of an id from disk and the registry.
int DeleteTempFile(int64_t handleOrId);
// Finalizer: removes every registered file still on disk and empties the registry.
void DeleteTempFiles();

// Creates the first free "tmpNNNNN.tmp" in directory (with trailing slash; empty: the platform's
// temporary directory) and returns its full path; empty when none can be created.
std::string GetTempFileName(const std::string& directory);

// Removes a directory tree without following any link inside it or in its place. False when
// something could not be removed.
bool RemoveTreeWithoutLinks(const std::string& path);
// Opens a directory for reading without following a link in its place, also when the path ends
// in "/" (which would make the system follow it). The descriptor, or -1.
int OpenDirectoryWithoutLinks(const std::string& path);

namespace testing_hooks {
// Forgets the directory path, the registry and the pending finalizer registration.
void ResetTempFiles();
}  // namespace testing_hooks
