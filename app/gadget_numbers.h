// Numbers of the main window, its gadgets and menu items, shared by the application and the
// regex analysis.
#pragma once

namespace gadget {
constexpr int MainWindow = 0;
constexpr int CheatSheetWindow = 1000;

constexpr int RegexEditor = 0;
constexpr int SampleEditor = 3;
constexpr int ResultList = 7;
constexpr int DotAll = 8;
constexpr int Extended = 9;
constexpr int MultiLine = 10;
constexpr int AnyNewLine = 11;
constexpr int NoCase = 12;
constexpr int ResultVisualizer = 13;
constexpr int InformationPanel = 14;
constexpr int TokenTree = 16;
constexpr int Refresh = 17;
constexpr int ShowTokens = 18;
constexpr int GroupId = 19;
constexpr int VisualizerStrip = 21;
constexpr int SampleStrip = 22;
constexpr int NormalizeLfs = 23;
}  // namespace gadget
