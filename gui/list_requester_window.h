// The list requester's window: its dialog, its own modal loop and its geometry file (the entry
// point ListIconRequester, gui/list_requester.h, records the call and takes queued test answers
// before it comes here).
#pragma once
#include <cstdint>
#include <string>

// Builds and opens the dialog and runs it until it is accepted or cancelled; the chosen rows
// encoded, or "***CANCEL***" (also when the dialog cannot be built or opened).
std::string RunListIconRequester(const std::string& title, const std::string& message,
                                 const std::string& button, const std::string& columns,
                                 const std::string& widths, const std::string& data,
                                 const std::string& preselection, int64_t parent, int64_t flags,
                                 const std::string& name);

namespace testing_hooks {
// The XML dialog of the innermost list requester whose loop waits for the user (find its gadgets
// with tk::XmlDialogGadget), 0 when none does.
int OpenListIconRequesterDialog();
}  // namespace testing_hooks
