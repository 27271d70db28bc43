// Gadget extension objects: composite gadgets built from a container and inner gadgets, driven
// through ten method slots of their kind, found by any of their gadget numbers, drawn and given
// their events by DispatchGadgetExtensionEvents after every event of the loop. The kinds are the
// rich-text canvas (gui/canvas_text.h) and the list canvas.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

struct GadgetExtension;

// The method slots of a kind, one static table per kind. A slot whose operation the kind does
// not support holds one of the do-nothing methods below, never null.
struct GadgetExtensionMethods {
    int64_t (*onEvent)(GadgetExtension* object, std::vector<int64_t>& pendingEvents);
    int64_t (*draw)(GadgetExtension* object);
    int64_t (*free)(GadgetExtension* object);
    int64_t (*reservedByte)(GadgetExtension* object, uint8_t value);
    std::string (*getItemText)(GadgetExtension* object, int64_t index);
    int64_t (*getState)(GadgetExtension* object);
    int64_t (*setAttribute)(GadgetExtension* object, int8_t attribute, int64_t value);
    int64_t (*setItemText)(GadgetExtension* object, int64_t index, const std::string& text);
    int64_t (*reservedValue)(GadgetExtension* object, int64_t value);
    int64_t (*addItem)(GadgetExtension* object, int64_t position, const std::string& text,
                       int64_t value);
};

namespace extension_methods {
int64_t NoEvent(GadgetExtension*, std::vector<int64_t>&);
int64_t NoByte(GadgetExtension*, uint8_t);
std::string NoItemText(GadgetExtension*, int64_t);
int64_t NoState(GadgetExtension*);
int64_t NoSetItemText(GadgetExtension*, int64_t, const std::string&);
int64_t NoValue(GadgetExtension*, int64_t);
int64_t NoAddItem(GadgetExtension*, int64_t, const std::string&, int64_t);
}  // namespace extension_methods

// The object header.
struct GadgetExtension {
    int64_t window = 0;
    int64_t gadget = 0;  // the container, the object's own number
    int32_t type = 0;    // 2 rich-text canvas, 5 list canvas
    uint8_t isNew = 0;
    uint8_t needsRedraw = 0;
    uint8_t changed = 0;
    void* data = nullptr;           // the kind's record, freed by its free method
    std::vector<int64_t> children;  // inner gadgets the kind records
    GadgetExtensionMethods slots{};
};

// Every object under its container's number and under the number of each inner gadget. Never
// destroyed: the objects of a window closed last go at the dispatcher's next call, which the end
// of the process does not wait for.
extern std::map<int64_t, GadgetExtension*>& GadgetExtensions;
extern std::recursive_mutex GadgetExtensionMutex;
// Gadget event types queued by onEvent methods; the dispatcher posts and empties it.
extern std::vector<int64_t> PendingExtensionEvents;
constexpr int ExtensionRedrawTimer = 4;

// Draws new and marked objects, arms the redraw timer on a size or restore event, redraws on its
// expiry, gives gadget events to their object and posts what its onEvent queued. The event's
// window, timer and gadget are those of the toolkit's current event. Returns 0.
int DispatchGadgetExtensionEvents(int64_t event);
// The same for a given event record (tests pass their own).
int DispatchGadgetExtensionEventRecord(const tk::EventRecord& event);
int RedrawGadgetExtension(GadgetExtension* object);
int SetGadgetExtensionAttribute(int64_t gadget, int8_t attribute, int64_t value);
// Frees the object the number belongs to (by its container or any inner gadget), or else the
// plain gadget of that number.
int FreeGadgetExtension(int64_t gadget);
int IsGadgetExtension(int64_t gadget);
// The item slots, for callers that know the kind; a number that holds no object gives 0 or the
// empty text.
std::string GetGadgetExtensionItemText(int64_t gadget, int64_t index);
int SetGadgetExtensionItemText(int64_t gadget, int64_t index, const std::string& text);
int AddGadgetExtensionItem(int64_t gadget, int64_t position, const std::string& text,
                           int64_t value = 0);
int64_t GetGadgetExtensionState(int64_t gadget);
// Frees every object (start-up: a fresh registry).
void ResetGadgetExtensions();

// The constructor convention of every kind. `build` runs with the lock held and the
// container's gadget list open: it makes the inner gadgets (entering each with
// RegisterExtensionGadget), returns the kind's data record and stores the defaults. Returns the
// container's new number for gadget -1, else the container's native handle (never 0, also for
// the number 0); 0 (nothing registered) when the window does not exist.
int64_t CreateGadgetExtension(int64_t window, int64_t gadget, int x, int y, int width, int height,
                              uint64_t flags, int32_t type, const GadgetExtensionMethods& methods,
                              const std::function<void*(GadgetExtension& object)>& build);
void RegisterExtensionGadget(GadgetExtension& object, int64_t gadget);
// For free methods: forgets the inner gadget's entry and frees the gadget.
void FreeExtensionGadget(int64_t gadget);
