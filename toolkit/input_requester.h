// A modal requester that asks for one line of text.
#pragma once
#include <string>

namespace tk {

// Shows the text above an entry that holds defaultText; returns what the entry holds on OK, the
// empty text on Cancel or the close box. The answer comes from the test queue when it holds one.
std::string InputRequester(const std::string& title, const std::string& text,
                           const std::string& defaultText);

}  // namespace tk
