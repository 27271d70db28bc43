// The keys of session, regex and preferences files: byte-exact writing, merging into a file
// edited by hand, reading with defaults, and the names and titles around them.
#include "app/session_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/keyvalue_file.h"

namespace {

// Serialize(true) starts its output with these bytes, so every expected file text below begins
// with kMark; the readers accept files with or without it.
const std::string kMark = "\xEF\xBB\xBF\n";

// Reading an empty file yields exactly these values, so they serve both as writer input and as the
// reader's expected result; written out, every other box is 0, Group-ID 0 and both texts empty.
SessionFields Defaults() {
    SessionFields s;
    s.refresh = 1;
    s.normalizeLfs = 1;
    return s;
}

// Parses the existing bytes first so the writer merges into them; the default empty text gives a
// fresh document.
std::string WrittenSession(const SessionFields& s, const std::string& existing = {}) {
    tk::KeyValueDocument doc = tk::KeyValueDocument::Parse(existing);
    WriteSessionKeys(doc, s);
    return doc.Serialize(true);
}

// Ten keys in a fixed order; an empty text is written as 0000, not left empty.
TEST(SessionCodecTest, EmptySessionIsWrittenByteForByte) {
    EXPECT_EQ(WrittenSession(Defaults()),
              kMark +
                  "regex = 0000\nanynewline = 0\ndotall = 0\nextended = 0\nmultiline = 0\n"
                  "nocase = 0\nrefresh = 1\nnormalize_lfs = 1\ngroupid = 0\nsampledata = 0000\n");
}

TEST(SessionCodecTest, TextsAreHexifiedAsUtf16AndReadBack) {
    SessionFields s = Defaults();
    s.regex = "\\d+";
    s.sample = "a\xC3\xA4\n\xF0\x9F\x98\x80";
    s.groupId = -2;
    s.noCase = 1;
    std::string bytes = WrittenSession(s);
    // After the leading 0000, each UTF-16 unit takes four hex digits, low byte first: backslash
    // 5C00, d 6400, + 2B00.
    EXPECT_NE(bytes.find("regex = 00005C0064002B00\n"), std::string::npos);
    EXPECT_NE(bytes.find("groupid = -2\n"), std::string::npos);
    // Comparing all fields proves the sample, with its line feed and bytes above 0x7F, survives
    // the hex form.
    EXPECT_EQ(ReadSessionKeys(tk::KeyValueDocument::Parse(bytes)), s);
}

TEST(SessionCodecTest, RegexFileHoldsTheFirstEightKeys) {
    tk::KeyValueDocument doc;
    WriteRegexKeys(doc, Defaults());
    EXPECT_EQ(doc.Serialize(true),
              kMark +
                  "regex = 0000\nanynewline = 0\ndotall = 0\nextended = 0\nmultiline = 0\n"
                  "nocase = 0\nrefresh = 1\nnormalize_lfs = 1\n");
}

// Keys match in any letter case and are rewritten lowercase where they stand; the comment and the
// unknown colour key stay, blank lines are dropped, and keys under the group line are left alone.
TEST(SessionCodecTest, HandEditedFileKeepsCommentsUnknownKeysAndOrder) {
    const std::string edited = kMark +
                               "; my session\n"
                               "\n"
                               "SampleData = 0000\n"
                               "colour = blue\n"
                               "REGEX = 0000\n"
                               "\n"
                               "[extra]\n"
                               "dotall = 5\n";
    SessionFields s = Defaults();
    s.regex = "x";
    // Keys the file lacked are inserted right after the last matched key, here regex, in their
    // fixed order and before the group line.
    EXPECT_EQ(WrittenSession(s, edited),
              kMark +
                  "; my session\n"
                  "sampledata = 0000\n"
                  "colour = blue\n"
                  "regex = 00007800\n"
                  "anynewline = 0\ndotall = 0\nextended = 0\nmultiline = 0\nnocase = 0\n"
                  "refresh = 1\nnormalize_lfs = 1\ngroupid = 0\n"
                  "[extra]\n"
                  "dotall = 5\n");
}

struct ReadCase {
    const char* name;
    std::string bytes;
    SessionFields expected;
};

// Takes a plain function pointer, which the captureless lambdas in the table convert to; the
// change is applied on top of Defaults().
SessionFields With(void (*change)(SessionFields&)) {
    SessionFields s = Defaults();
    change(s);
    return s;
}

TEST(SessionCodecTest, ReaderTable) {
    const ReadCase cases[] = {
        {"empty file gives the defaults", "", Defaults()},
        {"keys in other letter case", kMark + "DotAll = 1\nGROUPID = 7\nRegex = 00007800\n",
         With([](SessionFields& s) {
             s.dotAll = 1;
             s.groupId = 7;
             s.regex = "x";
         })},
        {"missing refresh and normalize_lfs tick both", kMark + "nocase = 1\n",
         With([](SessionFields& s) { s.noCase = 1; })},
        {"any number but 0 ticks a box, 256 too", "anynewline = 256\ndotall = -1\nnocase = 7\n",
         With([](SessionFields& s) {
             s.anyNewLine = 1;
             s.dotAll = 1;
             s.noCase = 1;
         })},
        {"a value that is no number reads as 0", kMark + "refresh = yes\nnormalize_lfs = 1x\n",
         With([](SessionFields& s) { s.refresh = 0; })},
        {"keys after a group line are not seen", kMark + "[group]\ndotall = 1\ngroupid = 3\n",
         Defaults()},
        {"CR-only line ends", kMark + "dotall = 1\rmultiline = 1\r\rgroupid = 4\r",
         With([](SessionFields& s) {
             s.dotAll = 1;
             s.multiLine = 1;
             s.groupId = 4;
         })},
        {"Group-ID above the range", "groupid = 1000\n",
         With([](SessionFields& s) { s.groupId = 99; })},
        {"Group-ID below the range", "groupid = -7\n",
         With([](SessionFields& s) { s.groupId = -2; })},
        {"file without the mark, blanks around", "  extended=1\t\n\tsampledata =\t00004100  \n",
         With([](SessionFields& s) {
             // Spaces and tabs around keys, the equals sign and values are trimmed.
             s.extended = 1;
             s.sample = "A";
         })},
        {"comment lines are skipped", "; dotall = 1\nanynewline = 1\n",
         With([](SessionFields& s) { s.anyNewLine = 1; })},
    };
    // Traced from the table: any nonzero number ticks a box, a text with leading digits such as 1x
    // reads as that number while yes reads 0, and Group-ID is clamped into -2 to 99, so 1000 gives
    // 99 and -7 gives -2.
    for (const ReadCase& c : cases) {
        EXPECT_EQ(ReadSessionKeys(tk::KeyValueDocument::Parse(c.bytes)), c.expected) << c.name;
    }
}

TEST(SessionCodecTest, PreferencesWrittenAndReadWithDefaults) {
    tk::KeyValueDocument doc;
    WritePreferenceKeys(doc, PreferencesRecord{60, 0, 0});
    EXPECT_EQ(doc.Serialize(true),
              kMark + "previously_used_build = 60\nline_wrap = 0\nshow_tokens = 0\n");

    // Only line_wrap is present; the two missing keys read as 0.
    PreferencesRecord read = ReadPreferenceKeys(tk::KeyValueDocument::Parse("line_wrap = 1\n"));
    EXPECT_EQ(read.previously_used_build, 0);
    EXPECT_EQ(read.line_wrap, 1);
    EXPECT_EQ(read.show_tokens, 0);
}

TEST(SessionCodecTest, ExtensionIsAppendedOnlyWhenMissingInAnyLetterCase) {
    EXPECT_EQ(WithFileExtension("/h/a", ".session"), "/h/a.session");
    // The name ends in .txt yet nothing is added, so .session counts as present even when it is
    // not the final extension.
    EXPECT_EQ(WithFileExtension("/h/a.session.txt", ".session"), "/h/a.session.txt");
    EXPECT_EQ(WithFileExtension("/h/A.SESSION", ".session"), "/h/A.SESSION");
    EXPECT_EQ(WithFileExtension("/h/x.Regex", ".regex"), "/h/x.Regex");
}

TEST(SessionCodecTest, TitleAndPathParts) {
    EXPECT_EQ(SessionWindowTitle("/home/u/Tekavo/default.session", false),
              "Tekavo - [default.session]");
    EXPECT_EQ(SessionWindowTitle("/home/u/Tekavo/new.session", true), "Tekavo - [new.session*]");
    EXPECT_EQ(DirectoryPartOf("/home/u/Tekavo/a.session"), "/home/u/Tekavo/");
    EXPECT_EQ(FilePartOf("/home/u/Tekavo/a.session"), "a.session");
    // The directory part keeps its trailing slash, so joining it with the file part restores the
    // path; a bare name has an empty directory part.
    EXPECT_EQ(DirectoryPartOf("a.session"), "");
}

}  // namespace
