// Turns the main window's four placeholder gadgets into editors with their styles.
#pragma once

// Makes the sample editor (3), the regex editor (0), the result visualizer (13) and the
// information panel (14) from their placeholders, in this order, with their styles (the regex
// editor's twenty from the token explanation) and the visualizer's indicator, and sets the
// numbers of editor/workbench_styles.h. Wrapping of the sample editor and the visualizer
// follows the preferences and is not set here.
void SetUpMainWindowEditors();
