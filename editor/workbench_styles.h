// Style and indicator numbers of the sample editor, the result visualizer and the information
// panel, set when the editors are made and read by whatever colours their texts. The regex
// editor's styles are named by the token explanation (regex/token_explain.h).
#pragma once
#include <cstdint>

// Sample editor.
extern int64_t SampleDefaultStyle;
// Result visualizer.
extern int64_t VisualizerDefaultStyle, MatchStyle, MatchAltStyle, GroupIndicator;
// Information panel.
extern int64_t InfoDefaultStyle, InfoValueStyle, InfoErrorStyle;
