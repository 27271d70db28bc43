// State of the workbench that the start-up, the event loop and the actions share.
#pragma once
#include <string>

extern bool QuitRequested;
extern bool RegexCheckPending;
extern bool ResultRefreshPending;
