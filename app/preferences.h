// The user's preferences: three integers kept in "<home>.tekavo.pref".
#pragma once
#include <cstdint>

struct PreferencesRecord {
    int64_t previously_used_build = 0;
    int64_t line_wrap = 0;
    int64_t show_tokens = 0;
};

extern PreferencesRecord Preferences;
