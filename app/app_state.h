// State of the workbench that the start-up, the event loop and the actions share.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

// End the loop after the current pass.
extern bool QuitRequested;
// Check and tokenize the expression in this pass's pipeline.
extern bool RegexCheckPending;
// Recompute the results in this pass's pipeline.
extern bool ResultRefreshPending;

// The event of this pass; gadget number and type of a gadget event and the item number of a
// menu event, 0 for every other event.
extern int64_t CurrentEvent;
extern int64_t CurrentEventGadget;
extern int64_t CurrentEventType;
extern int64_t CurrentEventMenu;

// The editor texts as the pipeline saw them last. The sample's is shared (never null): the
// result list keeps the text it was filled from without a copy of its own, and a new text is a
// new string, so what the list holds stays as it was.
extern std::string LastRegexText;
extern std::shared_ptr<const std::string> LastSampleText;
// Elapsed-clock time of the last modified-state comparison of the title.
extern int64_t LastTitleCheck;

// First visible line and horizontal offset of an editor at the previous scroll synchronisation.
struct ScrollState {
    int64_t firstLine = 0;
    int64_t xOffset = 0;
    bool operator==(const ScrollState&) const = default;
};
extern ScrollState SampleScrollState;
extern ScrollState VisualizerScrollState;

// The cheat-sheet picture, decoded at start-up, and the image gadget that shows it.
extern int CheatsheetImage;
extern int CheatsheetImageGadget;
