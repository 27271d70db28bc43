// Loading and saving the layout file: the records of the current desktop size go to the
// registration, which applies them; saving keeps the sections and records of other sizes.
#include <iterator>
#include <optional>

#include "foundation/callstack.h"
#include "foundation/file_writing.h"
#include "gui/autosize.h"
#include "platform/files.h"
#include "toolkit/toolkit.h"

namespace {

// A layout file holds a few dozen short records per desktop size; one of tens of megabytes is
// not one (and reading it whole would cost that much memory).
constexpr uint64_t kMaxLayoutFileBytes = 32u << 20;

// The whole layout file, never a pipe or a device, which would block or never end.
std::optional<std::string> ReadLayoutFile(const std::string& path) {
    std::string bytes;
    if (!tk::ReadWholeFile(path, bytes, nullptr, kMaxLayoutFileBytes)) return std::nullopt;
    return bytes;
}

}  // namespace

std::string asgLoadLayout(const std::string& path) {
    CallstackScope s("asgLoadLayout");
    int width = 0, height = 0;
    AutosizeGeometrySource().DesktopSize(width, height);
    SavedLayoutRecords.clear();
    RestoredLayoutWindows.clear();

    std::optional<std::string> bytes = ReadLayoutFile(path);
    if (!bytes) return {};
    std::optional<layoutfile::Contents> contents = layoutfile::Parse(*bytes);
    if (!contents) {
        tk::MessageRequester("AutosizeGadget", "Saved layout \"" + path +
                                                   "\" is not compatible!\nUsing defaults ...");
        return {};
    }
    for (const layoutfile::SizedRecord& r : contents->records) {
        if (r.desktopWidth == width && r.desktopHeight == height) {
            SavedLayoutRecords[layoutfile::RecordGadget(r.record)] = r.record;
        }
    }
    return layoutfile::SectionText(contents->sectionLine, width, height);
}

bool asgSaveLayout(const std::string& path, const std::string& text) {
    CallstackScope s("asgSaveLayout");
    GeometrySource& src = AutosizeGeometrySource();
    int width = 0, height = 0;
    src.DesktopSize(width, height);

    layoutfile::Contents out;
    std::string oldLine;
    if (std::optional<std::string> bytes = ReadLayoutFile(path)) {
        if (std::optional<layoutfile::Contents> old = layoutfile::Parse(*bytes)) {
            oldLine = std::move(old->sectionLine);
            for (const layoutfile::SizedRecord& r : old->records) {
                if (r.desktopWidth != width || r.desktopHeight != height) out.records.push_back(r);
            }
        }
    }
    out.sectionLine = layoutfile::MergeSection(oldLine, width, height, text);

    // A window is stored with the geometry it has when normal, so that a maximized window
    // opens at its normal size before it is maximized again. Its size is not measured after
    // un-maximizing it, since un-maximizing completes only later; the toolkit keeps the normal
    // geometry instead. A window closed minimized is stored as normal: it should not start
    // minimized.
    std::map<int64_t, AutosizeGeometry> windows;
    for (const auto& entry : AutosizeEntries) {
        AutosizeEntry& e = *entry;
        if (!e.ready) continue;
        if (e.kind == 1 && src.WindowExists(e.parent)) {
            auto it = windows.find(e.parent);
            if (it == windows.end()) {
                AutosizeGeometry normal = src.WindowNormalGeometry(e.parent);
                if (normal.state == tk::WindowMinimized) normal.state = tk::WindowNormal;
                it = windows.emplace(e.parent, normal).first;
            }
            e.parentNow = it->second;
        }
        out.records.push_back({width, height, layoutfile::EncodeRecord(e)});
    }
    // Through the working file path + ".wrk", renamed over the file: the file is either the old
    // one or the whole new one. One the user made read-only stays as it is.
    return SaveWholeFile(path, layoutfile::Serialize(out), ".wrk");
}
