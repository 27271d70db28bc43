// Input as a person sends it: the X server's input tool, run with its arguments.
#pragma once
#include <glib.h>

#include <string>
#include <vector>

namespace xinput {

// Runs xdotool with the arguments; false when it cannot be run or fails.
inline bool Xdotool(const std::vector<std::string>& args) {
    std::vector<gchar*> argv{const_cast<gchar*>("xdotool")};
    for (const std::string& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    gint status = 0;
    return g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                        nullptr, nullptr, &status, nullptr) &&
           g_spawn_check_wait_status(status, nullptr);
}

}  // namespace xinput
