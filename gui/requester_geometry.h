// The requesters' geometry files as bytes: one entry per line (key, U+0001, value, LF), the key
// of a requester for a program and a desktop arrangement, and the "x,y,w,h" value; reading a
// file into its entries, and storing one requester's geometry in it. Free of any display;
// placing the window belongs to the requester.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace requester_geometry {

using Entries = std::map<std::string, std::string>;

constexpr char kSeparator = '\x01';
// Stored values are clamped to this range before they reach the window layer.
constexpr int kMinimumValue = -32768;
constexpr int kMaximumValue = 32767;

// Every line becomes an entry, also an empty one or one without U+0001: the key is the text
// before the first U+0001, the value the text up to a second one (the rest when there is none).
// A repeated key keeps the later value. A last line without LF counts; the empty rest after the
// final LF does not.
Entries Parse(std::string_view bytes);
// One "key U+0001 value LF" line per entry, in the map's order.
std::string Serialize(const Entries& entries);
// Reads the file at path into entries; a missing file is created empty. False when the file can
// be neither read nor created: it is then left alone, neither read nor written (a file that
// cannot be read as a regular file, or that is larger than 1 MB, is named in a warning in the
// log).
bool ReadFile(const std::string& path, Entries& entries);

struct Desktop {
    int width = 0, height = 0;
};
// Each desktop as "width-height", joined by "+".
std::string DesktopList(const std::vector<Desktop>& desktops);
// program "-" name "-" desktop list.
std::string Key(std::string_view program, std::string_view name,
                const std::vector<Desktop>& desktops);

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};
// The leading decimal number of each comma-separated field, 0 when a field is missing or not a
// number, each clamped to kMinimumValue...kMaximumValue.
Geometry ParseValue(std::string_view value);
// "x,y,width,height".
std::string FormatValue(const Geometry& geometry);
// Stores the geometry under key, merged with what the file holds now (other requesters may have
// written it meanwhile): ReadFile, then the file written anew. A file that cannot be read, or
// that the user may not write, is left as it is, named in a warning.
void Store(const std::string& path, const std::string& key, const Geometry& geometry);

}  // namespace requester_geometry
