// Loading fonts from font texts through the toolkit's numbered fonts.
#include "toolkit/fonts.h"

#include <gtest/gtest.h>

#include "editor/text_parsers.h"

namespace {

TEST(GetFontFromString, LoadsANewNumberedFontWithNameSizeAndAttributes) {
    const int font = GetFontFromString("Liberation Mono Bold 12 underline");
    ASSERT_GE(font, tk::kFirstDynamicFont);
    const tk::FontData* data = tk::FindFont(font);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->name, "liberation mono");
    EXPECT_EQ(data->size, 12);
    EXPECT_EQ(data->flags, tk::FontBold | tk::FontUnderline);
    EXPECT_NE(tk::FontDescription(font), nullptr);
    const int other = GetFontFromString("Arial 8");
    EXPECT_NE(other, font);  // every call loads a font of its own
    tk::FreeFont(font);
    tk::FreeFont(other);
    EXPECT_FALSE(tk::IsFont(font));
}

TEST(GetFontFromString, ATextWithoutNameOrSizeLoadsNothing) {
    EXPECT_EQ(GetFontFromString("bold 12"), -1);
    EXPECT_EQ(GetFontFromString("Arial 0"), -1);
}

}  // namespace
