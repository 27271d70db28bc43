// Texts put into editors: plain user text exactly as given, markup with declared styles and
// tags, link styles whose clicks post the hyperlink event and whose href reads back.
#include <gtest/gtest.h>

#include <string>

#include "editor/scintilla_markup.h"
#include "editor/scintilla_styles.h"
#include "editor/scintilla_text.h"
#include "tests/gui/editor_test_fixture.h"

namespace {

// Each test gets editor 101 and a style 0, so style counts start at 1 and declared styles number
// from 1.
class MarkupTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        e_ = MakeEditor(101, Scintilla_DefaultCallBack);
        Scintilla_CreateStyle(e_, "Courier New", 10, 0, 0, tk::kNone);
    }
    // Only the entries of the shared hyperlink list that belong to this fixture's editor are kept.
    std::vector<const ScintillaHyperlink*> Links() const {
        std::vector<const ScintillaHyperlink*> links;
        for (const ScintillaHyperlink& l : scintilla_testing::Hyperlinks()) {
            if (l.gadget == e_) links.push_back(&l);
        }
        return links;
    }
    // Clicks the character and reports whether the hyperlink event arrived.
    bool ClickPostsLinkEvent(int64_t charPos) {
        // Earlier events are flushed, so only the click's own events are checked.
        tk::FlushEvents();
        // Link starts count characters, so the character position is turned into a byte position
        // before the click.
        ClickAt(e_, Scintilla_ConvertBytePos2CharacterBytePos(e_, charPos), 1);
        bool posted = false;
        while (tk::WindowEvent() != tk::EventNone) {
            // Only a hyperlink event of type kScintillaHyperlinkEventType with no window and this
            // editor as gadget counts.
            posted |= tk::CurrentEvent() == tk::EventRecord{kScintillaHyperlinkEvent,
                                                            static_cast<int>(tk::kNone), e_,
                                                            kScintillaHyperlinkEventType, 0};
        }
        return posted;
    }
    int64_t e_ = 0;
};

}  // namespace

TEST_F(MarkupTest, TextsWithoutABlockAreSetUnchanged) {
    // None of these texts has a complete {{{...}}} block (the last has only two closing braces),
    // so tags stay as typed.
    for (const char* text : {"a < b > c", "< >", "x <k>key</k> y", "{{{name:k}} <k>no end"}) {
        Scintilla_SetText(e_, text);
        EXPECT_EQ(RawText(e_), text);
    }
    // Only the fixture's style exists, and no link was recorded.
    EXPECT_EQ(Scintilla_CountStyles(e_), 1);
    EXPECT_TRUE(Links().empty());
}

TEST_F(MarkupTest, PlainSetterKeepsMarkupLikeUserText) {
    const std::string text = "{{{name:k;color:red;link:1}}}x <k>key</k> \xE2\x82\xAC";
    // The plain setter parses nothing: the block and the tags stay as text, and every byte keeps
    // style 0.
    Scintilla_SetPlainText(e_, text);
    EXPECT_EQ(RawText(e_), text);
    EXPECT_EQ(Scintilla_CountStyles(e_), 1);
    EXPECT_EQ(Styles(e_), std::vector<int>(text.size(), 0));
}

// A text of megabytes, set with room to grow, replaces the old one in a single undo step, and
// text typed after it reaches the document whole.
TEST_F(MarkupTest, ALargeTextReplacesTheOldOneInOneUndoStep) {
    // 3 << 20 is 3,145,728 bytes.
    const std::string large(3 << 20, 'x');
    for (const std::string& old : {std::string(), std::string("old text")}) {
        SCOPED_TRACE(old);
        Scintilla_SetPlainText(e_, old);
        // With the undo buffer emptied, the two undos below must end exactly at old.
        Send(e_, SCI_EMPTYUNDOBUFFER);
        Scintilla_SetPlainText(e_, large);
        EXPECT_EQ(RawText(e_), large);
        Send(e_, SCI_DOCUMENTEND);
        ScintillaSendText(e_, SCI_REPLACESEL, 0, std::string(100, 'y'));
        EXPECT_EQ(RawText(e_), large + std::string(100, 'y'));
        // The first undo takes back only the typed text.
        Send(e_, SCI_UNDO);
        EXPECT_EQ(RawText(e_), large);
        // The second undo restores old in one step, whether old was empty or not.
        Send(e_, SCI_UNDO);
        EXPECT_EQ(RawText(e_), old);
        EXPECT_EQ(Send(e_, SCI_CANUNDO), 0);
    }
}

TEST_F(MarkupTest, DeclaredStyleColoursItsTaggedText) {
    Scintilla_SetText(e_, "{{{name:k;color:red;bold:1}}}x <k>key</k> y");
    EXPECT_EQ(RawText(e_), "x key y");
    EXPECT_EQ(Styles(e_), (std::vector<int>{0, 0, 1, 1, 1, 0, 0}));
    // Scintilla colours are BGR, so red reads 0x0000FF.
    EXPECT_EQ(Send(e_, SCI_STYLEGETFORE, 1), 0x0000FF);
    EXPECT_EQ(Send(e_, SCI_STYLEGETBOLD, 1), 1);
}

