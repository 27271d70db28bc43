// The requesters' geometry file codec (see the header).
#include "gui/requester_geometry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "foundation/callstack.h"
#include "foundation/file_writing.h"
#include "platform/files.h"
#include "platform/keyvalue_file.h"

namespace requester_geometry {

Entries Parse(std::string_view bytes) {
    Entries entries;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        // After the final LF, start equals the size and the loop ends, so no empty entry comes
        // from it.
        start = end + 1;
        size_t first = line.find(kSeparator);
        std::string_view key = line.substr(0, first);
        std::string_view value;
        if (first != std::string_view::npos) {
            value = line.substr(first + 1);
            // A third field and anything after it are dropped.
            value = value.substr(0, value.find(kSeparator));
        }
        // Assigning rather than inserting lets a repeated key keep its later value.
        entries[std::string(key)] = std::string(value);
    }
    return entries;
}

std::string Serialize(const Entries& entries) {
    std::string out;
    for (const auto& [key, value] : entries) {
        out += key;
        out += kSeparator;
        out += value;
        out += '\n';
    }
    return out;
}

// A line per requester, program and desktop arrangement, each some tens of bytes: a larger file
// is no geometry file, and reading it whole would hold up the requester's opening.
constexpr uint64_t kMaxFileBytes = 1u << 20;

bool ReadFile(const std::string& path, Entries& entries) {
    struct stat st;
    // Nothing at the end of the name (a link to nothing included): made, as any file written.
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        entries.clear();
        // The result tells whether the empty file could be created.
        return SaveWholeFile(path, "");
    }
    std::string bytes, reason;
    // The byte limit stops an oversized file from being read whole.
    if (!tk::ReadWholeFile(path, bytes, &reason, kMaxFileBytes)) {
        LogWarning("The requester file \"" + path + "\" is neither read nor written: " + reason);
        return false;
    }
    entries = Parse(bytes);
    return true;
}

std::string DesktopList(const std::vector<Desktop>& desktops) {
    std::string out;
    for (const Desktop& d : desktops) {
        if (!out.empty()) out += '+';
        // Two desktops of 1920x1080 and 1280x1024 give "1920-1080+1280-1024".
        out += std::to_string(d.width) + "-" + std::to_string(d.height);
    }
    return out;
}

std::string Key(std::string_view program, std::string_view name,
                const std::vector<Desktop>& desktops) {
    std::string key(program);
    key += '-';
    key += name;
    key += '-';
    key += DesktopList(desktops);
    return key;
}

Geometry ParseValue(std::string_view value) {
    int fields[4] = {0, 0, 0, 0};
    size_t start = 0;
    // start <= size lets an empty last field read as 0: "10,20," gives 10, 20, 0, 0, and "99999"
    // gives an x of 32767.
    for (int i = 0; i < 4 && start <= value.size(); ++i) {
        size_t end = value.find(',', start);
        if (end == std::string_view::npos) end = value.size();
        int64_t number = tk::LeadingDecimal(value.substr(start, end - start));
        fields[i] = static_cast<int>(std::clamp<int64_t>(number, kMinimumValue, kMaximumValue));
        start = end + 1;
    }
    return {fields[0], fields[1], fields[2], fields[3]};
}

std::string FormatValue(const Geometry& g) {
    return std::to_string(g.x) + "," + std::to_string(g.y) + "," + std::to_string(g.width) + "," +
           std::to_string(g.height);
}

void Store(const std::string& path, const std::string& key, const Geometry& geometry) {
    Entries entries;
    // A file that cannot be read is never overwritten, so the entries of other requesters are
    // kept.
    if (!ReadFile(path, entries)) return;
    // Only this key's entry is replaced; every other line is written back unchanged.
    entries[key] = FormatValue(geometry);
    SaveWholeFile(path, Serialize(entries));
}

}  // namespace requester_geometry
