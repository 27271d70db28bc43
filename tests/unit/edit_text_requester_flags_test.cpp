// The text requester's flag word: the screenshot preset's rewrite.
#include <gtest/gtest.h>

#include "gui/edit_text_requester.h"

namespace {

TEST(EditTextRequesterFlagsTest, TheScreenshotPresetKeepsOnlyWrappingAndStripMode) {
    struct Case {
        int64_t given, effective;
    };
    const Case cases[] = {
        {0x10000 | 0x20000 | 0x100000 | 0x8, 0x5BF41 | 0x20000 | 0x100000},
        {0x10000, 0x5BF41},
        {0x10000 | 0x4 | 0x80000 | 0x4000, 0x5BF41},
        {0x2B001, 0x2B001},  // no preset: unchanged
        {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(EtrEffectiveFlags(c.given), c.effective) << c.given;
}

}  // namespace
