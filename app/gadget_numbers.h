// Numbers of the main window, its gadgets, its menu items and the popup menus, shared by the
// application and the regex analysis.
#pragma once

namespace gadget {
constexpr int MainWindow = 0;
constexpr int CheatSheetWindow = 1000;

constexpr int RegexEditor = 0;
constexpr int RegexLabel = 1;
constexpr int SampleLabel = 2;
constexpr int SampleEditor = 3;
constexpr int ResultListLabel = 4;
constexpr int VisualizerLabel = 5;
constexpr int InformationLabel = 6;
constexpr int ResultList = 7;
constexpr int DotAll = 8;
constexpr int Extended = 9;
constexpr int MultiLine = 10;
constexpr int AnyNewLine = 11;
constexpr int NoCase = 12;
constexpr int ResultVisualizer = 13;
constexpr int InformationPanel = 14;
constexpr int TokenViewerLabel = 15;
constexpr int TokenTree = 16;
constexpr int Refresh = 17;
constexpr int ShowTokens = 18;
constexpr int GroupId = 19;
constexpr int GroupIdLabel = 20;
constexpr int VisualizerStrip = 21;
constexpr int SampleStrip = 22;
constexpr int NormalizeLfs = 23;

// The cheat-sheet window's scroll area.
constexpr int CheatSheetArea = 1015;

// The upload form and its gadgets, in the order of the form's table.
constexpr int UploadWindow = 1100;
constexpr int UploadRules = 1102;
constexpr int UploadRegexLabel = 1103;
constexpr int UploadDotAll = 1104;
constexpr int UploadExtended = 1105;
constexpr int UploadMultiLine = 1106;
constexpr int UploadAnyNewLine = 1107;
constexpr int UploadNoCase = 1108;
constexpr int UploadExpression = 1109;
constexpr int UploadUpdate = 1110;
constexpr int UploadTitleLabel = 1111;
constexpr int UploadAuthorLabel = 1112;
constexpr int UploadPasswordLabel = 1113;
constexpr int UploadTitle = 1114;
constexpr int UploadAuthor = 1115;
constexpr int UploadPassword = 1116;
constexpr int UploadDescriptionLabel = 1117;
constexpr int UploadDescription = 1118;
constexpr int UploadButton = 1119;
constexpr int UploadCancel = 1120;
}  // namespace gadget

// Menus: the main window's menu bar and the popup menus. The popups reuse the item numbers of
// the main menu, so an entry runs the same action wherever it is chosen.
namespace menu {
constexpr int MainMenu = 0;
constexpr int RegexPopupMenu = 1;
constexpr int ResultListPopupMenu = 2;
constexpr int SamplePopupMenu = 3;

constexpr int NewSession = 0;
constexpr int LoadSession = 1;
constexpr int SaveSession = 2;
constexpr int SaveSessionAs = 3;
constexpr int ImportRegex = 4;
constexpr int ExportRegex = 5;
constexpr int DownloadRegex = 6;
constexpr int UploadRegex = 7;
constexpr int Quit = 8;
constexpr int PasteRegex = 9;
constexpr int PasteRegexChr34 = 10;
constexpr int PasteRegexEscaped = 11;
constexpr int CopyRegex = 12;
constexpr int CopyRegexChr34 = 13;
constexpr int CopyResultList = 14;
constexpr int CopyResultListTrimmed = 15;
constexpr int LoadSampleData = 16;
constexpr int ReplaceSampleData = 17;
constexpr int GenerateStatement = 18;
constexpr int ClearAll = 19;
constexpr int LineWrapping = 20;
constexpr int Help = 21;
constexpr int CheatSheet = 22;
constexpr int About = 23;
// Escape in the cheat-sheet window: no menu item, it only hides that window.
constexpr int HideCheatSheet = 12346;
}  // namespace menu
