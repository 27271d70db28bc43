// The byte format of the layout file: header, the line of per-desktop sections, and the records
// of 8 + 161 bytes. Plain functions over bytes; reading and writing the file itself and applying
// the records belong to the auto-size layout.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/autosize_types.h"

namespace layoutfile {

constexpr uint32_t kMagic = 0x20475341;  // "ASG "
constexpr int32_t kVersion = 1;
constexpr int32_t kRecordSize = 161;
constexpr size_t kHeaderSize = 12;

using Record = std::array<uint8_t, kRecordSize>;

struct SizedRecord {
    int32_t desktopWidth = 0, desktopHeight = 0;
    Record record{};
};

struct Contents {
    std::string sectionLine;  // without its line feed
    std::vector<SizedRecord> records;
};

// The fields parent to parentNow of an entry as stored.
Record EncodeRecord(const AutosizeEntry& entry);
// Sets the fields parent to parentNow of the entry from a stored record.
void DecodeRecord(const Record& record, AutosizeEntry& entry);
int64_t RecordGadget(const Record& record);

std::string Escape(std::string_view text);
std::string Unescape(std::string_view text);
// "{" width "x" height "}".
std::string SectionKey(int width, int height);
// The key, byte 01, the escaped text, byte 02.
std::string Section(int width, int height, std::string_view text);

// Parses a whole file. Empty when the header is not this format's (wrong magic, version or
// record size, or too short to hold them). A record cut short by the end is dropped.
std::optional<Contents> Parse(std::string_view bytes);
std::string Serialize(const Contents& contents);

// The text stored for the desktop size in a section line: that size's section, else the first.
std::string SectionText(std::string_view sectionLine, int width, int height);
// The section line with the section of this size replaced by a new one, or put in front.
std::string MergeSection(std::string_view sectionLine, int width, int height,
                         std::string_view text);

}  // namespace layoutfile
