// Registration of auto-size gadgets, the capture of their baseline and drift, and the throttled
// layout pass that places them by their shares of the parent's change.
#include "gui/autosize.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "foundation/callstack.h"
#include "gui/toolkit_geometry_source.h"
#include "gui/wait_requester.h"
#include "toolkit/toolkit.h"

// Owns every entry. Each entry sits behind a unique_ptr, so the raw pointers in AutosizeByGadget
// and the reference that asgAdd holds stay valid while the vector is re-sorted or has elements
// erased.
std::vector<std::unique_ptr<AutosizeEntry>> AutosizeEntries;
// Maps a gadget number to its latest entry. asgAdd overwrites the mapping when a gadget is
// registered again, so an earlier entry for the same gadget stays in AutosizeEntries but can no
// longer be found by lookup.
std::map<int64_t, AutosizeEntry*> AutosizeByGadget;
// Filled by asgLoadLayout with the records for the current desktop size only. ApplySavedRecord
// erases each record on first lookup, so a record is used at most once per load.
std::map<int64_t, layoutfile::Record> SavedLayoutRecords;
// Windows already placed from a saved record since the last load. Only the presence of a key is
// checked; the stored value is never read.
std::map<int64_t, uint8_t> RestoredLayoutWindows;
// The end time and length of the last pass, in the milliseconds of tk::ElapsedMilliseconds.
// StartsPass throttles by them.
int64_t AutosizeLastEnd = 0;
int64_t AutosizeLastDuration = 0;

