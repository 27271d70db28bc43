// Screenshots through "scrot" and the screenshot hand-over file.
#include "gui/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/callstack.h"
#include "foundation/programs.h"
#include "foundation/temp_files.h"
#include "platform/files.h"
#include "platform/process.h"
#include "toolkit/desktop.h"
#include "toolkit/gadgets.h"
#include "toolkit/images.h"
#include "toolkit/toolkit.h"

int64_t ScreenshotDecoderPending = 1;

namespace {

// The photograph lives in the per-process directory (mode 0700): in the shared temporary
// folder another user could make the name first and have their own file loaded.
std::string ScreenshotFile() {
    const std::string& dir = TempDirectoryPath();
    return dir.empty() ? std::string() : dir + "/MakeScreenshot.png";
}

// About twice the raw pixels of eight 4K monitors: no photograph of a real screen is larger, and
// reading a larger file whole would take its size in memory for a picture that is no screen.
constexpr uint64_t kMaxPhotographBytes = 512u << 20;

// Screen places and sizes fit 32 bits, and a shift beyond all of them cuts the whole picture
// away: clamped to these, no sum of the margins leaves 64 bits, and a huge shift still leaves
// nothing.
constexpr int64_t kScreenLimit = int64_t{1} << 32;
constexpr int64_t kShiftLimit = int64_t{1} << 40;
int64_t OnScreen(int64_t value) { return std::clamp(value, -kScreenLimit, kScreenLimit); }
int64_t Shift(int64_t value) { return std::clamp(value, -kShiftLimit, kShiftLimit); }

std::string HandOverDirectory() { return PlatformTemporaryDirectory() + "Zentix"; }
constexpr char kHandOverName[] = "pelsan.png";
void (*g_handOverCheckedHook)() = nullptr;

// The hand-over folder opened without following a link in its place, when it is a real directory
// of this user; -1 otherwise.
int OpenHandOverFolder() {
    const int fd = OpenDirectoryWithoutLinks(HandOverDirectory());
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == geteuid()) {
        if (g_handOverCheckedHook) g_handOverCheckedHook();
        return fd;
    }
    if (fd >= 0) close(fd);
    return -1;
}

}  // namespace

ScreenshotMargins GadgetScreenshotMargins(const std::vector<ScreenshotDesktop>& desktops,
                                          int64_t gx, int64_t gy, int64_t gadgetWidth,
                                          int64_t gadgetHeight, int64_t left, int64_t top,
                                          int64_t right, int64_t bottom) {
    int64_t minX = 0, minY = 0, totalWidth = 0, maxHeight = 0;
    for (const ScreenshotDesktop& d : desktops) {
        minX = std::min(minX, OnScreen(d.x));
        minY = std::min(minY, OnScreen(d.y));
        totalWidth += OnScreen(d.width);
        maxHeight = std::max(maxHeight, OnScreen(d.height));
    }
    gx = OnScreen(gx);
    gy = OnScreen(gy);
    gadgetWidth = OnScreen(gadgetWidth);
    gadgetHeight = OnScreen(gadgetHeight);
    left = Shift(left);
    top = Shift(top);
    right = Shift(right);
    bottom = Shift(bottom);
    ScreenshotMargins m;
    m.left = left + gx - minX;
    m.top = top + gy - minY;
    m.right = right + totalWidth - m.left - gadgetWidth;
    m.bottom = bottom + maxHeight - m.top - gadgetHeight;
    return m;
}

