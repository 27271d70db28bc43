// The text requester's opening, modal event loop and closing, and the in-memory form through a
// temporary file. The bars, the popup menu, the commands behind the items and the clicked
// hyperlinks are gui/text_requester_commands.h's.
#include "gui/edit_text_requester.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_setup.h"
#include "editor/scintilla_styles.h"
#include "editor/scintilla_text.h"
#include "editor/styles_map.h"
#include "foundation/callstack.h"
#include "foundation/file_reading.h"
#include "foundation/file_writing.h"
#include "foundation/memory.h"
#include "foundation/temp_files.h"
#include "gui/requester_geometry.h"
#include "gui/screenshot.h"
#include "gui/text_requester_commands.h"
#include "platform/files.h"
#include "toolkit/desktop.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

int64_t EditTextRequesterDefaultWidth = 400;
int64_t EditTextRequesterDefaultHeight = 300;
std::string LastFindString;

namespace {

constexpr int kStripWidth = 20;
constexpr int kMinimumSize = 250;
constexpr int kStylesTimer = 1;
constexpr int kCallerTimer = 2;
constexpr int kItemDiscard = EtrCommandDiscard;
constexpr int kItemKeep = EtrCommandKeep;
constexpr int kItemSelectNone = EtrCommandEscapeSelectNone;
constexpr int64_t kNoParent = tk::kNone;
const std::string kUtf8Mark = "\xEF\xBB\xBF";

const EditTextRequesterState* g_openState = nullptr;

std::string GeometryFilePath() {
    return GetApplicationDirectoryPath4File("Halvik", "EditTextRequester");
}

std::string GeometryKey(const std::string& name) {
    std::vector<requester_geometry::Desktop> desktops;
    for (int d = 0, n = tk::DesktopCount(); d < n; ++d) {
        desktops.push_back({tk::DesktopWidth(d), tk::DesktopHeight(d)});
    }
    return requester_geometry::Key(tk::ProgramFilename(), name, desktops);
}

int TimerMilliseconds(int64_t interval) {
    return static_cast<int>(std::clamp<int64_t>(interval, 1, INT_MAX));
}

// The number of display lines of the editor, less one.
int64_t DisplayLinesLessOne(int64_t editor) {
    int64_t lines = _ScintillaSendMessage(editor, SCI_GETLINECOUNT);
    int64_t total = 0;
    for (int64_t line = 0; line < lines; ++line) {
        total += _ScintillaSendMessage(editor, SCI_WRAPCOUNT, line);
    }
    return total - 1;
}

void ShowCallTip(int64_t editor, const std::string& text) {
    _ScintillaSendMessage(editor, SCI_CALLTIPCANCEL);
    if (text.empty()) return;
    int x = 0, y = 0;
    tk::GadgetMousePosition(static_cast<int>(editor), x, y);
    int64_t position = _ScintillaSendMessage(editor, SCI_POSITIONFROMPOINT, x, y);
    char* ascii = ToAscii(text);
    _ScintillaSendMessage(editor, SCI_CALLTIPSHOW, position, reinterpret_cast<int64_t>(ascii));
    FreeMemory(ascii);
}

// Keeps the testing hook pointing at the innermost open requester for the length of a call.
class OpenStateScope {
  public:
    explicit OpenStateScope(const EditTextRequesterState* state) : previous_(g_openState) {
        g_openState = state;
    }
    ~OpenStateScope() { g_openState = previous_; }
    OpenStateScope(const OpenStateScope&) = delete;
    OpenStateScope& operator=(const OpenStateScope&) = delete;

  private:
    const EditTextRequesterState* previous_;
};

}  // namespace

