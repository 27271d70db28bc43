// Storage of the main window's editor style and indicator numbers.
#include "editor/workbench_styles.h"

int64_t SampleDefaultStyle = 0;
int64_t RegexDefaultStyle = 0;
int64_t AnchorTokenStyle = 0, LiteralTokenStyle = 0, CharTypeTokenStyle = 0, ClassTokenStyle = 0,
        NegatedClassTokenStyle = 0, HexTokenStyle = 0, OctalTokenStyle = 0, ErrorTokenStyle = 0,
        GroupTokenStyle = 0, SequenceTokenStyle = 0, QuantifierTokenStyle = 0,
        ControlEscapeTokenStyle = 0, StringTokenStyle = 0;
int64_t LiteralQuantifierStyle = 0, CharTypeQuantifierStyle = 0, ClassQuantifierStyle = 0,
        HexQuantifierStyle = 0, OctalQuantifierStyle = 0, ControlEscapeQuantifierStyle = 0;
int64_t VisualizerDefaultStyle = 0, MatchStyle = 0, MatchAltStyle = 0, GroupIndicator = 0;
int64_t InfoDefaultStyle = 0, InfoValueStyle = 0, InfoErrorStyle = 0;