int64_t MakeScreenshot(int64_t image, int64_t cropLeft, int64_t cropTop, int64_t cropRight,
                       int64_t cropBottom) {
    CallstackScope scope("MakeScreenshot");
    // gdk-pixbuf's PNG loader needs no enabling; the flag only records the first use.
    if (ScreenshotDecoderPending == 1) ScreenshotDecoderPending = 0;
    if (RunProgramAndOutput2String(std::vector<std::string>{"which", "scrot"}, "", false, 24)
            .empty()) {
        LogWarning("Missing package 'scrot'!");
        return 0;
    }
    const std::string file = ScreenshotFile();
    if (file.empty()) {
        LogWarning("Couldn't make screenshot (a)!");
        return 0;
    }
    unlink(file.c_str());
    // Whatever was just closed or changed must be off the screen before it is photographed.
    tk::FlushPendingDrawing();
    int64_t handle = tk::RunProgram({"scrot", "-z", "-b", file}, "", tk::ProgramOpen);
    if (handle == 0) {
        LogWarning("Couldn't make screenshot (a)!");
        return 0;
    }
    tk::WaitProgram(handle, tk::kNone);
    tk::CloseProgram(handle);

    std::string bytes;
    const bool read = tk::ReadWholeFile(file, bytes, nullptr, kMaxPhotographBytes);
    unlink(file.c_str());
    if (!read || bytes.empty()) {
        LogWarning("Couldn't make screenshot (b)!");
        return 0;
    }
    const int number = image == -1 ? static_cast<int>(tk::kNone) : static_cast<int>(image);
    // A given number may be 0, so success is told by the image's handle, never by its number.
    const auto result = [number](int made) -> int64_t {
        return number == static_cast<int>(tk::kNone) ? made : tk::ImageID(made);
    };
    int full = tk::CatchImage(number, bytes.data(), bytes.size());
    if (full < 0) return 0;
    if (cropLeft == 0 && cropTop == 0 && cropRight == 0 && cropBottom == 0) return result(full);

    // The cut is computed from the picture's real size; a rectangle outside it gives nothing.
    // Each margin is checked against the size first, so no difference leaves 64 bits.
    const int64_t fullWidth = tk::ImageWidth(full), fullHeight = tk::ImageHeight(full);
    const auto within = [](int64_t margin, int64_t size) { return margin >= 0 && margin <= size; };
    const bool fits = within(cropLeft, fullWidth) && within(cropRight, fullWidth) &&
                      within(cropTop, fullHeight) && within(cropBottom, fullHeight) &&
                      cropLeft + cropRight < fullWidth && cropTop + cropBottom < fullHeight;
    int part =
        fits ? tk::GrabImage(full, full, static_cast<int>(cropLeft), static_cast<int>(cropTop),
                             static_cast<int>(fullWidth - cropLeft - cropRight),
                             static_cast<int>(fullHeight - cropTop - cropBottom))
             : -1;
    if (part < 0) {
        tk::FreeImage(full);
        return 0;
    }
    return result(part);
}

int64_t MakeScreenshotFromGadget(int64_t image, int64_t gadget, int64_t left, int64_t top,
                                 int64_t right, int64_t bottom) {
    ScreenshotMargins m;
    {
        CallstackScope scope("MakeScreenshotFromGadget");
        std::vector<ScreenshotDesktop> desktops;
        for (int d = 0; d < tk::DesktopCount(); ++d) {
            desktops.push_back(
                {tk::DesktopX(d), tk::DesktopY(d), tk::DesktopWidth(d), tk::DesktopHeight(d)});
        }
        int gx = 0, gy = 0;
        tk::GadgetScreenPosition(static_cast<int>(gadget), gx, gy);
        m = GadgetScreenshotMargins(desktops, gx, gy, tk::GadgetWidth(static_cast<int>(gadget)),
                                    tk::GadgetHeight(static_cast<int>(gadget)), left, top, right,
                                    bottom);
    }
    return MakeScreenshot(image, m.left, m.top, m.right, m.bottom);
}

std::string ScreenshotHandOverPath() { return HandOverDirectory() + "/" + kHandOverName; }

bool SaveScreenshotHandOver(int64_t image) {
    const int dirFd = OpenHandOverFolder();
    if (dirFd < 0) return false;
    const std::string png = tk::EncodeImagePng(static_cast<int>(image));
    const bool ok = !png.empty() && tk::WriteWholeFileAt(dirFd, kHandOverName, png, 0600);
    close(dirFd);
    return ok;
}

void DeleteScreenshotHandOver() {
    const int dirFd = OpenHandOverFolder();
    if (dirFd < 0) return;
    unlinkat(dirFd, kHandOverName, 0);  // a link itself, never what it points to
    close(dirFd);
}

namespace testing_hooks {
void SetScreenshotHandOverCheckedHook(void (*hook)()) { g_handOverCheckedHook = hook; }
}  // namespace testing_hooks
