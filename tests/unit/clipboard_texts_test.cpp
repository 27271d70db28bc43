// Clipboard texts: Chr(34) quoting and its reading back, metacharacter escaping, the
// CreateRegularExpression statement, the result-list copy and the replacement answer.
#include "app/clipboard_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An expression and its quoted form; each pair is checked in both directions.
struct QuoteCase {
    const char* expression;
    const char* quoted;
};

class QuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, QuotedFormAndBack) {
    const QuoteCase& c = GetParam();
    EXPECT_EQ(QuoteWithChr34(c.expression), c.quoted);
    EXPECT_EQ(UnquoteChr34(c.quoted), c.expression);
}

// A quote at either end gives a bare Chr(34) there, as in "ab" + Chr(34), while two quotes in a
// row keep an empty "" between their Chr(34)s.
INSTANTIATE_TEST_SUITE_P(
    Expressions, QuoteTest,
    ::testing::Values(QuoteCase{"abc", "\"abc\""}, QuoteCase{"a\"b", "\"a\" + Chr(34) + \"b\""},
                      QuoteCase{"\"ab\"", "Chr(34) + \"ab\" + Chr(34)"},
                      QuoteCase{"\"ab", "Chr(34) + \"ab\""}, QuoteCase{"ab\"", "\"ab\" + Chr(34)"},
                      QuoteCase{"", "\"\""}, QuoteCase{"\"\"", "Chr(34) + \"\" + Chr(34)"},
                      QuoteCase{"a\"\"b", "\"a\" + Chr(34) + \"\" + Chr(34) + \"b\""},
                      QuoteCase{"\"a\"b\"", "Chr(34) + \"a\" + Chr(34) + \"b\" + Chr(34)"},
                      QuoteCase{"\\d+ \"€\"", "\"\\d+ \" + Chr(34) + \"€\" + Chr(34)"}));

TEST(QuoteWithChr34, LoneQuoteOpensWithChr34AndIsNotRestoredByThePaste) {
    EXPECT_EQ(QuoteWithChr34("\""), "Chr(34) + \"\"");
    // Both quotes at its end go, the Chr(34) before them stays.
    EXPECT_EQ(UnquoteChr34("Chr(34) + \"\""), "Chr(34) + ");
}

// CHR, cHr and chR all count as Chr, and every leading and trailing quote goes, here three in
// front of abc and two behind it.
TEST(UnquoteChr34, IgnoresLetterCaseAndStripsEveryOuterQuote) {
    EXPECT_EQ(UnquoteChr34("\"a\" + CHR(34) + \"b\""), "a\"b");
    EXPECT_EQ(UnquoteChr34("cHr(34) + \"x\" + chR(34)"), "\"x\"");
    EXPECT_EQ(UnquoteChr34("\"\"\"abc\"\""), "abc");
    EXPECT_EQ(UnquoteChr34(""), "");
}

