// Auto-size gadgets: shares of the parent's change, drift, throttle, forced passes, clean-up and
// the order of the entries.
#include <gtest/gtest.h>

#include "tests/unit/autosize_fixture.h"

namespace {

using autosize_test::AutosizeTest;

struct Expected {
    int gadget;
    float x, y, width, height;
};

// Window 0 grown from 800 x 600 to 900 x 700.
const Expected kAt900x700[] = {
    {1, 10, 10, 770, 20},    {0, 10, 30, 770, 55},     {8, 795, 10, 100, 15},
    {9, 795, 25, 100, 15},   {10, 795, 40, 100, 15},   {11, 795, 55, 100, 15},
    {12, 795, 70, 100, 15},  {15, 10, 100, 215, 20},   {18, 315, 100, 130, 15},
    {16, 10, 120, 435, 230}, {6, 455, 100, 435, 20},   {14, 455, 120, 435, 100},
    {4, 455, 235, 170, 20},  {17, 625, 235, 100, 15},  {23, 277, 365, 167, 15},
    {20, 725, 235, 115, 20}, {19, 845, 225, 45, 20},   {7, 455, 255, 435, 95},
    {2, 10, 365, 260, 20},   {3, 10, 385, 415, 260},   {22, 425, 385, 20, 260},
    {5, 455, 365, 435, 20},  {13, 455, 385, 415, 260}, {21, 870, 385, 20, 260},
};

class WorkbenchLayout : public AutosizeTest {
  protected:
    void SetUp() override {
        AutosizeTest::SetUp();
        autosize_test::AddWorkbench(source_);
        RegisterMainWindowLayout();
    }
};

// Each gadget moves or grows by its share of the 100 x 100 change: gadget 8 goes from x 695 to
// 795, gadget 15 widens from 165 to 165 + 0.5 x 100 = 215, and gadget 3 takes half on y, width and
// height (335 to 385, 365 to 415, 210 to 260).
TEST_F(WorkbenchLayout, GadgetsFollowTheWindowByTheirShares) {
    source_.ResizeWindowBy(0, 100, 100);
    Pass();
    for (const Expected& e : kAt900x700) {
        SCOPED_TRACE("gadget " + std::to_string(e.gadget));
        EXPECT_EQ(Gadget(e.gadget), (AutosizeGeometry{e.x, e.y, e.width, e.height, 0}));
    }
}

// The three changes add up to nothing (137 - 36 - 101 and 53 + 47 - 100), so every gadget must
// come back to its design geometry. A half share of 137 is 68.5, and the test fails if such
// roundings pile up from one pass to the next.
TEST_F(WorkbenchLayout, ShrinkingBackRestoresEveryGadgetExactly) {
    // Odd sizes make half pixels that are rounded at every placement.
    source_.ResizeWindowBy(0, 137, 53);
    Pass();
    source_.ResizeWindowBy(0, -36, 47);
    Pass();
    source_.ResizeWindowBy(0, -101, -100);
    Pass();
    for (const autosize_test::DesignGadget& g : autosize_test::MainWindowDesign()) {
        SCOPED_TRACE("gadget " + std::to_string(g.gadget));
        EXPECT_EQ(Gadget(g.gadget), (AutosizeGeometry{g.x, g.y, g.width, g.height, 0}));
    }
}

// kAt900x700 lists the gadgets in this same order: its twentieth row is gadget 3, matching key
// "020". The last entry is the one gadget of window 1000.
TEST_F(WorkbenchLayout, EntriesAreOrderedByRegistration) {
    ASSERT_EQ(AutosizeEntries.size(), 25u);
    EXPECT_EQ(AutosizeEntries[0]->gadget, 1);
    EXPECT_EQ(AutosizeEntries[0]->sortKey, "001");
    EXPECT_EQ(AutosizeEntries[19]->gadget, 3);
    EXPECT_EQ(AutosizeEntries[19]->sortKey, "020");
    EXPECT_EQ(AutosizeEntries[24]->gadget, 1015);
    EXPECT_EQ(AutosizeEntries[24]->parent, 1000);
}

// Window 1000 grows from 400 x 300 to 650 x 420, and its scroll area takes the whole change.
TEST_F(WorkbenchLayout, TheCheatSheetScrollAreaFillsItsWindow) {
    source_.ResizeWindowBy(1000, 250, 120);
    Pass();
    EXPECT_EQ(Gadget(1015), (AutosizeGeometry{0, 0, 650, 420, 0}));
    EXPECT_EQ(Gadget(3), (AutosizeGeometry{10, 335, 365, 210, 0}));  // window 0 did not change
}

// Without a change a plain pass places nothing, while a forced pass places each of the 25 entries
// once.
TEST_F(WorkbenchLayout, ForcePlacesEveryGadgetWithoutAChange) {
    int before = source_.placements;
    Pass(0);
    EXPECT_EQ(source_.placements, before);
    Pass(1);
    EXPECT_EQ(source_.placements, before + 25);
}

// Losing gadget 7 and window 1000 drops two entries, gadget 7 and gadget 1015 whose window went,
// from both the list and the map. The gadgets that remain still follow later changes as in
// kAt900x700.
TEST_F(WorkbenchLayout, FreedGadgetsAndWindowsAreDroppedAtTheNextPass) {
    source_.gadgets.erase(7);
    source_.windows.erase(1000);
    Pass();
    EXPECT_EQ(AutosizeEntries.size(), 23u);
    EXPECT_EQ(AutosizeByGadget.count(7), 0u);
    EXPECT_EQ(AutosizeByGadget.count(1015), 0u);
    source_.ResizeWindowBy(0, 100, 100);
    Pass();
    EXPECT_EQ(Gadget(3), (AutosizeGeometry{10, 385, 415, 260, 0}));
}

// The window only widens by 100. A half share of x gives 100 + 50 = 150, a full share of width
// gives 50 + 100 = 150, and a full share of x takes gadget 52 from 300 to 400 with its width
// unchanged.
TEST_F(AutosizeTest, ShareArithmeticOfTheEdgeCases) {
    source_.AddWindow(5, 0, 0, 400, 300);
    source_.AddGadget(50, 100, 10, 50, 20);  // fx 0.5
    source_.AddGadget(51, 10, 40, 50, 20);   // fw 1
    source_.AddGadget(52, 300, 70, 50, 20);  // fx 1, fw 0
    asgAddWG(5, 50, 0.5f, 0, 0, 0, 0);
    asgAddWG(5, 51, 0, 0, 1, 0, 0);
    asgAddWG(5, 52, 1, 0, 0, 0, 0);
    source_.ResizeWindowBy(5, 100, 0);
    Pass();
    EXPECT_EQ(Gadget(50), (AutosizeGeometry{150, 10, 50, 20, 0}));
    EXPECT_EQ(Gadget(51), (AutosizeGeometry{10, 40, 150, 20, 0}));
    EXPECT_EQ(Gadget(52), (AutosizeGeometry{400, 70, 50, 20, 0}));
}

// The entry records the 2 pixel drift, yet the gadget still lands at y 100 as designed. After the
// window grows by 60, a half share gives 100 + 30 = 130, again with the drift made up.
TEST_F(AutosizeTest, DriftIsMeasuredAtRegistrationAndMadeUpForAtEveryPlacement) {
    source_.AddWindow(5, 0, 0, 400, 300);
    source_.AddGadget(50, 20, 100, 50, 20);
    source_.gadgets[50].driftY = 2;  // the toolkit puts it 2 pixels lower than asked
    asgAddWG(5, 50, 0, 0.5f, 0, 0, 0);
    EXPECT_EQ(AutosizeEntries[0]->driftY, 2);
    EXPECT_EQ(AutosizeEntries[0]->driftX, 0);
    EXPECT_EQ(Gadget(50).y, 100);
    EXPECT_GE(source_.drains, 1);
    source_.ResizeWindowBy(5, 0, 60);
    Pass();
    EXPECT_EQ(Gadget(50).y, 130);
}

// With the last argument 1 the shares apply to the window's move of 40 and 10 instead of to its
// size: x is 20 + 0.5 x 40 = 40 and y is 30 + 1 x 10 = 40.
TEST_F(AutosizeTest, ByPositionFollowsTheParentsMove) {
    source_.AddWindow(5, 100, 100, 400, 300);
    source_.AddGadget(50, 20, 30, 50, 20);
    asgAddWG(5, 50, 0.5f, 1, 0, 0, 1);
    source_.windows[5].geometry.x += 40;
    source_.windows[5].geometry.y += 10;
    source_.ResizeWindowBy(5, 200, 200);  // size does not count
    Pass();
    EXPECT_EQ(Gadget(50), (AutosizeGeometry{40, 40, 50, 20, 0}));
}

// A gadget at -1, -1 stays unready at registration. The first pass that finds it placed takes its
// geometry and the window's width of 400 as its base, so a later growth of 10 moves it from 30 to
// 40.
TEST_F(AutosizeTest, AGadgetNotYetPlacedIsCapturedByALaterPass) {
    source_.AddWindow(5, 0, 0, 400, 300);
    source_.AddGadget(50, -1, -1, 50, 20);
    asgAddWG(5, 50, 1, 0, 0, 0, 0);
    EXPECT_EQ(AutosizeEntries[0]->ready, 0);
    source_.gadgets[50].geometry = {30, 40, 50, 20, 0};
    Pass();
    EXPECT_EQ(AutosizeEntries[0]->ready, 1);
    EXPECT_EQ(AutosizeEntries[0]->parentBase.width, 400);
    source_.ResizeWindowBy(5, 10, 0);
    Pass();
    EXPECT_EQ(Gadget(50).x, 40);
}

// Keys come from one running count, and a gadget-parented entry's key follows its parent's key.
// This way the sorted list keeps each subtree ahead of the next sibling.
TEST_F(AutosizeTest, ChildrenOfGadgetsSortAfterTheirParent) {
    source_.AddWindow(5, 0, 0, 400, 300);
    for (int g = 50; g <= 53; ++g) source_.AddGadget(g, 0, 0, 100, 100);
    asgAddWG(5, 50, 0, 0, 1, 1, 0);    // 001
    asgAddWG(5, 51, 0, 0, 1, 1, 0);    // 002
    asgAdd(0, 50, 52, 0, 0, 1, 1, 0);  // 001.003
    asgAdd(0, 52, 53, 0, 0, 1, 1, 0);  // 001.003.004
    std::vector<std::string> keys;
    for (const auto& e : AutosizeEntries) keys.push_back(e->sortKey);
    EXPECT_EQ(keys, (std::vector<std::string>{"001", "001.003", "001.003.004", "002"}));
}

// Gadget 50 fills the window and grows by 40 x 30. Its child takes a full share of x and height
// from that change: x becomes 10 + 40 = 50 and height becomes 50 + 30 = 80.
TEST_F(AutosizeTest, GadgetParentedGadgetsFollowTheirParentGadget) {
    source_.AddWindow(5, 0, 0, 400, 300);
    source_.AddGadget(50, 0, 0, 200, 100);
    source_.AddGadget(51, 10, 10, 50, 50);
    asgAddWG(5, 50, 0, 0, 1, 1, 0);
    asgAdd(0, 50, 51, 1, 0, 0, 1, 0);
    source_.ResizeWindowBy(5, 40, 30);
    Pass();
    EXPECT_EQ(Gadget(50), (AutosizeGeometry{0, 0, 240, 130, 0}));
    EXPECT_EQ(Gadget(51), (AutosizeGeometry{50, 10, 50, 80, 0}));
}

// Each level compares as a number, not as text. So "999" sorts before "1000", a key sorts before
// its own children, a child of 001 sorts before 002, and equal keys are not less.
TEST(SortKeys, OrderByNumberAtEveryLevel) {
    EXPECT_TRUE(SortKeyLess("001", "002"));
    EXPECT_TRUE(SortKeyLess("001", "001.002"));
    EXPECT_TRUE(SortKeyLess("001.999", "002"));
    EXPECT_TRUE(SortKeyLess("999", "1000"));
    EXPECT_FALSE(SortKeyLess("1000", "999"));
    EXPECT_FALSE(SortKeyLess("004", "004"));
}

// One throttle scenario: the event handed to asgUpdate, how long the previous pass took and how
// long ago it ended (both in milliseconds), and whether a pass should run.
struct ThrottleCase {
    const char* name;
    int64_t event;
    int64_t lastDuration;
    int64_t sinceLastEnd;
    bool runs;
};

void PrintTo(const ThrottleCase& c, std::ostream* os) { *os << c.name; }

class Throttle : public AutosizeTest, public ::testing::WithParamInterface<ThrottleCase> {};

// The fixture's clock stands at 100000, so a pass that runs sets AutosizeLastEnd to exactly kNow,
// while a skipped one leaves it at kNow minus sinceLastEnd.
TEST_P(Throttle, DecidesWhetherAPassRuns) {
    const ThrottleCase& c = GetParam();
    constexpr int64_t kNow = 100000;
    AutosizeLastDuration = c.lastDuration;
    AutosizeLastEnd = kNow - c.sinceLastEnd;
    asgUpdate(c.event, 0);
    EXPECT_EQ(AutosizeLastEnd == kNow, c.runs);
}

// After a quick pass only the listed window events run, and tk::kNone runs even after a 3000 ms
// pass. After a 1000 ms pass even a resize waits, still at 5000 ms, and at 5001 ms a timer event
// runs again.
INSTANTIATE_TEST_SUITE_P(
    AutosizeTest, Throttle,
    ::testing::Values(ThrottleCase{"forced", tk::kNone, 3000, 10, true},
                      ThrottleCase{"repaint", tk::EventRepaint, 10, 10, true},
                      ThrottleCase{"resize", tk::EventSizeWindow, 10, 10, true},
                      ThrottleCase{"activate", tk::EventActivateWindow, 10, 10, true},
                      ThrottleCase{"minimize", tk::EventMinimizeWindow, 10, 10, true},
                      ThrottleCase{"maximize", tk::EventMaximizeWindow, 10, 10, true},
                      ThrottleCase{"restore", tk::EventRestoreWindow, 10, 10, true},
                      ThrottleCase{"timer", tk::EventTimer, 10, 10, false},
                      ThrottleCase{"menu", tk::EventMenu, 10, 10, false},
                      ThrottleCase{"move", tk::EventMoveWindow, 10, 10, false},
                      ThrottleCase{"resizeAfterSlowPass", tk::EventSizeWindow, 1000, 10, false},
                      ThrottleCase{"slowPassAtFiveSeconds", tk::EventSizeWindow, 1000, 5000, false},
                      ThrottleCase{"timerLongAfterSlowPass", tk::EventTimer, 1000, 5001, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
