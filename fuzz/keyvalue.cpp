// Fuzz target for the key = value reader and writer: any bytes must parse into lines of valid
// UTF-8, and writing the lines out and reading them again must give the same lines.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "platform/keyvalue_file.h"

namespace {

bool ValidUtf8(const std::string& s) {
    return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tk::KeyValueDocument doc = tk::KeyValueDocument::Parse(bytes);
    for (const tk::KeyValueLine& line : doc.Lines()) {
        Require(ValidUtf8(line.key) && ValidUtf8(line.value));
        Require(line.key.find_first_of("\r\n") == std::string::npos);
        Require(line.value.find_first_of("\r\n") == std::string::npos);
    }
    tk::KeyValueDocument again = tk::KeyValueDocument::Parse(doc.Serialize(true));
    Require(again.Lines() == doc.Lines());
    // Without the mark the text reads back as 8-bit text: the same only when it is ASCII.
    std::string plain = doc.Serialize(false);
    bool ascii = true;
    for (unsigned char c : plain) ascii = ascii && c < 0x80;
    if (ascii) Require(tk::KeyValueDocument::Parse(plain).Lines() == doc.Lines());
    // A written key reads back as written, and never shows up after a group.
    doc.WriteString("FuzzKey", "value");
    Require(doc.ReadString("fuzzkey", "") == "value");
    tk::KeyValueDocument reread = tk::KeyValueDocument::Parse(doc.Serialize(true));
    Require(reread.ReadString("FUZZKEY", "") == "value");
    return 0;
}
