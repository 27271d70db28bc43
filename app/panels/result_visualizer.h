// The result visualizer (gadget 13): the sample text again, read-only, with every match (or the
// chosen group) on two alternating yellows and, in the group views, every group underlined; and
// the two overview strips beside the sample editor (22) and the visualizer (21).
#pragma once
#include "editor/styles_map_layout.h"

// Rebuilds the visualizer's text, styles and group marks from the sample editor, the compiled
// expression and the Group-ID, then renders both strips without the group underline. The text is
// copied only when the visualizer does not already hold it (after an edit of the sample, only the
// stretch the edit changed), and the matches come from the result list when it was filled from the
// same text and expression. Returns 0.
int RefreshResultVisualizer();

// Renders the strips of the sample editor and the visualizer again and shows them (info may be
// null: nothing excluded). For a resize or restore of the main window, the line-wrapping switch
// and a loaded session.
void RenderOverviewStrips(const StylesMapInfo* info = nullptr);
// Only the sample editor's strip (a loaded session changes the sample, not the visualizer).
void RenderSampleOverviewStrip(const StylesMapInfo* info = nullptr);
