// What the user does inside the text requester besides closing it: its menu bar, toolbar, popup
// menu and shortcuts, the command behind each item number (select, clipboard, save as, find,
// find list, wrapping, styles, screenshot, the caller's items), following a hyperlink of its text
// (the program-wide table of link callbacks, filled by the caller before it opens a requester)
// and the list notation of the Find list's cells. The window, its loop and its closing are
// gui/edit_text_requester.cpp's.
#pragma once
#include <cstdint>
#include <string>

#include "gui/edit_text_requester.h"

using EditTextRequesterNumberLink = void (*)(int64_t argument);
using EditTextRequesterTextLink = void (*)(const std::string& argument);

// A "callback://name/#123" link calls the number procedure of name; "callback://name/$text"
// the text procedure. Registering a name again replaces that kind of procedure.
void RegisterEditTextRequesterLinkCallback(const std::string& name,
                                           EditTextRequesterNumberLink callback);
void RegisterEditTextRequesterLinkCallback(const std::string& name,
                                           EditTextRequesterTextLink callback);
void ClearEditTextRequesterLinkCallbacks();

// A link target taken apart: a callback with a number or a text, the browser, or nothing.
struct EditTextRequesterLinkTarget {
    enum Kind { Nothing, NumberCallback, TextCallback, Browser } kind = Nothing;
    std::string name;      // callback name
    int64_t number = 0;    // NumberCallback's argument
    std::string argument;  // TextCallback's argument; Browser's address
};
EditTextRequesterLinkTarget ParseEditTextRequesterLink(const std::string& target);

// Follows the target: calls the registered procedure, or opens the browser. A name without a
// procedure of the argument's kind does nothing.
void FollowEditTextRequesterLink(const std::string& target);

// A Find list cell: every backslash doubled first, then "|" as "\|" and a line feed as "\\n",
// so that the list reads back exactly the found text.
std::string EscapeFindListCell(const std::string& text);

// The text requester's item numbers (menu items, toolbar buttons and shortcuts deliver them).
enum EtrCommand : int {
    EtrCommandDiscard = 1,
    EtrCommandKeep = 2,
    EtrCommandSelectAll = 3,
    EtrCommandSelectNone = 4,
    EtrCommandNew = 7,
    EtrCommandOpen = 8,
    EtrCommandSave = 9,
    EtrCommandSaveAs = 10,
    EtrCommandClose = 11,
    EtrCommandCut = 12,
    EtrCommandCopy = 13,
    EtrCommandPaste = 14,
    EtrCommandFind = 15,
    EtrCommandFindNext = 16,
    EtrCommandWrap = 17,
    EtrCommandEscapeSelectNone = 18,
    EtrCommandScreenshot = 19,
    EtrCommandFindList = 20,
    EtrCommandStyles = 21,
    EtrCommandFirstCaller = 100,
};

// The status bar text of the screenshot preset.
inline constexpr const char* kEtrScreenshotStatusText =
    "[Esc] ... Cancel        [Ctrl]+[f] ... Find        [Ctrl]+[s] ... Screenshot        "
    "[Ctrl]+[w] ... Wrap lines";

// The command state of one open requester, made at its opening and gone at its closing.
struct EtrCommandState {
    int menuBar = -1;              // -1 without EtrMenuBar
    bool wrapped = false;          // lines wrapped
    std::string findText;          // this requester's last Find
    int64_t findPosition = 0;      // character position of the last hit, -1 after a failed search
    int popupMenu = 0;             // the popup menu built last, 0 while none exists
    bool screenshotTaken = false;  // a screenshot was saved or copied: the geometry is not kept
};

// Builds the requester window's menu bar for the flag word (nothing without EtrMenuBar) and binds
// the shortcuts of its items. Returns the menu's number, or -1 when there is none.
int CreateEditTextRequesterMenuBar(int window, int64_t flags);
// Builds the toolbar (nothing without EtrToolBar) and binds the shortcuts of its buttons.
void CreateEditTextRequesterToolBar(int window, int64_t flags);
// Builds and shows the popup menu of a right click in the editor (with EtrPopupMenu).
void ShowEditTextRequesterPopupMenu(EtrCommandState& commands, EditTextRequesterState& state,
                                    EtrMenuCallback cbMenu);
// Frees the popup menu built last, if it still exists.
void FreeEditTextRequesterPopupMenu(EtrCommandState& commands);
// Runs the command of item (any number but 1 and 2). True when the requester closes as discarded
// (Close, and Screenshot whatever its answers were).
bool RunEditTextRequesterCommand(EtrCommandState& commands, EditTextRequesterState& state,
                                 int64_t item, EtrEventCallback cbEvent, EtrMenuCallback cbMenu);
