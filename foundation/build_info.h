// The build number of this program, stored with the preferences and compared at start-up.
#pragma once

constexpr int kBuildNumber = 60;
