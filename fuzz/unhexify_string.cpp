// Fuzz target: decoding any hex text yields valid UTF-8, and every valid text survives encoding
// and decoding in the UTF-16 form.
#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/memory.h"
#include "foundation/text_utils.h"
#include "platform/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = UnHexifyString(input);
    if (!g_utf8_validate(decoded.data(), static_cast<gssize>(decoded.size()), nullptr))
        std::abort();

    MemoryBlock block(UnHexifyData(input));
    if ((utf::Utf16Length(input) >= 2) != (block != nullptr)) std::abort();

    // A text without zero characters comes back whole from the UTF-16 form.
    if (g_utf8_validate(input.data(), static_cast<gssize>(input.size()), nullptr) &&
        UnHexifyString(HexifyString(input, true)) != input) {
        std::abort();
    }
    return 0;
}
