// Auto-size gadgets: gadgets registered with shares follow their parent window or gadget when it
// changes size or position, and their geometry is kept between runs in the layout file.
// The geometry is read and placed through a GeometrySource (the toolkit unless a test sets one).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/autosize_types.h"
#include "gui/layout_file.h"

// Sorted by sort key, so that a parent gadget comes before its children.
extern std::vector<std::unique_ptr<AutosizeEntry>> AutosizeEntries;
extern std::map<int64_t, AutosizeEntry*> AutosizeByGadget;
extern std::map<int64_t, layoutfile::Record> SavedLayoutRecords;
extern std::map<int64_t, uint8_t> RestoredLayoutWindows;
extern int64_t AutosizeLastEnd;
extern int64_t AutosizeLastDuration;

// Empties the registry and the loaded records (start-up; tests start clean with it).
void InitAutosize();

int asgAddWG(int64_t window, int64_t gadget, float fx, float fy, float fw, float fh,
             uint8_t byPosition);
int asgAdd(uint8_t kind, int64_t parent, int64_t gadget, float fx, float fy, float fw, float fh,
           uint8_t byPosition);
int asgInitGadget(AutosizeEntry& entry);
// One throttled pass; the event tk::kNone forces a pass.
int asgUpdate(int64_t event, uint8_t force);

// Returns the text stored for the current desktop size.
std::string asgLoadLayout(const std::string& path);
// Returns false when the file could not be written (the old file then stays as it was).
bool asgSaveLayout(const std::string& path, const std::string& text);

// Where the layout reads and places geometry; nullptr returns to the toolkit.
void SetAutosizeGeometrySource(GeometrySource* source);
GeometrySource& AutosizeGeometrySource();

// The share arithmetic of one entry: gadget now from its baseline and the parent's change.
void ApplyShares(AutosizeEntry& entry);
// Orders two sort keys level by level by number, which is the text order while every level
// has three digits and stays right beyond 999 registrations.
bool SortKeyLess(const std::string& a, const std::string& b);
