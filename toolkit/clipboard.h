// The desktop clipboard (the CLIPBOARD selection): text, and pictures put on it.
#pragma once
#include <string>

namespace tk {

// Puts the text on the clipboard; this program owns it until another one takes it.
void SetClipboardText(const std::string& text);
// The clipboard's text, the empty text when it holds none. Runs the GTK loop until the owner
// answers, so program events may be queued meanwhile.
std::string GetClipboardText();
// Puts a copy of the numbered image on the clipboard; false when the image does not exist.
bool SetClipboardImage(int image);

}  // namespace tk
