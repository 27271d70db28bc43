// The registry of gadget extension objects, the constructor convention and the dispatcher.
#include "gui/gadget_extension.h"

#include <algorithm>

#include "toolkit/canvas_gadgets.h"
#include "toolkit/gadgets.h"

// Made before main and kept to the end (start-up steps 2 and 13); never destroyed, so that the
// objects it still holds when the process ends stay its own.
std::map<int64_t, GadgetExtension*>& GadgetExtensions = *new std::map<int64_t, GadgetExtension*>;
// Recursive, because a free method reached through Release and a build reached through
// CreateGadgetExtension run with the lock held and call FreeExtensionGadget or
// RegisterExtensionGadget, which lock it again.
std::recursive_mutex GadgetExtensionMutex;
// Filled only by an object's onEvent method; every dispatch empties it at its end, whether or not
// anything was posted, so no queued type carries over into the next dispatch.
std::vector<int64_t> PendingExtensionEvents;

namespace extension_methods {
// The do-nothing methods return 0 or the empty text, so the dispatcher and the item functions call
// every slot without checking it for null.
int64_t NoEvent(GadgetExtension*, std::vector<int64_t>&) { return 0; }
int64_t NoByte(GadgetExtension*, uint8_t) { return 0; }
std::string NoItemText(GadgetExtension*, int64_t) { return {}; }
int64_t NoState(GadgetExtension*) { return 0; }
int64_t NoSetItemText(GadgetExtension*, int64_t, const std::string&) { return 0; }
int64_t NoValue(GadgetExtension*, int64_t) { return 0; }
int64_t NoAddItem(GadgetExtension*, int64_t, const std::string&, int64_t) { return 0; }
}  // namespace extension_methods

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Numbers outside the toolkit's int range become -1 instead of wrapping, so 2^32+5 gives -1, not
// gadget 5.
int AsGadget(int64_t number) {
    return number >= INT32_MIN && number <= INT32_MAX ? static_cast<int>(number) : -1;
}

// Any registered number, the container's or an inner gadget's, gives the same object; nullptr when
// the number is not registered.
GadgetExtension* Find(int64_t gadget) {
    auto it = GadgetExtensions.find(gadget);
    return it == GadgetExtensions.end() ? nullptr : it->second;
}

// The object's free method, every entry of it and the header; the container stays.
void Release(GadgetExtension* object) {
    // The free method runs first, while the header and its entries still exist, so it can reach
    // its inner gadgets; the entries it leaves, the container's at least, are then erased by value
    // before the header is deleted.
    object->slots.free(object);
    std::erase_if(GadgetExtensions, [object](const auto& entry) { return entry.second == object; });
    delete object;
}

// An object lives as long as its container; closing its window forgets the container.
bool ContainerExists(const GadgetExtension& object) {
    // Kind and window are both checked, so a number that now belongs to another gadget or window
    // does not keep an object alive.
    const tk::GadgetData* g = tk::FindGadget(AsGadget(object.gadget));
    return g && g->kind == tk::GadgetContainer && g->window == object.window;
}

// The container numbers of every object, once each.
std::vector<int64_t> Snapshot() {
    std::vector<int64_t> objects;
    for (const auto& [number, object] : GadgetExtensions) {
        // An object is listed under several numbers; only the entry keyed by its container counts,
        // so each object appears once. The copy lets callers release objects while walking it.
        if (number == object->gadget) objects.push_back(number);
    }
    return objects;
}

}  // namespace

int RedrawGadgetExtension(GadgetExtension* object) {
    // Draws only marked objects and clears both marks after drawing; the result is 0 either way.
    if (!object || !object->needsRedraw) return 0;
    object->slots.draw(object);
    object->needsRedraw = 0;
    object->changed = 0;
    return 0;
}

int DispatchGadgetExtensionEvents(int64_t event) {
    // Only the event type is replaced; window, gadget and timer come from the toolkit's current
    // event.
    tk::EventRecord record = tk::CurrentEvent();
    record.event = static_cast<int>(event);
    return DispatchGadgetExtensionEventRecord(record);
}

