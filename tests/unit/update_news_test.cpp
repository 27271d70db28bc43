// The update news: the embedded resource's format, the news built from it for a previously used
// build, and the decoding of embedded byte ranges.
#include "update/update_news.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resources.h"

namespace {

// This separator stands between two entries in the built news: a newline, 46 dashes, then an empty
// line.
const std::string kRule = "\n" + std::string(46, '-') + "\n\n";

std::string Header(int build) {
    return "Update-News for Tekavo V2.0 (Build " + std::to_string(build) + ")\n\n";
}

// A missing resource yields an empty string, which the format test turns into an assertion
// failure.
std::string Resource() {
    const EmbeddedResource* r = FindEmbeddedResource("updatenews.txt");
    if (!r) return {};
    return std::string(reinterpret_cast<const char*>(r->data), r->size);
}

// The embedded bytes are decoded first, then only the entries newer than build are kept.
std::string RealNews(int64_t build) {
    const EmbeddedResource* r = FindEmbeddedResource("updatenews.txt");
    return BuildUpdateNews(ReadBinaryFromDatasection2String(r->data, r->data + r->size), build);
}

// Counting resumes one character after each hit, so overlapping occurrences are counted too.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The CRLF input comes out with LF only, newest first, each body ending in "\n" and entries joined
// by kRule. Build 2 keeps only [3]. A build equal to the newest, or empty input, gives "".
TEST(UpdateNewsTest, BuildsTheEntriesNewerThanTheBuildFromAFixture) {
    const std::string fixture = "[3]\r\nA\r\n\r\n[2]\r\nB";
    EXPECT_EQ(BuildUpdateNews(fixture, 0), Header(3) + "A\n" + kRule + Header(2) + "B\n");
    EXPECT_EQ(BuildUpdateNews(fixture, 2), Header(3) + "A\n");
    EXPECT_EQ(BuildUpdateNews(fixture, 3), "");
    EXPECT_EQ(BuildUpdateNews("", 0), "");
}

// The resource holds builds 56 down to 50. From 54 only 56 and 55 remain. From 51 the news starts
// at 52 and leaves out 51 itself. From 56 onward nothing is newer, so the news is empty.
TEST(UpdateNewsTest, TheRealResourceGivesTheEntriesOfEachStartingBuild) {
    const std::string all = RealNews(0);
    EXPECT_TRUE(all.starts_with(Header(56) + "Bugfixes\n")) << all;
    EXPECT_EQ(Count(all, "Update-News for Tekavo V2.0 (Build "), 7u);
    EXPECT_EQ(Count(all, kRule), 6u);
    for (int build = 56; build >= 50; --build) {
        EXPECT_NE(all.find(Header(build)), std::string::npos) << build;
    }
    EXPECT_LT(all.find(Header(56)), all.find(Header(50)));

    const std::string two = RealNews(54);
    EXPECT_TRUE(two.starts_with(Header(56)));
    EXPECT_NE(two.find(kRule + Header(55)), std::string::npos);
    EXPECT_EQ(Count(two, "Update-News for Tekavo"), 2u);

    EXPECT_NE(RealNews(51).find(Header(52) + "Internal build\n"), std::string::npos);
    EXPECT_EQ(RealNews(51).find(Header(51)), std::string::npos);
    for (int build = 56; build <= 59; ++build) EXPECT_EQ(RealNews(build), "") << build;
}

// The resource must be pure ASCII with no BOM. Every LF must be preceded by a CR and every CR
// followed by an LF, and there must be no final line end.
TEST(UpdateNewsTest, TheResourceKeepsItsBindingFormat) {
    const std::string r = Resource();
    ASSERT_FALSE(r.empty());
    EXPECT_FALSE(r.starts_with("\xEF\xBB\xBF"));
    for (size_t i = 0; i < r.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(r[i]);
        ASSERT_LT(c, 0x80u) << "byte " << i;
        if (c == '\n') {
            ASSERT_TRUE(i > 0 && r[i - 1] == '\r') << "LF without CR at " << i;
        }
        if (c == '\r') {
            ASSERT_TRUE(i + 1 < r.size() && r[i + 1] == '\n') << "lone CR at " << i;
        }
    }
    EXPECT_FALSE(r.ends_with("\n"));

    // Entries newest first, separated by one empty line; no "[" outside the headers.
    std::string text;
    // CRs are removed so that the splitting below works on LF alone.
    for (char c : r) {
        if (c != '\r') text += c;
    }
    std::vector<std::string> entries;
    for (size_t start = 0;;) {
        // Entries are split at an empty line followed by '['. Setting start to gap + 2 lands it on
        // the next entry's '['.
        size_t gap = text.find("\n\n[", start);
        entries.push_back(text.substr(start, gap == std::string::npos ? gap : gap - start));
        if (gap == std::string::npos) break;
        start = gap + 2;
    }
    ASSERT_EQ(entries.size(), 7u);
    // Seven entries and seven '[' in total mean brackets occur only in the headers.
    EXPECT_EQ(Count(text, "["), 7u);
    // Each section is a heading with its number of "* " items. A "" heading counts items that come
    // before any heading. freeLines counts other text lines.
    struct Expected {
        int build;
        std::vector<std::pair<std::string, int>> sections;  // "" : items outside a section
        int freeLines;
    };
    const Expected expected[] = {
        {56, {{"Bugfixes", 1}}, 0},
        {55, {{"Changed", 1}, {"New", 4}}, 0},
        {54, {{"Bugfixes", 1}, {"Changed", 1}, {"New", 2}}, 0},
        {53, {{"Bugfixes", 5}}, 0},
        {52, {}, 1},
        {51, {{"", 4}}, 0},
        {50, {{"", 9}}, 3},
    };
    for (size_t i = 0; i < 7; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.build);
        std::vector<std::string> lines;
        for (size_t start = 0;;) {
            size_t lf = entries[i].find('\n', start);
            lines.push_back(entries[i].substr(start, lf == std::string::npos ? lf : lf - start));
            if (lf == std::string::npos) break;
            start = lf + 1;
        }
        EXPECT_EQ(lines[0], "[" + std::to_string(e.build) + "]");
        std::vector<std::pair<std::string, int>> sections;
        int freeLines = 0;
        // A heading opens a new counter, and an item adds to the latest section or to an unnamed
        // one. Other text is allowed only before the first section, as in entry 50 with its three
        // free lines.
        for (size_t l = 1; l < lines.size(); ++l) {
            const std::string& line = lines[l];
            if (line.empty()) continue;
            if (line == "Bugfixes" || line == "Changed" || line == "New") {
                sections.emplace_back(line, 0);
            } else if (line.starts_with("* ")) {
                if (sections.empty()) sections.emplace_back("", 0);
                ++sections.back().second;
            } else {
                EXPECT_TRUE(sections.empty()) << "free text after the items: " << line;
                ++freeLines;
            }
        }
        EXPECT_EQ(sections, e.sections);
        EXPECT_EQ(freeLines, e.freeLines);
    }
    EXPECT_NE(text.find("[52]\nInternal build"), std::string::npos);
}

