// Sessions, regex files and preferences of the workbench: saving and loading them, the
// snapshot behind the modified state, the window title that shows it, the question asked
// before unsaved modifications are lost, and the File-menu and "Linewrapping" actions.
#pragma once
#include <string>

#include "app/session_codec.h"

// The session as last saved, loaded or imported.
extern SessionFields SessionSnapshot;
// The current session and regex files.
extern std::string SessionFilePath;
extern std::string RegexFilePath;

// Start-up: the default files in home + "Tekavo/" and an empty snapshot.
void ResetSessionState();
// Start-up: removes the working files that saves of an earlier run, cut short by a kill, left
// beside the files the workbench writes in the home folder, in home + "Tekavo" and in the
// requesters' folder.
void RemoveLeftoversOfEarlierSaves();
// home + "Tekavo".
std::string WorkDirectoryPath();

// Reads the preferences file (defaults 0) and removes the layout file of an older build. A file
// larger than any real one is not read: the defaults, and a warning in the log.
void LoadPreferences();
// Writes the preferences file anew. False, after a warning in the log naming the file, when it
// failed. (A preference changed in the window is saved with a message box on failure instead.)
bool SavePreferences();

// Writes SessionFilePath (merged into the file that is there), sets the title and takes the
// snapshot. False, after a message box saying why, when the file could not be written: then
// the title and the snapshot stay as they were.
bool SaveSession();
// Reads SessionFilePath into the editors and gadgets, takes the snapshot, sets the title.
void LoadSession();
// Writes the expression and its options into RegexFilePath. False, after a message box, when
// that failed.
bool ExportRegex();
// Reads RegexFilePath into the regex editor and the option boxes and takes the regex part of
// the snapshot; the title stays. A file that cannot be read as a regular file, or holds none of
// the regex keys, is refused in a message box and changes nothing.
void ImportRegex();

// True when the editors and gadgets differ from SessionSnapshot.
bool IsSessionModified();
// True when the caller may discard the current session: not modified, or the user saved it
// (and the save worked) or chose not to.
bool QueryUnsavedModifications();
// At most once a second: the title with or without the modified mark.
int UpdateWindowTitle();

// The menu actions.
void NewSessionAction();
void LoadSessionAction();
void SaveSessionAsAction();
void ImportRegexAction();
void ExportRegexAction();
void ToggleLineWrapping();
// "Show tokens" clicked: its state becomes the preference, which is saved.
void StoreShowTokens();
// Window set-up: the check mark of "Linewrapping", the wrapping of the sample editor and the
// visualizer, and the "Show tokens" box follow the preferences.
void ApplyPreferences();
