// The list requester's resources and its entry point (the window: gui/list_requester_window.cpp).
#include "gui/list_requester.h"

#include <string_view>

#include "foundation/callstack.h"
#include "gui/list_requester_window.h"
#include "resources/resources.h"
#include "toolkit/images.h"
#include "toolkit/toolkit.h"

// These are the defaults, restored by every call to InitListIconRequester.
int64_t ListIconRequesterDefaultWidth = 400;
int64_t ListIconRequesterDefaultHeight = 300;
int CheckAllImage = -1;
int UncheckAllImage = -1;
int CheckInverseImage = -1;

namespace {

// Gives -1 when the embedded PNG is not found; otherwise it gives what CatchImage returns for the
// PNG's bytes.
int DecodeEmbedded(std::string_view name) {
    const EmbeddedResource* png = FindEmbeddedResource(name);
    return png ? tk::CatchImage(static_cast<int>(tk::kNone), png->data, png->size) : -1;
}

}  // namespace

// The default size is reset on every call, but an image is decoded only when its number is not
// already a live image.
void InitListIconRequester() {
    ListIconRequesterDefaultWidth = 400;
    ListIconRequesterDefaultHeight = 300;
    // A second start-up in the same process (tests) makes no second copy.
    for (auto [image, name] :
         {std::pair{&CheckAllImage, "check-all.png"}, std::pair{&UncheckAllImage, "check-none.png"},
          std::pair{&CheckInverseImage, "check-inverse.png"}}) {
        if (!tk::IsImage(*image)) *image = DecodeEmbedded(name);
    }
}

std::string ListIconRequester(const std::string& title, const std::string& message,
                              const std::string& button, const std::string& columns,
                              const std::string& widths, const std::string& data,
                              const std::string& preselection, int64_t parent, int64_t flags,
                              const std::string& name) {
    CallstackScope scope("ListIconRequester");
    // The requester is recorded before the queued answer is checked, so it is recorded even when a
    // test answers it.
    tk::RecordShownRequester("list", title, data);
    std::string answer;
    // A queued answer is returned as is, and no window opens.
    if (tk::TakeQueuedAnswer(answer)) return answer;
    return RunListIconRequester(title, message, button, columns, widths, data, preselection, parent,
                                flags, name);
}
