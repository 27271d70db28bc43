// The input requester with history: its window, its own modal loop and the history file.
#include "gui/input_requester_history.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "foundation/callstack.h"
#include "foundation/file_reading.h"
#include "foundation/file_writing.h"
#include "gui/input_history.h"
#include "toolkit/desktop.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 75;
constexpr int kMenuCancel = 1;
constexpr int kMenuAccept = 2;

std::string HistoryPath() {
    return GetApplicationDirectoryPath4File("Halvik", "InputRequesterWithHistory");
}

// The history file's bytes, or nullopt when the file is to be neither read nor written: one
// that cannot be read as a regular file is kept as it is, with a warning naming it. A missing
// file (a link to nothing included) reads as empty and is made by the write.
std::optional<std::string> ReadHistoryFile(const std::string& path) {
    std::string reason;
    std::optional<std::string> bytes = ReadInputHistoryFile(path, &reason);
    if (!bytes) {
        LogWarning("The input history \"" + path + "\" is neither read nor written: " + reason);
    }
    return bytes;
}

void StoreAcceptedText(const std::string& key, const std::string& text, int64_t maxEntries) {
    const std::string path = HistoryPath();
    std::optional<std::string> bytes = ReadHistoryFile(path);
    if (!bytes) return;
    // Written beside the file and renamed over it: a failed write leaves the old file whole.
    if (auto updated = InputHistoryAfterAccept(*bytes, key, text, maxEntries)) {
        SaveWholeFile(path, *updated);
    }
}

bool IsOpenWindow(int64_t window) {
    return window >= 0 && window <= INT32_MAX && tk::IsWindow(static_cast<int>(window));
}

struct Requester {
    int window = -1;
    int combo = -1;
    int ok = -1;
    int cancel = -1;
};

Requester Open(const std::string& title, const std::string& message, int64_t parent,
               int64_t flags) {
    Requester r;
    const bool hasParent = IsOpenWindow(parent);
    const int parentNumber = hasParent ? static_cast<int>(parent) : -1;
    int x = 0, y = 0;
    if (hasParent && (flags & IrhCenterOnParent)) {
        x = tk::WindowX(parentNumber) + tk::WindowWidth(parentNumber) / 2 - kWidth / 2;
        y = tk::WindowY(parentNumber) + tk::WindowHeight(parentNumber) / 2 - kHeight / 2;
    } else if (flags & IrhCenterOnDesktop) {
        x = tk::DesktopWidth(0) / 2 - kWidth / 2;
        y = tk::DesktopHeight(0) / 2 - kHeight / 2;
    }
    r.window = tk::AllocateWindowNumber();
    // Shown once laid out, at its final size.
    if (!tk::OpenWindow(r.window, x, y, kWidth, kHeight, title, tk::WindowInvisible,
                        parentNumber)) {
        r.window = -1;
        return r;
    }
    int height = kHeight;
    int comboY = 10;
    if (!message.empty()) {
        const int text =
            tk::TextGadget(static_cast<int>(tk::kNone), r.window, 10, 10, kWidth - 20, 10, message);
        const int h = tk::GadgetRequiredHeight(text);
        tk::ResizeGadget(text, tk::kNone, tk::kNone, tk::kNone, h);
        height += h + 10;
        comboY = 10 + h + 10;
    }
    r.combo =
        tk::ComboBoxGadget(static_cast<int>(tk::kNone), r.window, 10, comboY, kWidth - 20, 20);
    const int c = tk::GadgetRequiredHeight(r.combo);
    tk::ResizeGadget(r.combo, tk::kNone, tk::kNone, tk::kNone, c);
    height += c - 20;
    const int buttonY = comboY + c + 10;
    r.ok = tk::ButtonGadget(static_cast<int>(tk::kNone), r.window, kWidth - 165, buttonY, 75, 25,
                            "Ok");
    r.cancel = tk::ButtonGadget(static_cast<int>(tk::kNone), r.window, kWidth - 85, buttonY, 75, 25,
                                "Cancel");
    tk::ResizeWindow(r.window, tk::kNone, tk::kNone, kWidth, height);
    tk::HideWindow(r.window, false);
    return r;
}

