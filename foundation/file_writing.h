// Whole-file writing for the program's own writers: the platform's writer (which keeps the one
// rule of where a write may land, platform/files.h) and the one warning every writer gives when
// a file is left as it was. Saves the user asked for tell their failure in a message instead;
// that belongs to the caller.
#pragma once
#include <string>
#include <string_view>

// Logs that the file at path was left as it was, and why.
void WarnNotSaved(const std::string& path, const std::string& reason);
// Replaces the file at path with data (tk::WriteWholeFile; through the working file path +
// workingSuffix when one is given, tk::WriteWholeFileVia). False, after WarnNotSaved, when
// nothing was written: a refused file (a device, a pipe, a folder, a file the user may not
// write) stays as it is.
bool SaveWholeFile(const std::string& path, std::string_view data,
                   std::string_view workingSuffix = {});
