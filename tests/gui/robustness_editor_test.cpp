// Sample data from real files in the editors: invalid UTF-8, zero bytes and a single line of
// 10 MB go in with the plain setter, come back as valid text and are matched.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
#include "tests/gui/editor_test_fixture.h"

namespace {

using namespace std::string_literals;

using AwkwardSampleInEditor = EditorTest;

bool ValidUtf8(const std::string& text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

int64_t CountMatches(const char* pattern, const std::string& text, unsigned options = 0) {
    const int regex = tk::CreateRegularExpression(pattern, options);
    std::vector<RegExResult> results;
    const int64_t count =
        ExtractRegularExpression2RegExResultList(regex, text, results, false, false);
    tk::FreeRegularExpression(regex);
    return count;
}

// The character positions of matches in the text read back are those of the editor: a byte
// that begins no valid character is one character in both, so highlights land on the match.
TEST_F(AwkwardSampleInEditor, InvalidUtf8IsKeptInTheEditorAndMatchesMapOntoTheirBytes) {
    const int64_t editor = MakeEditor(3);
    // A lone continuation byte, a byte that never occurs, lead bytes cut short by a blank, a
    // line end and the document's end, an encoded surrogate, then good characters.
    const std::string bytes =
        "ok \x80\xFF\xC3 12\n\xE2\x82 34 \xED\xA0\x80 caf\xC3\xA9 56 \xF0\x9F";
    Scintilla_SetPlainText(editor, bytes);
    EXPECT_EQ(RawText(editor), bytes);  // the editor holds the file's bytes
    const std::string text = Scintilla_GetText(editor, 0);
    EXPECT_TRUE(ValidUtf8(text));
    EXPECT_NE(text.find("caf\xC3\xA9"), std::string::npos);

    const int regex = tk::CreateRegularExpression("\\d+|caf\\S");
    std::vector<RegExResult> results;
    ASSERT_EQ(ExtractRegularExpression2RegExResultList(regex, text, results, false, false), 4);
    tk::FreeRegularExpression(regex);
    for (const RegExResult& r : results) {
        const ScintillaByteRange range =
            Scintilla_ConvertCharacterRange(editor, r.matches[0].position - 1, r.matches[0].length);
        EXPECT_EQ(bytes.substr(static_cast<size_t>(range.start), static_cast<size_t>(range.length)),
                  r.groups[0]);
    }
    EXPECT_EQ(Scintilla_ConvertBytePos2CharacterBytePos(editor, CountUtf8Characters(text)),
              Scintilla_GetTextLength(editor));
}

// Text ends at its first zero byte everywhere in the program: the editor takes the text before
// it, which is then read and matched as any other.
TEST_F(AwkwardSampleInEditor, AZeroByteEndsTheText) {
    const int64_t editor = MakeEditor(3);
    Scintilla_SetPlainText(editor, "before 1\0after 2"s);
    EXPECT_EQ(RawText(editor), "before 1");
    const std::string text = Scintilla_GetText(editor, 0);
    EXPECT_EQ(text, "before 1");
    EXPECT_EQ(CountMatches("\\d", text), 1);
}

TEST_F(AwkwardSampleInEditor, ASingleLineOfTenMegabytesMakesTheRoundTripWhole) {
    const int64_t editor = MakeEditor(3);
    const std::string unit = "2026-12-14 user@host.com 10.0.0.1 caf\xC3\xA9 ";
    std::string bytes;
    while (bytes.size() < (10u << 20)) bytes += unit;
    Scintilla_SetPlainText(editor, bytes);
    EXPECT_EQ(Scintilla_GetTextLength(editor), static_cast<int64_t>(bytes.size()));
    const std::string text = Scintilla_GetText(editor, 0);
    EXPECT_EQ(text, bytes);
    const int64_t units = static_cast<int64_t>(bytes.size() / unit.size());
    EXPECT_EQ(CountMatches("(\\w+)@(\\w+)\\.(\\w+)", text), units);
    EXPECT_EQ(CountMatches("^.*$", text, tk::RegexMultiLine), 1);
    // The last character's byte position, through the cache of multi-byte characters.
    const int64_t characters = CountUtf8Characters(text);
    EXPECT_EQ(Scintilla_ConvertBytePos2CharacterBytePos(editor, characters - 1),
              static_cast<int64_t>(bytes.size()) - 1);
}

}  // namespace