// A UTF-8 mark is stripped, and a UTF-16LE mark decodes to UTF-8. Bytes with no mark are taken as
// 8-bit, so 0xE9 becomes C3 A9. Decoding stops at a zero byte and drops a trailing half unit. The
// length is always the whole range.
TEST(UpdateNewsTest, EmbeddedRangesDecodeByTheirMark) {
    struct Case {
        const char* label;
        std::string bytes, text;
    };
    const Case cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF\xC3\xA9", "\xC3\xA9"},
        {"UTF-16LE mark", std::string("\xFF\xFEh\0i\0", 6), "hi"},
        {"no mark: 8-bit", "a\xE9", "a\xC3\xA9"},
        {"empty", "", ""},
        {"zero in the middle", std::string("ab\0cd", 5), "ab"},
        {"UTF-16LE cut inside a unit", std::string("\xFF\xFEh\0i", 5), "hi"},
    };
    for (const Case& c : cases) {
        const auto* start = reinterpret_cast<const unsigned char*>(c.bytes.data());
        const auto* end = start + c.bytes.size();
        EXPECT_EQ(ReadBinaryFromDatasection2String(start, end), c.text) << c.label;
        EXPECT_EQ(GetBinaryLengthFromDatasection(start, end), static_cast<int64_t>(c.bytes.size()))
            << c.label;
    }
}

}  // namespace
