// The text requester: a modal window that shows one text (a file, or a text in memory through a
// temporary file) in an editor with a styles strip beside it, and tells the caller whether the
// user kept the modifications. Its window geometry is remembered per name, program and desktop
// arrangement (gui/requester_geometry.h). A clicked hyperlink is followed through the program-wide
// link table; the menu bar, toolbar, popup menu and their commands are in
// gui/text_requester_commands.h.
#pragma once
#include <cstdint>
#include <string>

#include "editor/styles_map_layout.h"

// The requester's state record; callbacks receive its address and may change any field.
struct EditTextRequesterState {
    int64_t Window = 0;
    int64_t Editor = 0;
    int64_t Flags = 0;
    uint8_t StylesMapDirty = 0;
    ::StylesMapInfo StylesMapInfo;
    std::string FindText;
    std::string CallTipText;
    int64_t TimerInterval = 100;
    uint8_t StylesOn = 1;
};

// Flag word of the requester (bits may be combined; unknown bits are ignored).
constexpr int64_t EtrRememberGeometry = 0x1;
constexpr int64_t EtrSticky = 0x2;
constexpr int64_t EtrDisableParent = 0x4;
constexpr int64_t EtrItemNew = 0x8;
constexpr int64_t EtrItemOpen = 0x10;
constexpr int64_t EtrItemSave = 0x20;
constexpr int64_t EtrItemSaveAs = 0x40;
constexpr int64_t EtrKeepOrDiscard = 0x80;
constexpr int64_t EtrItemClose = 0x100;
constexpr int64_t EtrMenuBar = 0x200;
constexpr int64_t EtrToolBar = 0x400;
constexpr int64_t EtrStatusBar = 0x800;
constexpr int64_t EtrHiddenUntilBuilt = 0x1000;
constexpr int64_t EtrEscapeDiscards = 0x2000;
constexpr int64_t EtrCtrlReturnKeeps = 0x4000;
constexpr int64_t EtrReadOnly = 0x8000;
constexpr int64_t EtrScreenshotPreset = 0x10000;
constexpr int64_t EtrWrapLines = 0x20000;
constexpr int64_t EtrPopupMenu = 0x40000;
constexpr int64_t EtrLineNumbers = 0x80000;
constexpr int64_t EtrStripPerPixelRow = 0x100000;

// The flag word the screenshot preset gives: its fixed equipment plus the caller's wrapping and
// strip-mode bits.
constexpr int64_t kEtrScreenshotFlags = 0x5BF41;
// The flag word in effect for the caller's flags (the screenshot preset rewritten, else as
// given).
constexpr int64_t EtrEffectiveFlags(int64_t flags) {
    if (!(flags & EtrScreenshotPreset)) return flags;
    return kEtrScreenshotFlags | (flags & (EtrWrapLines | EtrStripPerPixelRow));
}

// Callbacks; nullptr for none. cbEvent is called just before (beforeText 1) and just after
// (beforeText 0) the initial text is set; kind is always 1. cbMenu builds and answers the popup
// menu. cbTimer is called once at opening (first 1) and at every expiry of the caller's timer,
// whose interval follows state->TimerInterval.
using EtrEventCallback = void (*)(EditTextRequesterState* state, int64_t kind, int64_t beforeText);
using EtrMenuCallback = int64_t (*)(EditTextRequesterState* state, int64_t item, int64_t popupMenu);
using EtrTimerCallback = void (*)(EditTextRequesterState* state, int64_t first);

// Default size of a requester window without stored geometry (set at start-up).
extern int64_t EditTextRequesterDefaultWidth;
extern int64_t EditTextRequesterDefaultHeight;
// The text last entered in any text requester's Find dialog.
extern std::string LastFindString;

// Shows the text and returns it as the user kept it, or unchanged when the user discarded it.
// When the temporary file cannot be written, a warning is logged and the text comes back
// unchanged without a window.
std::string EditTextRequesterFromString(const std::string& title, const std::string& text,
                                        int64_t parent, int64_t flags, const std::string& name,
                                        EtrEventCallback cbEvent, EtrMenuCallback cbMenu,
                                        EtrTimerCallback cbTimer);
// Shows the file; modal. 1 when the user kept the modifications and the file was rewritten (the
// UTF-8 byte-order mark and the text), 0 otherwise: discarded, closed, or the file could not be
// written (a warning is logged and the file stays as it was).
int64_t _EditTextRequester(const std::string& title, const std::string& file, int64_t parent,
                           int64_t flags, const std::string& name, EtrEventCallback cbEvent,
                           EtrMenuCallback cbMenu, EtrTimerCallback cbTimer);

namespace testing_hooks {
// The state of the innermost open text requester, or nullptr when none is open.
const EditTextRequesterState* OpenEditTextRequester();
}  // namespace testing_hooks
