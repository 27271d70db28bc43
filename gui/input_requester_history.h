// The GUI library's modal one-line input requester: an optional message, an editable combo box
// that offers the caller's entries and the texts confirmed earlier under a history name, and the
// buttons "Ok" and "Cancel". The history lives in the file "InputRequesterWithHistory" of the
// application directory (gui/input_history.h holds its format).
#pragma once
#include <cstdint>
#include <string>

// Bits of the flag word.
enum IrhFlags : int64_t {
    IrhUseHistory = 0x1,        // offer the stored entries and store an accepted text
    IrhSticky = 0x2,            // the window stays above other windows
    IrhDisableParent = 0x4,     // the parent takes no input while the requester is open
    IrhEscapeCancels = 0x8,     // Escape cancels
    IrhReturnAccepts = 0x10,    // Return (and the keypad's Enter) accepts
    IrhCenterOnDesktop = 0x20,  // centred on desktop 0
    IrhCenterOnParent = 0x40,   // centred on the parent when it is an open window (wins)
    IrhSortEntries = 0x80,      // the offered entries (not the default) sorted, case ignored
};

// Shows the requester and returns when it has closed: the combo box's text when the user
// accepted (it may be empty), the empty text when the user cancelled. parent is the owner
// window's number or kNone; maxEntries the most entries one history keeps, kNone for no limit.
// A queued test answer (tk::testing::QueueRequesterAnswer) is taken as the accepted text, the
// history stored as for the user's; "" stands for a cancel.
std::string InputRequesterWithHistory(const std::string& title, const std::string& message,
                                      const std::string& defaultText, const std::string& entries,
                                      int64_t parent, int64_t flags, const std::string& history,
                                      int64_t maxEntries);
