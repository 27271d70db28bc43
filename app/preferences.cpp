// The preferences record.
#include "app/preferences.h"

PreferencesRecord Preferences;
