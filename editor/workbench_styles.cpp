// Storage of the main window's editor style and indicator numbers.
#include "editor/workbench_styles.h"

int64_t SampleDefaultStyle = 0;
int64_t VisualizerDefaultStyle = 0, MatchStyle = 0, MatchAltStyle = 0, GroupIndicator = 0;
int64_t InfoDefaultStyle = 0, InfoValueStyle = 0, InfoErrorStyle = 0;