TEST_F(MarkupTest, BlockVariants) {
    struct Case {
        const char* text;
        const char* shown;
        std::vector<int> styles;
        int64_t stylesMade;
        int64_t back = tk::kNone;  // of style 1
    };
    // In the first case the two-byte character takes styles 0, 0 between x and y.
    const Case cases[] = {
        // Tags are found without regard to case.
        {"{{{ Name : K ; BG : #bgr#0000FF }}}<K>x</K>\xC3\xA9<k>y</k>",
         "x\xC3\xA9y",
         {1, 0, 0, 1},
         1,
         0x0000FF},
        // A block without a name declares nothing: its tags stay.
        {"{{{color:red}}}<k>x</k>", "<k>x</k>", std::vector<int>(8, 0), 0},
        // A missing closing tag ends the pass; the tag is still taken out.
        {"{{{name:k}}}<k>abc", "abc", {0, 0, 0}, 1},
        // An undeclared tag stays in the text and moves the ranges after it.
        {"{{{name:k}}}<u>a</u><k>b</k>", "<u>a</u>b", {0, 0, 0, 0, 0, 0, 0, 0, 1}, 1},
    };
    for (const Case& c : cases) {
        // Init restarts style numbering, so each case's declared style is again 1 after style 0 is
        // made anew.
        Scintilla_InitGadget(e_, 0);
        Scintilla_CreateStyle(e_, "Courier New", 10, 0, 0, tk::kNone);
        Scintilla_SetText(e_, c.text);
        EXPECT_EQ(RawText(e_), c.shown) << c.text;
        EXPECT_EQ(Styles(e_), c.styles) << c.text;
        EXPECT_EQ(Scintilla_CountStyles(e_), 1 + c.stylesMade) << c.text;
        if (c.back != tk::kNone) {
            EXPECT_EQ(Send(e_, SCI_STYLEGETBACK, 1), c.back) << c.text;
        }
    }
}

TEST_F(MarkupTest, AttributesBelongToTheStyleTheyFollow) {
    // color:red follows name:a and belongs to style 1; style 2 keeps foreground 0.
    Scintilla_SetText(e_, "{{{name:a;color:red;name:b}}}<a>1</a><b>2</b>");
    EXPECT_EQ(Styles(e_), (std::vector<int>{1, 2}));
    EXPECT_EQ(Send(e_, SCI_STYLEGETFORE, 1), 0x0000FF);
    EXPECT_EQ(Send(e_, SCI_STYLEGETFORE, 2), 0);
}

TEST_F(MarkupTest, LinkClickPostsTheEventAndItsHrefReadsBack) {
    Scintilla_SetText(e_,
                      "{{{name:lnk;link:1;color:blue}}}see <lnk href=\"page.html\">here</lnk>.");
    EXPECT_EQ(RawText(e_), "see here.");
    EXPECT_EQ(Send(e_, SCI_STYLEGETHOTSPOT, 1), 1);
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(Links()[0]->start, 4);
    EXPECT_EQ(Links()[0]->href, "page.html");
    EXPECT_EQ(Links()[0]->isLink, 1);
    // No link has been clicked yet, so the href is empty.
    EXPECT_EQ(Scintilla_GetHyperlinkHref(e_), "");
    EXPECT_FALSE(ClickPostsLinkEvent(1));  // plain text is no link
    EXPECT_TRUE(ClickPostsLinkEvent(6));
    EXPECT_EQ(Scintilla_GetHyperlinkHref(e_), "page.html");
}

TEST_F(MarkupTest, ClickAfterMultiByteTextFindsTheLinkUnderIt) {
    // The starts count characters, not bytes. "€€ " is 3 characters, so "one" starts at 3. Then 3
    // + "one" 3 + space 1 + emoji 1 + space 1 puts "two" at 9.
    Scintilla_SetText(e_,
                      "{{{name:lnk;link:1}}}\xE2\x82\xAC\xE2\x82\xAC <lnk href=\"one\">one</lnk> "
                      "\xF0\x9F\x98\x80 <lnk href=\"two\">two</lnk>");
    ASSERT_EQ(Links().size(), 2u);
    EXPECT_EQ(Links()[0]->start, 3);
    EXPECT_EQ(Links()[1]->start, 9);
    // Position 4 lies inside "one" (3 to 5), and 10 lies inside "two".
    ASSERT_TRUE(ClickPostsLinkEvent(4));
    EXPECT_EQ(Scintilla_GetHyperlinkHref(e_), "one");
    ASSERT_TRUE(ClickPostsLinkEvent(10));
    EXPECT_EQ(Scintilla_GetHyperlinkHref(e_), "two");
}

TEST_F(MarkupTest, InitForgetsTheClickedLink) {
    Scintilla_SetText(e_, "{{{name:lnk;link:1}}}<lnk href=\"gone\">link</lnk>");
    ASSERT_TRUE(ClickPostsLinkEvent(1));
    ASSERT_EQ(Scintilla_GetHyperlinkHref(e_), "gone");
    // Init drops this editor's links along with the href of the clicked link.
    Scintilla_InitGadget(e_, 0);
    EXPECT_TRUE(Links().empty());
    EXPECT_EQ(Scintilla_GetHyperlinkHref(e_), "");
}

TEST_F(MarkupTest, LinkStyleNamesAreTakenLiterally) {
    // The name c++ matches only its own tags, so "<cc>" stays in the text and the link starts at
    // 0.
    Scintilla_SetText(e_, "{{{name:c++;link:1}}}<c++ href=\"cpp\">C</c++> <cc>");
    EXPECT_EQ(RawText(e_), "C <cc>");
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(Links()[0]->href, "cpp");
    EXPECT_EQ(Links()[0]->start, 0);
}