// Runs the requester's own loop until it is accepted (true) or cancelled (false). Events of
// other windows are taken and dropped.
bool RunLoop(const Requester& r) {
    while (true) {
        // A termination signal cancels, so that the program's own loop can end in order.
        if (tk::EndSignalReceived()) return false;
        if (tk::WaitWindowEvent() == tk::EventNone || tk::EventWindow() != r.window) continue;
        switch (tk::CurrentEvent().event) {
            case tk::EventCloseWindow:
                return false;
            case tk::EventMenu:
                if (tk::EventMenuNumber() == kMenuCancel) return false;
                if (tk::EventMenuNumber() == kMenuAccept) return true;
                break;
            case tk::EventGadget:
                if (tk::EventGadgetNumber() == r.ok) return true;
                if (tk::EventGadgetNumber() == r.cancel) return false;
                break;
            default:
                break;
        }
    }
}

}  // namespace

std::string InputRequesterWithHistory(const std::string& title, const std::string& message,
                                      const std::string& defaultText, const std::string& entries,
                                      int64_t parent, int64_t flags, const std::string& history,
                                      int64_t maxEntries) {
    CallstackScope scope("InputRequesterWithHistory");
    const bool useHistory = (flags & IrhUseHistory) != 0;
    const std::string key = InputHistoryKey(tk::ProgramFilename(), history);
    tk::RecordShownRequester("input-history", title, message);
    std::string answer;
    if (tk::TakeQueuedAnswer(answer)) {
        if (useHistory && !answer.empty()) StoreAcceptedText(key, answer, maxEntries);
        return answer;
    }

    const int noted = tk::GetActiveGadget();
    const Requester r = Open(title, message, parent, flags);
    if (r.window < 0) return {};

    std::string offered = entries;
    // A history file that is refused at opening is not touched when a text is accepted either.
    bool historyUsable = useHistory;
    if (useHistory) {
        const std::string path = HistoryPath();
        struct stat st;
        if (stat(path.c_str(), &st) != 0 && errno == ENOENT) SaveWholeFile(path, "");
        if (std::optional<std::string> bytes = ReadHistoryFile(path)) {
            if (auto stored = StoredInputHistory(*bytes, key)) offered += "|" + *stored;
        } else {
            historyUsable = false;
        }
    }
    for (const std::string& entry :
         OfferedInputEntries(defaultText, offered, (flags & IrhSortEntries) != 0)) {
        tk::AddComboBoxEntry(r.combo, entry);
    }
    tk::SetGadgetText(r.combo, defaultText);

    if (flags & IrhSticky) tk::StickyWindow(r.window, true);
    const bool disableParent = (flags & IrhDisableParent) && IsOpenWindow(parent);
    if (disableParent) tk::DisableWindow(static_cast<int>(parent), true);
    if (flags & IrhEscapeCancels) tk::AddKeyboardShortcut(r.window, tk::KeyEscape, kMenuCancel);
    if (flags & IrhReturnAccepts) tk::AddKeyboardShortcut(r.window, tk::KeyReturn, kMenuAccept);
    tk::SetActiveWindow(r.window);
    tk::SetActiveGadget(r.combo);

    const bool accepted = RunLoop(r);
    const std::string result = accepted ? tk::GetGadgetText(r.combo) : std::string();
    if (accepted && historyUsable && !result.empty()) StoreAcceptedText(key, result, maxEntries);

    tk::CloseWindow(r.window);
    if (disableParent) tk::DisableWindow(static_cast<int>(parent), false);
    if (IsOpenWindow(parent)) {
        tk::SetActiveWindow(static_cast<int>(parent));
        if (noted != -1) tk::SetActiveGadget(noted);
    }
    return result;
}
