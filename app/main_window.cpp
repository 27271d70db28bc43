// Builds the main window from its tables: gadgets, menu, status bar, popup menus, shortcuts.
#include "app/main_window.h"

#include <string>
#include <utility>
#include <vector>

#include "app/cheat_sheet.h"
#include "app/editor_setup.h"
#include "app/gadget_numbers.h"
#include "app/layout_setup.h"
#include "app/session.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/menus.h"
#include "toolkit/toolkit.h"

namespace {

// Colour given to tk::SetWindowColor for window 0's background in OpenMainWindow.
constexpr int kWindowBackground = 0xF0F0F0;
// The fixed-width font of the expression, the sample data, the result list and the token tree.
const char kMonospaceFamily[] = "Courier New";
// Point size paired with kMonospaceFamily for every gadget flagged monospace and, separately, for
// the token tree in SetUpMainWindow.
constexpr int kMonospacePoints = 8;

// Each value selects exactly one tk gadget constructor in CreateGadget's switch.
enum class Kind { String, Text, List, CheckBox, Tree, Spin, Image };

// One row of kGadgets: the geometry is the creation position and size on window 0, and text is the
// initial content or caption, which CreateGadget ignores for the Tree, Spin and Image kinds.
struct GadgetSpec {
    int number;
    Kind kind;
    int x, y, width, height;
    const char* text;
    bool monospace;
};

// In creation order; the four editors take the places of gadgets 0, 3, 13 and 14.
const GadgetSpec kGadgets[] = {
    {gadget::RegexEditor, Kind::String, 10, 30, 670, 55, "", true},
    {gadget::RegexLabel, Kind::Text, 10, 10, 670, 20, "Type in your REGEX here ...", false},
    {gadget::SampleLabel, Kind::Text, 10, 315, 210, 20, "Put your sample-data here ...", false},
    {gadget::SampleEditor, Kind::Text, 10, 335, 365, 210, "Sampledata ..", true},
    {gadget::ResultListLabel, Kind::Text, 405, 235, 120, 20, "Resultlist ...", false},
    {gadget::VisualizerLabel, Kind::Text, 405, 315, 385, 20, "Resultvisualizer ...", false},
    {gadget::InformationLabel, Kind::Text, 405, 100, 385, 20, "Information ...", false},
    {gadget::ResultList, Kind::List, 405, 255, 385, 45, "", true},
    {gadget::DotAll, Kind::CheckBox, 695, 10, 100, 15, "DotAll", false},
    {gadget::Extended, Kind::CheckBox, 695, 25, 100, 15, "Extended", false},
    {gadget::MultiLine, Kind::CheckBox, 695, 40, 100, 15, "MultiLine", false},
    {gadget::AnyNewLine, Kind::CheckBox, 695, 55, 100, 15, "AnyNewLine", false},
    {gadget::NoCase, Kind::CheckBox, 695, 70, 100, 15, "NoCase", false},
    {gadget::ResultVisualizer, Kind::Text, 405, 335, 365, 210, "", false},
    {gadget::InformationPanel, Kind::Text, 405, 120, 385, 100, "", false},
    {gadget::TokenViewerLabel, Kind::Text, 10, 100, 165, 20, "Tokenviewer ...", false},
    {gadget::TokenTree, Kind::Tree, 10, 120, 385, 180, "", false},
    {gadget::Refresh, Kind::CheckBox, 525, 235, 100, 15, "Refresh", false},
    {gadget::ShowTokens, Kind::CheckBox, 265, 100, 130, 15, "Show tokens", false},
    {gadget::GroupId, Kind::Spin, 745, 225, 45, 20, "", false},
    {gadget::GroupIdLabel, Kind::Text, 625, 235, 115, 20, "Group-ID ...", false},
    {gadget::VisualizerStrip, Kind::Image, 770, 335, 20, 210, "", false},
    {gadget::SampleStrip, Kind::Image, 375, 335, 20, 210, "", false},
    {gadget::NormalizeLfs, Kind::CheckBox, 227, 315, 167, 15, "Normalize LFs", false},
};

// A row with a title opens a drop-down; an item of -1 is a separator line.
struct MenuRow {
    const char* title;
    // A negative item makes CreateMainMenu draw a separator, and text is then unused.
    int item;
    const char* text;
};

// Rows are added in table order, so a row with a title opens its drop-down and the rows after it,
// up to the next title, fill it.
const MenuRow kMainMenu[] = {
    {"File", menu::NewSession, "New Tekavo session"},
    {nullptr, menu::LoadSession, "Load Tekavo session ..."},
    {nullptr, menu::SaveSession, "Save Tekavo session"},
    {nullptr, menu::SaveSessionAs, "Save Tekavo session as ..."},
    {nullptr, -1, nullptr},
    {nullptr, menu::ImportRegex, "Import REGEX ..."},
    {nullptr, menu::ExportRegex, "Export REGEX ..."},
    {nullptr, -1, nullptr},
    {nullptr, menu::DownloadRegex, "Download REGEX ..."},
    {nullptr, menu::UploadRegex, "Upload REGEX ..."},
    {nullptr, -1, nullptr},
    {nullptr, menu::Quit, "Quit"},
    {"Edit", menu::PasteRegex, "Paste REGEX from clipboard"},
    {nullptr, menu::PasteRegexChr34, "Paste REGEX from clipboard - Chr(34)"},
    {nullptr, menu::PasteRegexEscaped, "Paste REGEX from clipboard - Escape with '\\'"},
    {nullptr, -1, nullptr},
    {nullptr, menu::CopyRegex, "Copy REGEX to clipboard"},
    {nullptr, menu::CopyRegexChr34, "Copy REGEX to clipboard + Chr(34)"},
    {nullptr, menu::CopyResultList, "Copy resultlist to clipboard"},
    {nullptr, menu::CopyResultListTrimmed, "Copy resultlist to clipboard (trimmed)"},
    {nullptr, -1, nullptr},
    {nullptr, menu::LoadSampleData, "Load sample-data from file"},
    {nullptr, menu::ReplaceSampleData,
     "Replace sample-data based on REGEX and copy result to clipboard"},
    {nullptr, -1, nullptr},
    {nullptr, menu::GenerateStatement, "Generate CreateRegularExpression statement ..."},
    {nullptr, -1, nullptr},
    {nullptr, menu::ClearAll, "Clear all"},
    {"View", menu::LineWrapping, "Linewrapping"},
    {"Help", menu::Help, "Help ..."},
    {nullptr, menu::CheatSheet, "Cheatsheet ..."},
    {nullptr, -1, nullptr},
    {nullptr, menu::About, "About ..."},
};

// popup names one of the three popup menus; item reuses a main-menu number, so the text may differ
// from the main menu's while the action is the same.
struct PopupRow {
    int popup;
    int item;
    const char* text;
};

// Rows are appended in order, so each popup lists its entries in the order they appear here.
const PopupRow kPopupMenus[] = {
    {menu::RegexPopupMenu, menu::CopyRegex, "Copy REGEX to clipboard"},
    {menu::RegexPopupMenu, menu::CopyRegexChr34,
     "Copy REGEX to clipboard encoding \"s with Chr(34)"},
    {menu::RegexPopupMenu, menu::PasteRegex, "Paste REGEX from clipboard"},
    {menu::RegexPopupMenu, menu::PasteRegexChr34,
     "Paste REGEX from clipboard decoding Chr(34)s to \"s"},
    {menu::RegexPopupMenu, menu::GenerateStatement,
     "Generate CreateRegularExpression statement and copy to clipboard"},
    {menu::ResultListPopupMenu, menu::CopyResultList, "Copy resultlist to clipboard"},
    {menu::ResultListPopupMenu, menu::CopyResultListTrimmed,
     "Copy resultlist to clipboard (trimmed)"},
    {menu::SamplePopupMenu, menu::LoadSampleData, "Load sample-data from file"},
    {menu::SamplePopupMenu, menu::ReplaceSampleData,
     "Replace sample-data based on REGEX and copy result to clipboard"},
};

// shortcut combines tk::ShortcutControl with a letter or names a function key; item is the menu
// item number the key stands for.
struct ShortcutRow {
    int shortcut;
    int item;
};

// Ctrl+N, Ctrl+O and Ctrl+S match the first three File items; F1 opens the cheat sheet rather than
// Help, which stays disabled.
const ShortcutRow kShortcuts[] = {
    {tk::ShortcutControl | 'N', menu::NewSession},
    {tk::ShortcutControl | 'O', menu::LoadSession},
    {tk::ShortcutControl | 'S', menu::SaveSession},
    {tk::KeyF1, menu::CheatSheet},
};

// Each gadget and the text above it, whose words screen readers give as the gadget's name.
const std::pair<int, int> kLabelledBy[] = {
    {gadget::RegexEditor, gadget::RegexLabel},
    {gadget::SampleEditor, gadget::SampleLabel},
    {gadget::SampleStrip, gadget::SampleLabel},
    {gadget::ResultList, gadget::ResultListLabel},
    {gadget::ResultVisualizer, gadget::VisualizerLabel},
    {gadget::VisualizerStrip, gadget::VisualizerLabel},
    {gadget::InformationPanel, gadget::InformationLabel},
    {gadget::TokenTree, gadget::TokenViewerLabel},
    {gadget::GroupId, gadget::GroupIdLabel},
};

// These have no function and are never enabled.
const int kDisabledItems[] = {menu::DownloadRegex, menu::UploadRegex, menu::Help};

// Every gadget is created on window 0 from its table row, and the font is changed only afterwards,
// on the gadget that now exists.
void CreateGadget(const GadgetSpec& g) {
    const int w = gadget::MainWindow;
    switch (g.kind) {
        case Kind::String:
            tk::StringGadget(g.number, w, g.x, g.y, g.width, g.height, g.text);
            break;
        case Kind::Text:
            // Only the Group-ID label is right-aligned, so its text ends at x 740 (625 + 115),
            // next to the spin gadget at x 745.
            tk::TextGadget(g.number, w, g.x, g.y, g.width, g.height, g.text,
                           g.number == gadget::GroupIdLabel ? unsigned{tk::TextRight} : 0u);
            break;
        case Kind::List:
            // The list's single column is 4 pixels narrower than the gadget: 385 - 4 = 381 for the
            // result list.
            tk::ListIconGadget(g.number, w, g.x, g.y, g.width, g.height, g.text, g.width - 4);
            break;
        case Kind::CheckBox:
            tk::CheckBoxGadget(g.number, w, g.x, g.y, g.width, g.height, g.text);
            break;
        case Kind::Tree:
            tk::TreeGadget(g.number, w, g.x, g.y, g.width, g.height);
            break;
        case Kind::Spin:
            // Read-only numeric spin from -2 to 99; the values -2 and -1 select the group views
            // named in the tooltip.
            tk::SpinGadget(g.number, w, g.x, g.y, g.width, g.height, -2, 99,
                           tk::SpinReadOnly | tk::SpinNumeric);
            tk::GadgetToolTip(g.number, "Set to -1/-2 for group-views!");
            break;
        case Kind::Image:
            // Both strips are created with tk::kNone as the image, so they start without a
            // picture.
            tk::ImageGadget(g.number, w, g.x, g.y, g.width, g.height, static_cast<int>(tk::kNone));
            break;
    }
    if (g.monospace) tk::SetGadgetFontByName(g.number, kMonospaceFamily, kMonospacePoints);
}

// The menu bar belongs to window 0 and is filled by a single walk over kMainMenu.
void CreateMainMenu() {
    tk::CreateMenu(menu::MainMenu, gadget::MainWindow);
    for (const MenuRow& row : kMainMenu) {
        if (row.title) tk::MenuTitle(menu::MainMenu, row.title);
        if (row.item < 0)
            tk::MenuBar(menu::MainMenu);
        else
            tk::MenuItem(menu::MainMenu, row.item, row.text, row.item == menu::LineWrapping);
    }
}

}  // namespace

