// Whole-file writing of the layer: a file is written beside its target, flushed and renamed over
// it, so that a crash or a full disk never leaves half a file behind.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tk {

// Replaces the file at path with data. A path that is a symbolic link writes the file it points
// to. An existing file keeps its permission bits; a new one gets 0666 less the umask. Returns
// false with a reason in *error (when given) when nothing was written.
bool WriteWholeFile(const std::string& path, std::string_view data, std::string* error = nullptr);

// Reads the whole file into data. Returns false when it cannot be opened or read, when it is not
// a regular file (a pipe, a device, a folder), or when it holds more than maxBytes.
bool ReadWholeFile(const std::string& path, std::string& data, std::string* error = nullptr,
                   uint64_t maxBytes = UINT64_MAX);

}  // namespace tk