int64_t _EditTextRequester(const std::string& title, const std::string& file, int64_t parent,
                           int64_t flags, const std::string& name, EtrEventCallback cbEvent,
                           EtrMenuCallback cbMenu, EtrTimerCallback cbTimer) {
    // 1. The call stack, the geometry map, the styles switch.
    CallstackScope s("_EditTextRequester");
    requester_geometry::Entries geometry;
    EditTextRequesterState state;
    state.StylesOn = 1;
    // 2, 3. The screenshot preset's flag word; a picture an earlier screenshot left for the
    // other tool is gone.
    flags = EtrEffectiveFlags(flags);
    if (flags & EtrScreenshotPreset) DeleteScreenshotHandOver();
    state.Flags = flags;

    // 4. The text: an empty file gives "", a missing one "" with the reader's warning.
    std::string text;
    struct stat st;
    if (stat(file.c_str(), &st) != 0 || st.st_size != 0) text = ReadFile2String(file, 0);

    // 5, 6, 7. The window: at the stored geometry, else centred over the parent or the screen.
    const bool parentExists =
        parent >= 0 && parent <= INT_MAX && tk::IsWindow(static_cast<int>(parent));
    const int owner = parentExists ? static_cast<int>(parent) : -1;
    // Built unmapped with or without EtrHiddenUntilBuilt, and shown once complete: a window
    // manager answers the growth of a mapped window by its bars with notices of its old size,
    // after which GTK may settle at that size less the bars (the minimum height), which the
    // closing would then store. Nothing is drawn before the loop runs, so the window appears at
    // the same moment.
    const unsigned windowFlags = tk::WindowSystemMenu | tk::WindowSizeGadget |
                                 tk::WindowMaximizeGadget | tk::WindowInvisible;
    const std::string geometryPath = (flags & EtrRememberGeometry) ? GeometryFilePath() : "";
    const std::string key = (flags & EtrRememberGeometry) ? GeometryKey(name) : "";
    const int defaultWidth = static_cast<int>(
        std::clamp<int64_t>(EditTextRequesterDefaultWidth, kMinimumSize, SHRT_MAX));
    const int defaultHeight = static_cast<int>(
        std::clamp<int64_t>(EditTextRequesterDefaultHeight, kMinimumSize, SHRT_MAX));
    int x = 0, y = 0, width = defaultWidth, height = defaultHeight;
    bool placed = false;
    if ((flags & EtrRememberGeometry) && requester_geometry::ReadFile(geometryPath, geometry)) {
        auto it = geometry.find(key);
        if (it != geometry.end()) {
            requester_geometry::Geometry g = requester_geometry::ParseValue(it->second);
            x = g.x;
            y = g.y;
            width = std::max(g.width, kMinimumSize);
            height = std::max(g.height, kMinimumSize);
            placed = true;
        }
    }
    if (!placed && parentExists) {
        x = tk::WindowX(owner) + tk::WindowWidth(owner) / 2 - defaultWidth / 2;
        y = tk::WindowY(owner) + tk::WindowHeight(owner) / 2 - defaultHeight / 2;
        placed = true;
    }
    const int window = tk::AllocateWindowNumber();
    if (!tk::OpenWindow(window, x, y, width, height, title,
                        placed ? windowFlags : windowFlags | tk::WindowScreenCentered, owner)) {
        return 0;
    }
    tk::WindowBounds(window, kMinimumSize, kMinimumSize, static_cast<int>(tk::kNone),
                     static_cast<int>(tk::kNone));
    state.Window = window;
    OpenStateScope openState(&state);

    // 8. Menu bar and toolbar with the shortcuts of their items, status bar.
    EtrCommandState commands;
    commands.wrapped = flags & EtrWrapLines;
    commands.menuBar = CreateEditTextRequesterMenuBar(window, flags);
    CreateEditTextRequesterToolBar(window, flags);
    if (flags & EtrStatusBar) {
        tk::CreateStatusBar(window);
        tk::AddStatusBarField(window, static_cast<int>(tk::kNone));
        if (flags & EtrScreenshotPreset) tk::StatusBarText(window, 0, kEtrScreenshotStatusText);
    }

    // 9. Editor and strip. The toolkit's inner height is already the area below the menu bar
    // and toolbar and above the status bar.
    const int editor = tk::AllocateGadgetNumber();
    int innerWidth = tk::WindowWidth(window), innerHeight = tk::WindowHeight(window);
    tk::TextGadget(editor, window, 0, 0, std::max(innerWidth - kStripWidth, 1), innerHeight, "");
    Scintilla_Convert2Scintilla(editor, Scintilla_DefaultCallBack);
    const int strip = tk::AllocateGadgetNumber();
    tk::ImageGadget(strip, window, innerWidth - kStripWidth, 0, kStripWidth, innerHeight,
                    static_cast<int>(tk::kNone));
    state.Editor = editor;

    // 10. Editor preparation and the current-hit and all-hits indicators (0 and 1).
    Scintilla_InitGadget(editor, (flags & EtrLineNumbers) ? 5 : 0);
    Scintilla_CreateIndicatorStyle(editor, INDIC_STRAIGHTBOX, 0x00FFFF, 220, 128);
    Scintilla_CreateIndicatorStyle(editor, INDIC_STRAIGHTBOX, 0x00A5FF, 220, 128);

    // 11 to 13. The text between the caller's two styling calls, read-only, wrapping.
    if (cbEvent) cbEvent(&state, 1, 1);
    Scintilla_SetText(editor, text);
    if (cbEvent) cbEvent(&state, 1, 0);
    if (flags & EtrReadOnly) Scintilla_SetReadonly(editor, 1);
    if (flags & EtrWrapLines) Scintilla_EnableLineWrapping(editor, 2, 1);

    // 14. Activation, stickiness, the disabled parent.
    tk::SetActiveWindow(window);
    if (flags & EtrSticky) tk::StickyWindow(window, true);
    const bool disableParent = (flags & EtrDisableParent) && parent != kNoParent && parentExists;
    if (disableParent) tk::DisableWindow(owner, true);

    // 15. The close keys, with or without a menu bar.
    tk::AddKeyboardShortcut(window, tk::KeyEscape,
                            (flags & EtrEscapeDiscards) ? kItemDiscard : kItemSelectNone);
    if (flags & EtrCtrlReturnKeeps) {
        tk::AddKeyboardShortcut(window, int{tk::ShortcutControl} | int{tk::KeyReturn}, kItemKeep);
    }

    // 16, 17. Strip due, focus, timer 1, the caller's timer.
    state.StylesMapDirty = 1;
    tk::SetActiveGadget(editor);
    tk::AddWindowTimer(window, kStylesTimer, 1000);
    int64_t timerInForce = 0;
    if (cbTimer) {
        state.TimerInterval = 100;
        cbTimer(&state, 1);
        timerInForce = state.TimerInterval;
        tk::AddWindowTimer(window, kCallerTimer, TimerMilliseconds(timerInForce));
    }

    // 18. Shown, enabled, activated.
    std::string lastCallTip;
    tk::HideWindow(window, false);
    tk::DisableWindow(window, false);
    tk::SetActiveWindow(window);

    // The modal loop.
    bool first = true, done = false, kept = false;
    int lastWidth = -1, lastHeight = -1;
    int64_t lastDisplayLines = 0;
    while (!done) {
        int event = first ? tk::EventNone : tk::WaitWindowEvent();
        // A termination signal closes the requester as discarded, so that the program's own
        // loop can end in order (the update news would otherwise hold the start-up).
        if (tk::EndSignalReceived()) break;
        bool own = first || (event != tk::EventNone && tk::EventWindow() == window);
        // A clicked link of this editor comes without a window: its target is followed here.
        if (event == kScintillaHyperlinkEvent && tk::EventGadgetNumber() == editor) {
            FollowEditTextRequesterLink(Scintilla_GetHyperlinkHref(editor));
        } else if (own) {
            if (first || event == tk::EventSizeWindow) {
                innerWidth = tk::WindowWidth(window);
                innerHeight = tk::WindowHeight(window);
                tk::ResizeGadget(editor, static_cast<int>(tk::kNone), static_cast<int>(tk::kNone),
                                 std::max(innerWidth - kStripWidth, 1), innerHeight);
                tk::ResizeGadget(strip, innerWidth - kStripWidth, static_cast<int>(tk::kNone),
                                 static_cast<int>(tk::kNone), innerHeight);
                if (innerWidth != lastWidth || innerHeight != lastHeight) state.StylesMapDirty = 1;
                lastWidth = innerWidth;
                lastHeight = innerHeight;
            } else if (event == tk::EventTimer && tk::EventTimerNumber() == kStylesTimer) {
                int64_t displayLines = DisplayLinesLessOne(editor);
                if (displayLines != lastDisplayLines) state.StylesMapDirty = 1;
                lastDisplayLines = displayLines;
            } else if (event == tk::EventTimer && tk::EventTimerNumber() == kCallerTimer) {
                if (cbTimer) cbTimer(&state, 0);
                if (cbTimer && state.TimerInterval != timerInForce && tk::IsWindow(window)) {
                    timerInForce = state.TimerInterval;
                    tk::RemoveWindowTimer(window, kCallerTimer);
                    tk::AddWindowTimer(window, kCallerTimer, TimerMilliseconds(timerInForce));
                }
            } else if (event == tk::EventCloseWindow ||
                       (event == tk::EventMenu && tk::EventMenuNumber() == kItemDiscard)) {
                done = true;
            } else if (event == tk::EventMenu && tk::EventMenuNumber() == kItemKeep) {
                done = kept = true;
            } else if (event == tk::EventGadget && tk::EventGadgetNumber() == editor &&
                       tk::EventKind() == tk::EventTypeRightClick) {
                if (flags & EtrPopupMenu) ShowEditTextRequesterPopupMenu(commands, state, cbMenu);
            } else if (event == tk::EventMenu) {
                done = RunEditTextRequesterCommand(commands, state, tk::EventMenuNumber(), cbEvent,
                                                   cbMenu);
            }
        }
        first = false;
        if (state.StylesMapDirty) {
            state.StylesMapDirty = 0;
            int mode = (flags & EtrStripPerPixelRow) ? 1 : 0;
            int image = Scintilla_RenderStylesMap(editor, 3, 1, &state.StylesMapInfo, mode);
            tk::SetGadgetState(strip, image);
        }
        if (state.CallTipText != lastCallTip) {
            lastCallTip = state.CallTipText;
            ShowCallTip(editor, lastCallTip);
        }
    }

    // Closing. 1. The geometry, merged with what other requesters wrote meanwhile; not after a
    // screenshot was saved or copied.
    if ((flags & EtrRememberGeometry) && !commands.screenshotTaken) {
        requester_geometry::Store(geometryPath, key,
                                  {tk::WindowX(window), tk::WindowY(window),
                                   tk::WindowWidth(window), tk::WindowHeight(window)});
    }
    // The kept text is read while the editor still exists.
    std::string keptText = kept ? Scintilla_GetText(editor, 0) : std::string();
    // 2. The window, and the wrapper's lists of this editor, which would grow with every opening.
    scintilla_internal::SetClickedHyperlink(editor, nullptr);
    scintilla_internal::ForgetStyles(editor);
    scintilla_internal::ForgetIndicators(editor);
    scintilla_internal::ForgetHyperlinks(editor);
    FreeEditTextRequesterPopupMenu(commands);
    tk::CloseWindow(window);
    // 3. The parent takes input again.
    if (disableParent) tk::DisableWindow(owner, false);
    // 4. The kept text replaces the file; a failed write keeps nothing.
    if (!kept) return 0;
    return SaveWholeFile(file, kUtf8Mark + keptText) ? 1 : 0;
}

