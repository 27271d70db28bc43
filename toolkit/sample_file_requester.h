// The requester that asks which file the sample data comes from.
#pragma once
#include <string>

namespace tk {

// Asks for one existing file (no default file, no pattern); returns its path, or the empty
// text when cancelled. The answer comes from the test queue when it holds one.
std::string SampleDataFileRequester(const std::string& title);

}  // namespace tk
