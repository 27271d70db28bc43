// Open and save file requesters: GTK's file chooser, or the next answer of the test queue.
#pragma once
#include <string>

namespace tk {

// The pattern lists filters as pairs "Name|glob", joined by "|" (a glob may hold several
// patterns separated by ";"), for example "Tekavo Session (*.session)|*.session". The
// requester starts in the folder of startPath (a path ending in "/" is a folder); a save
// requester also proposes its file part as the name. Returns the chosen path, or the empty text
// when the user cancelled. A queued test answer is returned as the chosen path ("" cancels).
std::string OpenFileRequester(const std::string& title, const std::string& startPath,
                              const std::string& pattern);
// What the save does to a chosen file that exists: replaces its contents, which the requester
// asks about first, as GTK's save dialogs do; or merges into it, keeping what the save does not
// write, which is nothing to ask about.
enum class ExistingFile { Replaced, Merged };
std::string SaveFileRequester(const std::string& title, const std::string& startPath,
                              const std::string& pattern,
                              ExistingFile existing = ExistingFile::Replaced);

}  // namespace tk