std::string EditTextRequesterFromString(const std::string& title, const std::string& text,
                                        int64_t parent, int64_t flags, const std::string& name,
                                        EtrEventCallback cbEvent, EtrMenuCallback cbMenu,
                                        EtrTimerCallback cbTimer) {
    CallstackScope s("EditTextRequesterFromString");
    int64_t handle = CreateTempFile(false, false, "tmp");
    if (handle <= 0) {
        LogWarning("Couldn't write the text requester's temporary file!");
        return text;
    }
    const std::string bytes = kUtf8Mark + text;
    std::string_view rest = bytes;
    bool written = true;
    while (!rest.empty()) {
        ssize_t n = write(static_cast<int>(handle), rest.data(), rest.size());
        if (n <= 0) {
            written = false;
            break;
        }
        rest.remove_prefix(static_cast<size_t>(n));
    }
    int64_t id = CloseTempFile(handle);
    if (!written) {
        DeleteTempFile(id);
        LogWarning("Couldn't write the text requester's temporary file!");
        return text;
    }
    const std::string path = GetTempFilePath(id);
    std::string result = text;
    if (_EditTextRequester(title, path, parent, flags, name, cbEvent, cbMenu, cbTimer) == 1) {
        result = ReadFile2String(path, 0);
    }
    DeleteTempFile(id);
    return result;
}

namespace testing_hooks {
const EditTextRequesterState* OpenEditTextRequester() { return g_openState; }
}  // namespace testing_hooks
