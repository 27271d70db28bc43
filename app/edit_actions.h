// The actions of the Edit menu (and the popup entries that share its item numbers) and the
// About box: the expression to and from the clipboard, the result-list copy, sample data from
// a file, the replacement into the clipboard, the CreateRegularExpression statement and
// "Clear all". Each runs on the GUI thread within one loop pass.
#pragma once

#include <string>

struct FileText;

// The expression from the clipboard: as is, with its Chr(34) forms decoded, or with its
// metacharacters escaped. Each restarts both debounce timers.
void PasteRegexFromClipboard();
void PasteRegexFromClipboardChr34();
void PasteRegexFromClipboardEscaped();
// The expression to the clipboard as typed, or as a string expression with Chr(34).
void CopyRegexToClipboard();
void CopyRegexToClipboardChr34();
// The result list's rows (their original cell texts) to the clipboard, TAB between cells and
// CR LF after each row; trimmed drops each cell's trailing characters of code 32 or less.
void CopyResultListToClipboard(bool trimmed);
// Asks for a file and puts its text into the sample editor. A file that cannot be read leaves
// the editor as it was and says so in a message box.
int LoadSampleDataFromFile();
// The text of a sample file as read with no default format: text without a byte-order mark or
// UTF-8 declaration whose bytes are valid UTF-8 is taken as UTF-8, any other stays 8-bit text.
std::string SampleTextOfFile(const FileText& file);
// The same text from the file's bytes as read; cutAtZero tells whether it ended at a zero
// character before the bytes did.
std::string SampleTextOfFileBytes(std::string bytes, bool& cutAtZero);
// Asks for a replacement and puts the sample text with every match replaced on the clipboard;
// nothing happens while the expression does not compile. The sample editor is not changed.
int ReplaceSampleDataToClipboard();
// The CreateRegularExpression statement of the expression and the ticked options to the
// clipboard.
void GenerateCreateRegularExpressionStatement();
// Empties both editors and unticks the five option boxes.
void ClearAll();
// The About box.
void ShowAbout();
