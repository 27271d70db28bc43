// The byte format of the layout file: little-endian numbers, IEEE floats, the section line.
#include "gui/layout_file.h"

#include <bit>
#include <cstring>

namespace layoutfile {
namespace {

// One stored geometry is four 4-byte floats followed by an 8-byte state, so 16 + 8 = 24 bytes. A
// record is then 8 (parent) + 1 (kind) + 8 (gadget) + 6 × 24 = 161 bytes, which must equal
// kRecordSize.
constexpr size_t kGeometrySize = 24;

// Shifts through the unsigned twin of T so that negative values yield their two's-complement
// bytes. For example, the uint16_t 0x0102 is written as bytes 02 01.
template <typename T>
void PutLE(uint8_t* out, T value) {
    using U = std::make_unsigned_t<T>;
    U bits = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Inverse of PutLE: byte i is ORed in at bit 8·i, and the cast back to T restores negative values
// from their two's-complement bits.
template <typename T>
T GetLE(const uint8_t* in) {
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<U>(in[i]) << (8 * i);
    return static_cast<T>(bits);
}

// The floats are stored as their raw bit patterns, so every value, NaN included, reads back bit
// for bit; x, y, width and height sit at offsets 0, 4, 8 and 12, and state at 16.
void PutGeometry(uint8_t* out, const AutosizeGeometry& g) {
    PutLE(out + 0, std::bit_cast<uint32_t>(g.x));
    PutLE(out + 4, std::bit_cast<uint32_t>(g.y));
    PutLE(out + 8, std::bit_cast<uint32_t>(g.width));
    PutLE(out + 12, std::bit_cast<uint32_t>(g.height));
    PutLE(out + 16, g.state);
}

AutosizeGeometry GetGeometry(const uint8_t* in) {
    AutosizeGeometry g;
    g.x = std::bit_cast<float>(GetLE<uint32_t>(in + 0));
    g.y = std::bit_cast<float>(GetLE<uint32_t>(in + 4));
    g.width = std::bit_cast<float>(GetLE<uint32_t>(in + 8));
    g.height = std::bit_cast<float>(GetLE<uint32_t>(in + 12));
    g.state = GetLE<int64_t>(in + 16);
    return g;
}

// The six geometries of a record, in stored order.
template <typename Entry>
auto Geometries(Entry& e) {
    // This order is the on-disk order used by both EncodeRecord and DecodeRecord; changing it
    // would misread files already written.
    return std::array{&e.gadgetBase, &e.gadgetLast, &e.gadgetNow,
                      &e.parentBase, &e.parentLast, &e.parentNow};
}

struct Replacement {
    std::string_view from, to;
};
// Only these four bytes are escaped: LF ends the section line in Parse, and 01 and 02 open and
// close a section. Unescape walks the same table with from and to swapped.
constexpr Replacement kEscapes[] = {
    {"\n", "{chr(10)}"}, {"\r", "{chr(13)}"}, {"\x01", "{chr(1)}"}, {"\x02", "{chr(2)}"}};

// Matches are found left to right without overlap, so ReplaceAll("aaa", "aa", "b") gives "ba". An
// empty `from` returns the text unchanged, because searching for it would match at every position
// and never advance.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(text, pos, hit - pos);
        out.append(to);
    }
    out.append(text, pos);
    return out;
}

}  // namespace

// The record starts zeroed. Parent fills bytes 0–7, kind byte 8, gadget bytes 9–16, and the six
// geometries start at byte 17.
Record EncodeRecord(const AutosizeEntry& entry) {
    Record r{};
    PutLE(r.data() + 0, entry.parent);
    r[8] = entry.kind;
    PutLE(r.data() + 9, entry.gadget);
    size_t offset = 17;
    for (const AutosizeGeometry* g : Geometries(entry)) {
        PutGeometry(r.data() + offset, *g);
        offset += kGeometrySize;
    }
    return r;
}

void DecodeRecord(const Record& record, AutosizeEntry& entry) {
    entry.parent = GetLE<int64_t>(record.data() + 0);
    entry.kind = record[8];
    entry.gadget = GetLE<int64_t>(record.data() + 9);
    size_t offset = 17;
    for (AutosizeGeometry* g : Geometries(entry)) {
        *g = GetGeometry(record.data() + offset);
        offset += kGeometrySize;
    }
}

// Reads only the gadget field at byte 9, without decoding the geometries.
int64_t RecordGadget(const Record& record) { return GetLE<int64_t>(record.data() + 9); }