int DispatchGadgetExtensionEventRecord(const tk::EventRecord& event) {
    Lock lock(GadgetExtensionMutex);
    // The methods read the event they handle through the toolkit's queries.
    tk::SetCurrentEvent(event);
    // Objects whose container is gone are released before any drawing, so no draw method runs for
    // gadgets that no longer exist.
    for (int64_t number : Snapshot()) {
        GadgetExtension* object = Find(number);
        if (object && !ContainerExists(*object)) Release(object);
    }
    // Taken again so that the objects just released are not walked.
    const std::vector<int64_t> objects = Snapshot();
    for (int64_t number : objects) {
        GadgetExtension* object = Find(number);
        if (!object) continue;
        // A new object is drawn at its first dispatch whatever its marks; isNew is cleared
        // afterwards, so this happens once.
        if (object->isNew) object->needsRedraw = 1;
        RedrawGadgetExtension(object);
        object->isNew = 0;
    }
    GadgetExtension* eventObject = nullptr;
    int64_t eventWindow = 0, eventGadget = 0;
    if (event.event == tk::EventSizeWindow || event.event == tk::EventRestoreWindow) {
        // The marked objects are drawn at the timer's expiry, or by the drawing pass of any
        // earlier dispatch, whichever comes first.
        tk::AddWindowTimer(event.window, ExtensionRedrawTimer, 1);
        for (int64_t number : objects) {
            GadgetExtension* object = Find(number);
            if (object && object->window == event.window) object->needsRedraw = object->changed = 1;
        }
    } else if (event.event == tk::EventTimer && event.object == ExtensionRedrawTimer) {
        // Removed at its first expiry, so each size or restore event gives one timed redraw.
        tk::RemoveWindowTimer(event.window, ExtensionRedrawTimer);
        for (int64_t number : objects) {
            GadgetExtension* object = Find(number);
            if (object && object->window == event.window) RedrawGadgetExtension(object);
        }
    } else if (event.event == tk::EventGadget) {
        // An inner gadget's number also finds its object, so events of any part of the object
        // reach the one onEvent method.
        if (GadgetExtension* object = Find(event.object)) {
            // Window and container are copied before onEvent, since the method may free the object
            // and the posting below still needs them.
            eventObject = object;
            eventWindow = object->window;
            eventGadget = object->gadget;
            object->slots.onEvent(object, PendingExtensionEvents);
            // The method may have freed its own object.
            if ((object = Find(eventGadget))) RedrawGadgetExtension(object);
        }
    }
    if (eventObject) {
        for (int64_t type : PendingExtensionEvents) {
            // Each queued type is posted as a gadget event of the container, so the caller sees
            // the object as one gadget.
            tk::PostEvent(tk::EventGadget, AsGadget(eventWindow), eventGadget,
                          static_cast<int>(type));
        }
    }
    PendingExtensionEvents.clear();
    return 0;
}

// A number that holds no object is ignored; the result is always 0.
int SetGadgetExtensionAttribute(int64_t gadget, int8_t attribute, int64_t value) {
    Lock lock(GadgetExtensionMutex);
    if (GadgetExtension* object = Find(gadget))
        object->slots.setAttribute(object, attribute, value);
    return 0;
}

int FreeGadgetExtension(int64_t gadget) {
    Lock lock(GadgetExtensionMutex);
    if (IsGadgetExtension(gadget)) {
        GadgetExtension* object = Find(gadget);
        // The container's number is read before Release deletes the header. An inner gadget's
        // number frees the whole object and its container.
        const int container = AsGadget(object->gadget);
        Release(object);
        tk::FreeGadget(container);
    } else if (tk::IsGadget(AsGadget(gadget))) {
        tk::FreeGadget(AsGadget(gadget));
    }
    return 0;
}

