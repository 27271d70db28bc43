// The shared state of the workbench, with the values it has before start-up sets it.
#include "app/app_state.h"

bool QuitRequested = false;
bool RegexCheckPending = true;
bool ResultRefreshPending = true;

int64_t CurrentEvent = 0;
int64_t CurrentEventGadget = 0;
int64_t CurrentEventType = 0;
int64_t CurrentEventMenu = 0;

std::string LastRegexText;
std::shared_ptr<const std::string> LastSampleText = std::make_shared<const std::string>();
int64_t LastTitleCheck = 0;

ScrollState SampleScrollState;
ScrollState VisualizerScrollState;

int CheatsheetImage = -1;
int CheatsheetImageGadget = -1;
