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
// Asks before replacing an existing file.
std::string SaveFileRequester(const std::string& title, const std::string& startPath,
                              const std::string& pattern);

}  // namespace tk
