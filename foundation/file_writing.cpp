// Whole-file writing for the program's own writers, with the warning of a file left as it was.
#include "foundation/file_writing.h"

#include "foundation/callstack.h"
#include "platform/files.h"

void WarnNotSaved(const std::string& path, const std::string& reason) {
    LogWarning("Couldn't save \"" + path + "\": " + reason);
}

bool SaveWholeFile(const std::string& path, std::string_view data, std::string_view workingSuffix) {
    std::string reason;
    const bool written = workingSuffix.empty()
                             ? tk::WriteWholeFile(path, data, &reason)
                             : tk::WriteWholeFileVia(path, data, workingSuffix, &reason);
    if (!written) WarnNotSaved(path, reason);
    return written;
}