// All three popups are created before any row is added, because each row names its popup by number
// and that menu must already exist.
void CreatePopupMenus() {
    for (int popup : {menu::RegexPopupMenu, menu::ResultListPopupMenu, menu::SamplePopupMenu}) {
        tk::CreatePopupMenu(popup);
    }
    for (const PopupRow& row : kPopupMenus) tk::MenuItem(row.popup, row.item, row.text);
}

// Sizes, gadgets and the menu come from the tables above; x and y are passed on, but
// tk::WindowScreenCentered places the window.
int OpenMainWindow(int x, int y, int width, int height) {
    // Built hidden and shown at the end, so the window appears once with everything in place.
    if (!tk::OpenWindow(gadget::MainWindow, x, y, width, height, "Tekavo",
                        tk::WindowSystemMenu | tk::WindowSizeGadget | tk::WindowMinimizeGadget |
                            tk::WindowMaximizeGadget | tk::WindowScreenCentered |
                            tk::WindowInvisible)) {
        // When the window cannot be opened, nothing else is built.
        return 0;
    }
    tk::SetWindowColor(gadget::MainWindow, kWindowBackground);
    tk::CreateStatusBar(gadget::MainWindow);
    // Two fields of 300 and 140 pixels; the third gets tk::kNone as its width and right-aligned
    // text.
    tk::AddStatusBarField(gadget::MainWindow, 300);
    tk::AddStatusBarField(gadget::MainWindow, 140);
    tk::AddStatusBarField(gadget::MainWindow, static_cast<int>(tk::kNone), tk::StatusBarRight);
    for (int field = 0; field < 3; ++field) tk::StatusBarText(gadget::MainWindow, field, "Label");
    CreateMainMenu();
    // Gadgets are created after the menu, in kGadgets order, so the numbers come into being in the
    // order of that table.
    for (const GadgetSpec& g : kGadgets) CreateGadget(g);
    tk::SetGadgetState(gadget::Refresh, 1);
    tk::SetGadgetState(gadget::NormalizeLfs, 1);
    tk::HideWindow(gadget::MainWindow, false);
    return 0;
}