struct EscapeCase {
    const char* text;
    const char* escaped;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

// Each metacharacter, the backslash included, gets one backslash in front. Letters, blanks,
// hyphens and non-ASCII text stay as they are, and an empty text stays empty.
TEST_P(EscapeTest, EscapesMetacharacters) {
    EXPECT_EQ(EscapeRegexMetacharacters(GetParam().text), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeTest,
    ::testing::Values(EscapeCase{"a.b", "a\\.b"}, EscapeCase{"\\", "\\\\"},
                      EscapeCase{"(x|y)", "\\(x\\|y\\)"}, EscapeCase{"\\.", "\\\\\\."},
                      EscapeCase{"[a]{2}*+?^$:<>", "\\[a\\]\\{2\\}\\*\\+\\?\\^\\$\\:\\<\\>"},
                      EscapeCase{"plain ä-text", "plain ä-text"}, EscapeCase{"", ""}));

// The ticked option boxes and the statement built from them for the expression a"b.
struct StatementCase {
    RegexOptionBoxes boxes;
    const char* statement;
};

class StatementTest : public ::testing::TestWithParam<StatementCase> {};

// The flags follow in the fixed order DotAll, Extended, MultiLine, AnyNewLine, NoCase, joined by "
// | ". With no box ticked the flags argument is left out.
TEST_P(StatementTest, ListsTickedOptionsInOrder) {
    EXPECT_EQ(CreateRegularExpressionStatement("a\"b", GetParam().boxes), GetParam().statement);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, StatementTest,
    ::testing::Values(
        StatementCase{{}, "regex.i = CreateRegularExpression(#PB_Any, \"a\" + Chr(34) + \"b\")"},
        StatementCase{{.dotAll = true, .noCase = true},
                      "regex.i = CreateRegularExpression(#PB_Any, \"a\" + Chr(34) + \"b\", "
                      "#PB_RegularExpression_DotAll | #PB_RegularExpression_NoCase)"},
        StatementCase{{.anyNewLine = true},
                      "regex.i = CreateRegularExpression(#PB_Any, \"a\" + Chr(34) + \"b\", "
                      "#PB_RegularExpression_AnyNewLine)"},
        StatementCase{{true, true, true, true, true},
                      "regex.i = CreateRegularExpression(#PB_Any, \"a\" + Chr(34) + \"b\", "
                      "#PB_RegularExpression_DotAll | #PB_RegularExpression_Extended | "
                      "#PB_RegularExpression_MultiLine | #PB_RegularExpression_AnyNewLine | "
                      "#PB_RegularExpression_NoCase)"}));

// The copy of rows given by their cells.
std::string Copy(const std::vector<std::vector<std::string>>& rows, int64_t extraColumns,
                 bool trimmed) {
    // Hands ResultListCopyText the row count and a filler that points the cells at the strings in
    // rows, which stay alive for the whole call.
    return ResultListCopyText(
        rows.size(),
        [&](size_t row, std::vector<std::string_view>& cells) {
            cells.assign(rows[row].begin(), rows[row].end());
        },
        extraColumns, trimmed);
}

// Every row ends in CR LF, the last one too, and empty cells still get their tabs.
TEST(ResultListCopyText, TabsBetweenCellsAndCrLfAfterEveryRow) {
    // Group-ID -1 over two groups: whole match and two group columns.
    EXPECT_EQ(Copy({{"ab", "a", "b"}, {"x", "", ""}}, 2, false), "ab\ta\tb\r\nx\t\t\r\n");
}

// With no rows the text is empty, whatever the column count or trimming.
TEST(ResultListCopyText, SingleColumnAndEmptyList) {
    EXPECT_EQ(Copy({{"one"}, {"two"}}, 0, false), "one\r\ntwo\r\n");
    EXPECT_EQ(Copy({}, 3, true), "");
}

// Trimming cuts blanks and control characters from the end of each cell only. "  a \t\r\n" keeps
// its leading blanks, " \n \n" becomes empty, "b\x01" becomes "b", and the blank inside "c d"
// stays.
TEST(ResultListCopyText, TrimmedDropsTrailingControlsAndBlanksOnly) {
    EXPECT_EQ(Copy({{"  a \t\r\n", " \n \n", "b\x01"}, {"c d", "", "e"}}, 2, true),
              "  a\t\tb\r\nc d\t\te\r\n");
}

TEST(ResultListCopyText, CopiesOriginalTextsNotTheirEscapes) {
    // A match holding the text "{TAB}" and a real line feed, as the list rows keep them.
    EXPECT_EQ(Copy({{"x{TAB}y", "p\nq"}}, 1, false), "x{TAB}y\tp\nq\r\n");
}

// A row with fewer cells than 1 + extraColumns is padded with empty cells, here two of them.
TEST(ResultListCopyText, ShortRowGivesEmptyCells) {
    EXPECT_EQ(Copy({{"a"}}, 2, false), "a\t\t\r\n");
}

// No value means the answer was cancelled, and "*remove*" stands for an empty replacement. Any
// other answer, a lone blank too, is used as typed.
TEST(ReplacementFromAnswer, EmptyCancelsRemoveDeletes) {
    EXPECT_FALSE(ReplacementFromAnswer("").has_value());
    EXPECT_EQ(ReplacementFromAnswer("*remove*"), std::string());
    EXPECT_EQ(ReplacementFromAnswer("[$1]"), "[$1]");
    EXPECT_EQ(ReplacementFromAnswer(" "), " ");
}

}  // namespace
