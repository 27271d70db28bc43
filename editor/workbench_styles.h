// Style and indicator numbers of the main window's four editors, set when the editors are made
// and read by whatever colours their texts.
#pragma once
#include <cstdint>

// Sample editor.
extern int64_t SampleDefaultStyle;
// Regex editor: the default style, one style per token kind, one per quantified token kind.
extern int64_t RegexDefaultStyle;
extern int64_t AnchorTokenStyle, LiteralTokenStyle, CharTypeTokenStyle, ClassTokenStyle,
    NegatedClassTokenStyle, HexTokenStyle, OctalTokenStyle, ErrorTokenStyle, GroupTokenStyle,
    SequenceTokenStyle, QuantifierTokenStyle, ControlEscapeTokenStyle, StringTokenStyle;
extern int64_t LiteralQuantifierStyle, CharTypeQuantifierStyle, ClassQuantifierStyle,
    HexQuantifierStyle, OctalQuantifierStyle, ControlEscapeQuantifierStyle;
// Result visualizer.
extern int64_t VisualizerDefaultStyle, MatchStyle, MatchAltStyle, GroupIndicator;
// Information panel.
extern int64_t InfoDefaultStyle, InfoValueStyle, InfoErrorStyle;