// The order matters: the editors must replace gadgets 0, 3, 13 and 14 before the labels are
// attached, and both windows must exist before the layout is registered.
void SetUpMainWindow() {
    const int w = gadget::MainWindow;
    // The minimum size is set to the size the window opened with; tk::kNone is passed for the
    // maximum.
    tk::WindowBounds(w, tk::WindowWidth(w), tk::WindowHeight(w), static_cast<int>(tk::kNone),
                     static_cast<int>(tk::kNone));
    // The token tree's table row is not flagged monospace, so its font is set here.
    tk::SetGadgetFontByName(gadget::TokenTree, kMonospaceFamily, kMonospacePoints);
    // The spin starts at group 0, and its state and shown text are set together.
    tk::SetGadgetState(gadget::GroupId, 0);
    tk::SetGadgetText(gadget::GroupId, "0");
    SetUpMainWindowEditors();
    // Runs after SetUpMainWindowEditors, so the four editor entries in kLabelledBy label the
    // editors that took those numbers.
    for (const auto& [named, label] : kLabelledBy) tk::SetGadgetLabel(named, label);
    for (const ShortcutRow& s : kShortcuts) tk::AddKeyboardShortcut(w, s.shortcut, s.item);
    ApplyPreferences();
    // Disabled after ApplyPreferences, so these three items end up disabled.
    for (int item : kDisabledItems) tk::DisableMenuItem(menu::MainMenu, item, true);
    // The cheat-sheet window and its scroll area must exist before RegisterMainWindowLayout
    // registers that area as the last entry.
    OpenCheatsheetWindow();
    SetUpCheatsheet();
    // Window 0's gadgets, then the cheat sheet's scroll area: the order numbers the entries.
    RegisterMainWindowLayout();
}

// The popup is shown over window 0; popupMenu must be one of the three numbers made by
// CreatePopupMenus.
void ShowPopupMenu(int popupMenu) { tk::DisplayPopupMenu(popupMenu, gadget::MainWindow); }