std::string Escape(std::string_view text) {
    std::string out(text);
    for (const Replacement& r : kEscapes) out = ReplaceAll(std::move(out), r.from, r.to);
    return out;
}

std::string Unescape(std::string_view text) {
    std::string out(text);
    for (const Replacement& r : kEscapes) out = ReplaceAll(std::move(out), r.to, r.from);
    return out;
}

std::string SectionKey(int width, int height) {
    return "{" + std::to_string(width) + "x" + std::to_string(height) + "}";
}

// For example, Section(1920, 1080, "a\nb") is "{1920x1080}", byte 01, "a{chr(10)}b", byte 02.
std::string Section(int width, int height, std::string_view text) {
    return SectionKey(width, height) + '\x01' + Escape(text) + '\x02';
}

std::optional<Contents> Parse(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // The size is checked first so that the three header fields are never read past the end;
    // version and record size must match exactly.
    if (bytes.size() < kHeaderSize || GetLE<uint32_t>(p) != kMagic ||
        GetLE<int32_t>(p + 4) != kVersion || GetLE<int32_t>(p + 8) != kRecordSize) {
        return std::nullopt;
    }
    Contents c;
    // The section line runs from byte 12 to the first LF. Without an LF, the rest of the file is
    // the line and there are no records.
    size_t lineEnd = bytes.find('\n', kHeaderSize);
    if (lineEnd == std::string_view::npos) {
        c.sectionLine = std::string(bytes.substr(kHeaderSize));
        return c;
    }
    c.sectionLine = std::string(bytes.substr(kHeaderSize, lineEnd - kHeaderSize));
    constexpr size_t kSized = 8 + kRecordSize;
    // Each stored record is 8 + 161 = 169 bytes. For a 414-byte file whose LF is at byte 13,
    // records start at 14 and 183; at 352, 352 + 169 > 414, so the last 62 bytes are dropped.
    for (size_t at = lineEnd + 1; at + kSized <= bytes.size(); at += kSized) {
        SizedRecord r;
        r.desktopWidth = GetLE<int32_t>(p + at);
        r.desktopHeight = GetLE<int32_t>(p + at + 4);
        std::memcpy(r.record.data(), p + at + 8, kRecordSize);
        c.records.push_back(r);
    }
    return c;
}

// The LF is written even for an empty section line, so Parse finds the line end and reads the
// records that follow. The line itself must hold no LF, or its tail would be read as records.
std::string Serialize(const Contents& contents) {
    std::string out(kHeaderSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    PutLE(p, kMagic);
    PutLE(p + 4, kVersion);
    PutLE(p + 8, kRecordSize);
    out += contents.sectionLine;
    out += '\n';
    out.reserve(out.size() + contents.records.size() * (8 + kRecordSize));
    for (const SizedRecord& r : contents.records) {
        uint8_t size[8];
        PutLE(size, r.desktopWidth);
        PutLE(size + 4, r.desktopHeight);
        out.append(reinterpret_cast<const char*>(size), sizeof size);
        out.append(reinterpret_cast<const char*>(r.record.data()), r.record.size());
    }
    return out;
}

// Without a section for this size, the search starts at the beginning of the line, so the first
// section's text is returned. The text stops at the next 01 or 02; a line with no 01 gives "".
std::string SectionText(std::string_view sectionLine, int width, int height) {
    std::string_view from = sectionLine;
    size_t key = sectionLine.find(SectionKey(width, height));
    if (key != std::string_view::npos) from = sectionLine.substr(key);
    size_t open = from.find('\x01');
    if (open == std::string_view::npos) return {};
    std::string_view text = from.substr(open + 1);
    text = text.substr(0, text.find('\x01'));
    text = text.substr(0, text.find('\x02'));
    return Unescape(text);
}

// A new size is put in front. Otherwise the span from the key through its closing 02 (or to the
// line's end if there is none) is replaced by the fresh section; ReplaceAll replaces every copy of
// that span.
std::string MergeSection(std::string_view sectionLine, int width, int height,
                         std::string_view text) {
    std::string fresh = Section(width, height, text);
    size_t key = sectionLine.find(SectionKey(width, height));
    if (key == std::string_view::npos) return fresh + std::string(sectionLine);
    size_t end = sectionLine.find('\x02', key);
    std::string_view old = sectionLine.substr(
        key, end == std::string_view::npos ? std::string_view::npos : end + 1 - key);
    return ReplaceAll(std::string(sectionLine), old, fresh);
}

}  // namespace layoutfile
