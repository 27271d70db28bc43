// The cheat-sheet window (window 1000): a scrolled one-page summary of the expression syntax,
// shown on top with F1 and hidden with Escape or its close box.
#pragma once

// Builds window 1000, hidden, with its scroll area when the window can be opened. Returns 0.
int OpenCheatsheetWindow();
// Puts the embedded picture into the scroll area and gives the window its Escape shortcut.
void SetUpCheatsheet();
// Shows the window on top of the others and activates it; again when it is shown already.
void ShowCheatsheet();
// Hides the window and activates the main window; the window stays for the next F1.
void HideCheatsheet();
