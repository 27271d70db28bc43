// Fuzzes the layout-file reader: any bytes either are refused or parse into sections and records
// that serialize back to a file that parses the same, and applying the records of any file to
// the workbench's gadgets places them without undefined behaviour.
#include "gui/layout_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gui/autosize.h"
#include "tests/unit/autosize_design.h"
#include "toolkit/toolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<layoutfile::Contents> contents = layoutfile::Parse(bytes);
    if (!contents) return 0;

    std::optional<layoutfile::Contents> again = layoutfile::Parse(layoutfile::Serialize(*contents));
    if (!again || again->sectionLine != contents->sectionLine ||
        again->records.size() != contents->records.size()) {
        std::abort();
    }
    layoutfile::SectionText(contents->sectionLine, 1920, 1080);
    layoutfile::MergeSection(contents->sectionLine, 1920, 1080, contents->sectionLine);

    MemoryGeometrySource source;
    autosize_test::AddWorkbench(source);
    tk::testing::SetElapsedMillisecondsOverride(1);
    InitAutosize();
    SetAutosizeGeometrySource(&source);
    for (const layoutfile::SizedRecord& r : contents->records) {
        SavedLayoutRecords[layoutfile::RecordGadget(r.record)] = r.record;
    }
    RegisterMainWindowLayout();
    asgUpdate(tk::kNone, 1);
    SetAutosizeGeometrySource(nullptr);
    InitAutosize();
    return 0;
}