// Counts inner gadgets' numbers too and takes no lock of its own.
int IsGadgetExtension(int64_t gadget) { return GadgetExtensions.count(gadget) ? 1 : 0; }

std::string GetGadgetExtensionItemText(int64_t gadget, int64_t index) {
    Lock lock(GadgetExtensionMutex);
    GadgetExtension* object = Find(gadget);
    return object ? object->slots.getItemText(object, index) : std::string();
}

int SetGadgetExtensionItemText(int64_t gadget, int64_t index, const std::string& text) {
    Lock lock(GadgetExtensionMutex);
    if (GadgetExtension* object = Find(gadget)) object->slots.setItemText(object, index, text);
    return 0;
}

int AddGadgetExtensionItem(int64_t gadget, int64_t position, const std::string& text,
                           int64_t value) {
    Lock lock(GadgetExtensionMutex);
    if (GadgetExtension* object = Find(gadget))
        object->slots.addItem(object, position, text, value);
    return 0;
}

int64_t GetGadgetExtensionState(int64_t gadget) {
    Lock lock(GadgetExtensionMutex);
    GadgetExtension* object = Find(gadget);
    return object ? object->slots.getState(object) : 0;
}

void ResetGadgetExtensions() {
    Lock lock(GadgetExtensionMutex);
    for (int64_t number : Snapshot()) {
        if (GadgetExtension* object = Find(number)) Release(object);
    }
    // Drops any entry left whose object was not reached through its container's key.
    GadgetExtensions.clear();
    PendingExtensionEvents.clear();
}

int64_t CreateGadgetExtension(int64_t window, int64_t gadget, int x, int y, int width, int height,
                              uint64_t flags, int32_t type, const GadgetExtensionMethods& methods,
                              const std::function<void*(GadgetExtension& object)>& build) {
    const int windowNumber = AsGadget(window);
    if (!tk::IsWindow(windowNumber)) return 0;
    const int number = gadget == -1 ? static_cast<int>(tk::kNone) : AsGadget(gadget);
    // When the number already names a gadget, its position and size replace the given ones.
    if (number != static_cast<int>(tk::kNone) && tk::IsGadget(number)) {
        x = tk::GadgetX(number);
        y = tk::GadgetY(number);
        width = tk::GadgetWidth(number);
        height = tk::GadgetHeight(number);
    }
    FreeGadgetExtension(gadget);
    // This window list is closed by the second CloseGadgetList below, or by the one on failure.
    tk::UseWindowGadgetList(windowNumber);
    const int container = tk::ContainerGadget(number, windowNumber, x, y, width, height,
                                              static_cast<unsigned>(flags));
    if (container < 0) {
        tk::CloseGadgetList();
        return 0;
    }
    Lock lock(GadgetExtensionMutex);
    auto* object = new GadgetExtension;
    // Registered before build runs, so RegisterExtensionGadget and Find already reach the object
    // during build.
    GadgetExtensions[container] = object;
    object->window = windowNumber;
    object->gadget = container;
    object->type = type;
    object->isNew = 1;
    object->slots = methods;
    // The container's list is open, so the gadgets that build makes go inside the container; the
    // two closes then end this list and the window's.
    tk::OpenGadgetList(container);
    object->data = build(*object);
    tk::CloseGadgetList();
    tk::CloseGadgetList();
    // A given number may be 0, so success is told by the container's handle, never by its number.
    return number == static_cast<int>(tk::kNone) ? container : tk::GadgetID(container);
}

void RegisterExtensionGadget(GadgetExtension& object, int64_t gadget) {
    Lock lock(GadgetExtensionMutex);
    // Overwrites any earlier entry under that number; the children vector is not touched.
    GadgetExtensions[gadget] = &object;
}

void FreeExtensionGadget(int64_t gadget) {
    Lock lock(GadgetExtensionMutex);
    // The entry goes first, so no lookup reaches the object through a gadget that is being freed.
    GadgetExtensions.erase(gadget);
    tk::FreeGadget(AsGadget(gadget));
}