namespace {

// The default source. g_source overrides it while it is not null.
ToolkitGeometrySource g_toolkitSource;
GeometrySource* g_source = nullptr;

// A pass lasting at least kSlowPassMs counts as slow. After a slow pass, layout events stop
// starting passes until more than kSlowPassPauseMs has passed since its end.
constexpr int64_t kSlowPassMs = 1000;
constexpr int64_t kSlowPassPauseMs = 5000;

// Rounds to the nearest integer; values from a layout file may be anything, so they are held
// inside the range of int (and NaN becomes 0) before the conversion.
int Round(float value) {
    if (std::isnan(value)) return 0;
    constexpr float kLimit = 1e9f;
    return static_cast<int>(std::lround(std::clamp(value, -kLimit, kLimit)));
}

// Pads to at least three digits: 7 gives "007", 42 gives "042", and 1234 stays "1234". That last
// case is why SortKeyLess compares numbers rather than text.
std::string ThreeDigits(int64_t sequence) {
    std::string digits = std::to_string(sequence);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

AutosizeGeometry ParentGeometry(GeometrySource& src, const AutosizeEntry& e) {
    return e.kind == 1 ? src.WindowGeometry(e.parent) : src.GadgetGeometry(e.parent);
}

bool ParentExists(GeometrySource& src, const AutosizeEntry& e) {
    return e.kind == 1 ? src.WindowExists(e.parent) : src.GadgetExists(e.parent);
}

// An entry is stale once either its gadget or its parent no longer exists; asgUpdate drops such
// entries.
bool IsGone(GeometrySource& src, const AutosizeEntry& e) {
    return !src.GadgetExists(e.gadget) || !ParentExists(src, e);
}

// Subtracts the drift so the toolkit's offset lands the gadget on gadgetNow. For example,
// gadgetNow.x 100 with driftX 2 asks for 98 and the gadget ends up at 100.
void PlaceAtNow(GeometrySource& src, const AutosizeEntry& e) {
    src.PlaceGadget(e.gadget, Round(e.gadgetNow.x - e.driftX), Round(e.gadgetNow.y - e.driftY),
                    Round(e.gadgetNow.width), Round(e.gadgetNow.height));
}

// Puts the parent window where the saved record says, once per load.
void RestoreWindow(GeometrySource& src, const AutosizeEntry& e) {
    if (RestoredLayoutWindows.count(e.parent)) return;
    const AutosizeGeometry& saved = e.parentNow;
    // A window whose state differs from the saved one is first set to state 0, so PlaceWindow sets
    // its normal geometry. The saved state, such as maximized, is applied only after the window is
    // placed.
    if (src.WindowGeometry(e.parent).state != saved.state) src.SetWindowState(e.parent, 0);
    src.PlaceWindow(e.parent, Round(saved.x), Round(saved.y), Round(saved.width),
                    Round(saved.height));
    if (src.WindowGeometry(e.parent).state != saved.state) {
        src.SetWindowState(e.parent, saved.state);
    }
    // Later entries of the same window skip the placement, which would otherwise repeat once per
    // gadget.
    RestoredLayoutWindows[e.parent] = 1;
}

// Applies the saved record of the entry's gadget, when there is one that belongs to the same
// parent: a record of another container (a stale or edited file) must not move the gadget.
void ApplySavedRecord(GeometrySource& src, AutosizeEntry& e) {
    auto it = SavedLayoutRecords.find(e.gadget);
    if (it == SavedLayoutRecords.end()) return;
    AutosizeEntry saved;
    layoutfile::DecodeRecord(it->second, saved);
    // The record is erased before it is checked, so a record that does not match is dropped, not
    // retried.
    SavedLayoutRecords.erase(it);
    if (saved.parent != e.parent || saved.kind != e.kind || saved.gadget != e.gadget) return;
    // Only the six geometries are taken from the record; the shares, sequence, sort key and drift
    // stay those of the live entry.
    e.gadgetBase = saved.gadgetBase;
    e.gadgetLast = saved.gadgetLast;
    e.gadgetNow = saved.gadgetNow;
    e.parentBase = saved.parentBase;
    e.parentLast = saved.parentLast;
    e.parentNow = saved.parentNow;
    if (e.kind == 1) RestoreWindow(src, e);
    PlaceAtNow(src, e);
}

// The map entry is erased only while it points at this entry, since a later registration of the
// same gadget may own it. Erasing the unique_ptr frees the entry, so e is dangling after the last
// line.
void RemoveEntry(size_t index) {
    AutosizeEntry* e = AutosizeEntries[index].get();
    auto it = AutosizeByGadget.find(e->gadget);
    if (it != AutosizeByGadget.end() && it->second == e) AutosizeByGadget.erase(it);
    AutosizeEntries.erase(AutosizeEntries.begin() + static_cast<std::ptrdiff_t>(index));
}

bool StartsPass(int64_t event, int64_t startMs) {
    // After a slow pass, a pause of more than 5000 ms since its end starts a pass for any event.
    // For example, a pass of 1200 ms ending at 10000 refuses a resize at 12000 but accepts any
    // event at 15001.
    if (AutosizeLastDuration >= kSlowPassMs && startMs - AutosizeLastEnd > kSlowPassPauseMs) {
        return true;
    }
    if (event == tk::kNone) return true;
    switch (event) {
        case tk::EventRepaint:
        case tk::EventSizeWindow:
        case tk::EventActivateWindow:
        case tk::EventMinimizeWindow:
        case tk::EventMaximizeWindow:
        case tk::EventRestoreWindow:
            // Layout events start a pass only while the last pass was fast; every other event
            // never starts one.
            return AutosizeLastDuration < kSlowPassMs;
        default:
            return false;
    }
}

}  // namespace

void SetAutosizeGeometrySource(GeometrySource* source) { g_source = source; }

GeometrySource& AutosizeGeometrySource() { return g_source ? *g_source : g_toolkitSource; }

// Leaves g_source as it is; only the registry, the records and the timing are reset.
void InitAutosize() {
    AutosizeEntries.clear();
    AutosizeByGadget.clear();
    SavedLayoutRecords.clear();
    RestoredLayoutWindows.clear();
    AutosizeLastEnd = 0;
    AutosizeLastDuration = 0;
}

// Compares the dot-separated levels as numbers, so "999.001" orders before "1000". A key that runs
// out first is less while the other still has levels, so "001" comes before "001.002", and equal
// keys give false.
bool SortKeyLess(const std::string& a, const std::string& b) {
    std::string_view x = a, y = b;
    for (;;) {
        if (x.empty() || y.empty()) return x.empty() && !y.empty();
        size_t xe = std::min(x.find('.'), x.size());
        size_t ye = std::min(y.find('.'), y.size());
        uint64_t xn = 0, yn = 0;
        // A level that is empty or not numeric leaves its number at 0.
        std::from_chars(x.data(), x.data() + xe, xn);
        std::from_chars(y.data(), y.data() + ye, yn);
        if (xn != yn) return xn < yn;
        // The min covers the last level, which has no dot after it.
        x.remove_prefix(std::min(xe + 1, x.size()));
        y.remove_prefix(std::min(ye + 1, y.size()));
    }
}

// Moves use the parent's change of position when byPosition is set, otherwise its change of size.
// The x change drives x and width, the y change drives y and height. For example, a parent width
// growing from 400 to 500 with shareWidth 0.5 turns a base width of 100 into 150.
void ApplyShares(AutosizeEntry& e) {
    float dx, dy;
    if (e.byPosition) {
        dx = e.parentNow.x - e.parentBase.x;
        dy = e.parentNow.y - e.parentBase.y;
    } else {
        dx = e.parentNow.width - e.parentBase.width;
        dy = e.parentNow.height - e.parentBase.height;
    }
    // A share of 0 leaves that field as asgUpdate last read it from the toolkit.
    if (e.shareX != 0) e.gadgetNow.x = e.gadgetBase.x + dx * e.shareX;
    if (e.shareWidth != 0) e.gadgetNow.width = e.gadgetBase.width + dx * e.shareWidth;
    if (e.shareY != 0) e.gadgetNow.y = e.gadgetBase.y + dy * e.shareY;
    if (e.shareHeight != 0) e.gadgetNow.height = e.gadgetBase.height + dy * e.shareHeight;
}

int asgAddWG(int64_t window, int64_t gadget, float fx, float fy, float fw, float fh,
             uint8_t byPosition) {
    CallstackScope s("asgAddWG");
    return asgAdd(1, window, gadget, fx, fy, fw, fh, byPosition);
}

int asgAdd(uint8_t kind, int64_t parent, int64_t gadget, float fx, float fy, float fw, float fh,
           uint8_t byPosition) {
    CallstackScope s("asgAdd");
    AutosizeEntries.push_back(std::make_unique<AutosizeEntry>());
    AutosizeEntry& e = *AutosizeEntries.back();
    AutosizeByGadget[gadget] = &e;
    // The vector's size after the push, so the first registration gets 1.
    e.sequence = static_cast<int64_t>(AutosizeEntries.size());
    e.parent = parent;
    e.kind = kind;
    e.gadget = gadget;

    // The key names the chain of parent gadgets, outermost first; the walk is bounded so that a
    // gadget registered as its own ancestor cannot hold it.
    const AutosizeEntry* at = &e;
    // For example, a gadget (sequence 3) inside a registered gadget (sequence 1) that sits in a
    // window gets the key "001.003". An entry whose parent is a window ends the chain.
    for (size_t level = 0; at && level <= AutosizeEntries.size(); ++level) {
        std::string piece = ThreeDigits(at->sequence);
        e.sortKey = e.sortKey.empty() ? piece : piece + "." + e.sortKey;
        if (at->kind != 0) break;
        auto it = AutosizeByGadget.find(at->parent);
        // The chain also ends at a parent that is not registered, or at an entry that would lead
        // back to itself.
        at = it == AutosizeByGadget.end() || it->second == at ? nullptr : it->second;
    }

    e.shareX = fx;
    e.shareY = fy;
    e.shareWidth = fw;
    e.shareHeight = fh;
    e.byPosition = byPosition;
    asgInitGadget(e);
    // The stable sort keeps registration order among equal keys, and it puts each parent gadget's
    // entry before its children's.
    std::stable_sort(
        AutosizeEntries.begin(), AutosizeEntries.end(),
        [](const auto& a, const auto& b) { return SortKeyLess(a->sortKey, b->sortKey); });
    return 0;
}

int asgInitGadget(AutosizeEntry& e) {
    CallstackScope s("asgInitGadget");
    GeometrySource& src = AutosizeGeometrySource();
    AutosizeGeometry gadget = src.GadgetGeometry(e.gadget);
    if (gadget.x == -1 || gadget.y == -1) return 0;  // not placed yet: a later pass retries
    // All three copies start equal, so the first pass sees no change and moves nothing unless it
    // is forced.
    e.parentBase = e.parentLast = e.parentNow = ParentGeometry(src, e);
    e.gadgetBase = e.gadgetLast = e.gadgetNow = gadget;

    // Where the toolkit really puts the gadget when asked for its own place is its drift.
    src.MoveGadget(e.gadget, Round(e.gadgetBase.x), Round(e.gadgetBase.y));
    // The move must take effect before the gadget is measured, otherwise the read-back could still
    // show the old place.
    src.DrainEvents();
    AutosizeGeometry measured = src.GadgetGeometry(e.gadget);
    // Without a difference, the drift keeps its previous value, which starts at 0.
    if (measured.x != e.gadgetBase.x || measured.y != e.gadgetBase.y) {
        e.driftX = measured.x - e.gadgetBase.x;
        e.driftY = measured.y - e.gadgetBase.y;
    }
    // Moves the gadget back, compensated by the drift, so it stays where it was before the
    // measurement.
    src.MoveGadget(e.gadget, Round(e.gadgetBase.x - e.driftX), Round(e.gadgetBase.y - e.driftY));
    e.ready = 1;
    // Runs last, so a saved record overrides the baseline just taken.
    ApplySavedRecord(src, e);
    return 0;
}

int asgUpdate(int64_t event, uint8_t force) {
    CallstackScope s("asgUpdate");
    int64_t startMs = tk::ElapsedMilliseconds();
    if (!StartsPass(event, startMs)) return 0;
    GeometrySource& src = AutosizeGeometrySource();

    StartWaitRequester("Managing dynamic resizing ...", 500, tk::kNone, 0);
    // Two progress steps per entry, one for clean-up and one for layout; each restart of the walk
    // adds more steps than this total.
    int64_t total = 2 * static_cast<int64_t>(AutosizeEntries.size());
    int64_t n = 0;
    auto report = [&] {
        UpdateWaitRequester(WaitUpdateOncePerSecond, "", ++n, total, kWaitNoLogLine);
    };

    for (bool again = true; again;) {
        again = false;
        // Clean-up: entries of freed gadgets or parents go, and the walk starts over.
        for (size_t i = 0; i < AutosizeEntries.size();) {
            report();
            if (IsGone(src, *AutosizeEntries[i])) {
                RemoveEntry(i);
                // Erasing shifts the remaining entries, so the walk starts again from the
                // beginning.
                i = 0;
            } else {
                ++i;
            }
        }
        // Layout, parents before their children.
        for (size_t i = 0; i < AutosizeEntries.size(); ++i) {
            report();
            AutosizeEntry& e = *AutosizeEntries[i];
            if (IsGone(src, e)) {
                // An entry that disappeared after clean-up ends this layout walk, and the outer
                // loop runs clean-up again.
                again = true;
                break;
            }
            e.parentNow = ParentGeometry(src, e);
            e.gadgetNow = src.GadgetGeometry(e.gadget);
            // Entries that could not be measured at registration retry on every pass until their
            // gadget has a place.
            if (!e.ready) asgInitGadget(e);
            if (!e.ready || e.gadgetNow.x == -1 || e.gadgetNow.y == -1) continue;
            // The change is measured against the parent geometry at the entry's last placement,
            // not against its baseline.
            bool changed =
                e.byPosition ? (e.parentNow.x != e.parentLast.x || e.parentNow.y != e.parentLast.y)
                             : (e.parentNow.width != e.parentLast.width ||
                                e.parentNow.height != e.parentLast.height);
            if (!changed && !force) continue;
            ApplyShares(e);
            PlaceAtNow(src, e);
            // The last geometries advance only when the gadget is placed, so a skipped entry still
            // sees the whole change later.
            e.parentLast = e.parentNow;
            e.gadgetLast = e.gadgetNow;
        }
    }

    StopWaitRequester();
    AutosizeLastEnd = tk::ElapsedMilliseconds();
    // StartsPass throttles by these values on the next call.
    AutosizeLastDuration = AutosizeLastEnd - startMs;
    return 0;
}
