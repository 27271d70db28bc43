// The GUI library's modal list requester: its resources, made once at start-up. (The requester
// itself is built on the list notation, gui/list_notation.h, and the rules of
// gui/list_requester_rows.h.)
#pragma once
#include <cstdint>
#include <string>

// The size in pixels of a list requester window without stored geometry.
extern int64_t ListIconRequesterDefaultWidth;
extern int64_t ListIconRequesterDefaultHeight;
// The check-box buttons' pictures: a box with a tick, an empty box, and two overlapping boxes
// with a tick in the front one; -1 until InitListIconRequester.
extern int CheckAllImage;
extern int UncheckAllImage;
extern int CheckInverseImage;

// Decodes the three pictures from the embedded data and sets the default size 400 x 300.
void InitListIconRequester();

// The flag word of ListIconRequester; other bits have no effect. Without LirMultiSelect and
// LirCheckBoxes the requester chooses one row.
constexpr int64_t LirMultiSelect = 0x1;
constexpr int64_t LirCheckBoxes = 0x2;
constexpr int64_t LirRememberGeometry = 0x4;
constexpr int64_t LirSearchField = 0x8;
constexpr int64_t LirCopyMenu = 0x10;
constexpr int64_t LirExpandCell = 0x20;
constexpr int64_t LirSticky = 0x40;
constexpr int64_t LirDisableParent = 0x80;
constexpr int64_t LirToolWindow = 0x100;
constexpr int64_t LirNoStyleMarkup = 0x200;

// The modal list requester: rows in the list notation, shown in columns ("|"-separated titles
// and widths, "*" sharing what is left); the chosen row or rows come back encoded (several
// joined by LF), "***CANCEL***" when the user cancelled. parent is a window number or -65535.
// A queued test answer is returned as it stands, without a window.
std::string ListIconRequester(const std::string& title, const std::string& message,
                              const std::string& button, const std::string& columns,
                              const std::string& widths, const std::string& data,
                              const std::string& preselection, int64_t parent, int64_t flags,
                              const std::string& name);
