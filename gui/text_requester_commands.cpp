// The text requester's menu bar, toolbar, popup menu and commands, its link callbacks and the
// Find list's cell notation.
#include "gui/text_requester_commands.h"

#include <glib.h>

#include <map>
#include <string_view>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_find.h"
#include "editor/scintilla_indicators.h"
#include "editor/scintilla_styles.h"
#include "editor/scintilla_text.h"
#include "foundation/file_writing.h"
#include "foundation/programs.h"
#include "gui/input_requester_history.h"
#include "gui/list_requester.h"
#include "gui/screenshot.h"
#include "gui/toolbar_icons.h"
#include "platform/pcre_regex.h"
#include "platform/unicode.h"
#include "toolkit/clipboard.h"
#include "toolkit/file_requesters.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/images.h"
#include "toolkit/menus.h"
#include "toolkit/toolbar.h"
#include "toolkit/toolkit.h"

namespace {

// Holds the two procedures one link name can have; either may stay null while the other is
// registered.
struct LinkProcedures {
    EditTextRequesterNumberLink number = nullptr;
    EditTextRequesterTextLink text = nullptr;
};

// A function-local static, so the table exists on first use from any caller; names are matched
// exactly and case-sensitively by the map.
std::map<std::string, LinkProcedures>& LinkTable() {
    static std::map<std::string, LinkProcedures> table;
    return table;
}

constexpr std::string_view kCallbackScheme = "callback://";

}  // namespace

void RegisterEditTextRequesterLinkCallback(const std::string& name,
                                           EditTextRequesterNumberLink callback) {
    // operator[] makes an entry with both procedures null on first use, so setting the number
    // procedure keeps any text procedure already stored under the name.
    LinkTable()[name].number = callback;
}

void RegisterEditTextRequesterLinkCallback(const std::string& name,
                                           EditTextRequesterTextLink callback) {
    LinkTable()[name].text = callback;
}

// Removes every name, both kinds, so later links to them do nothing.
void ClearEditTextRequesterLinkCallbacks() { LinkTable().clear(); }

EditTextRequesterLinkTarget ParseEditTextRequesterLink(const std::string& target) {
    EditTextRequesterLinkTarget result;
    const bool isCallback =
        target.size() >= kCallbackScheme.size() &&
        g_ascii_strncasecmp(target.c_str(), kCallbackScheme.data(), kCallbackScheme.size()) == 0;
    if (!isCallback) {
        result.kind = EditTextRequesterLinkTarget::Browser;
        result.argument = target;
        return result;
    }
    const std::string rest = target.substr(kCallbackScheme.size());
    const size_t slash = rest.find('/');
    result.name = rest.substr(0, slash);
    const std::string argument = slash == std::string::npos ? rest : rest.substr(slash + 1);
    if (argument.empty()) return result;
    if (argument[0] == '#') {
        // An optional minus and the digits up to the first other character; none gives 0, and
        // a number out of range is clamped.
        size_t end = 1;
        if (end < argument.size() && argument[end] == '-') ++end;
        while (end < argument.size() && g_ascii_isdigit(argument[end])) ++end;
        // Drops the '#'; a lone "#" or "#-" leaves no digits, and g_ascii_strtoll then yields 0.
        const std::string digits = argument.substr(1, end - 1);
        result.number = g_ascii_strtoll(digits.c_str(), nullptr, 10);
        result.kind = EditTextRequesterLinkTarget::NumberCallback;
    } else if (argument[0] == '$') {
        result.argument = argument.substr(1);
        result.kind = EditTextRequesterLinkTarget::TextCallback;
    }
    return result;
}

void FollowEditTextRequesterLink(const std::string& target) {
    // Nothing-kind links still look up their name below, but neither call branch matches them.
    const EditTextRequesterLinkTarget link = ParseEditTextRequesterLink(target);
    if (link.kind == EditTextRequesterLinkTarget::Browser) {
        OpenUrlInBrowser(link.argument);
        return;
    }
    // A name never registered, or cleared, makes the link silent.
    auto it = LinkTable().find(link.name);
    if (it == LinkTable().end()) return;
    if (link.kind == EditTextRequesterLinkTarget::NumberCallback && it->second.number) {
        it->second.number(link.number);
    } else if (link.kind == EditTextRequesterLinkTarget::TextCallback && it->second.text) {
        it->second.text(link.argument);
    }
}

// Example: "a|b\c" becomes "a\|b\\c"; each backslash is handled as it is met, so one written for
// "|" or a line feed is never doubled again.
std::string EscapeFindListCell(const std::string& text) {
    std::string out;
    // The output is at least as long as the input, so this saves regrowth for text without special
    // characters.
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '|') {
            out += "\\|";
        } else if (c == '\n') {
            out += "\\\\n";
        } else {
            out += c;
        }
    }
    return out;
}

int CreateEditTextRequesterMenuBar(int window, int64_t flags) {
    // A failed CreateMenu also gives -1, so the caller treats it like a requester without a menu
    // bar.
    if (!(flags & EtrMenuBar)) return -1;
    const int menu = tk::AllocateMenuNumber();
    if (!tk::CreateMenu(menu, window)) return -1;
    // An item and, when it has one, its key bound to the window with the same number.
    auto item = [&](int number, const std::string& label, int key = 0, bool checkable = false) {
        tk::MenuItem(menu, number, label, checkable);
        if (key) tk::AddKeyboardShortcut(window, key, number);
    };
    const int ctrl = tk::ShortcutControl;
    // The File title appears when any file item or EtrKeepOrDiscard is set; EtrItemClose alone
    // does not bring it.
    const bool fileItems =
        flags & (EtrItemNew | EtrItemOpen | EtrItemSave | EtrItemSaveAs | EtrKeepOrDiscard);
    if (fileItems) {
        tk::MenuTitle(menu, "File");
        if (flags & EtrItemNew) item(EtrCommandNew, "New\tCtrl+N", ctrl | 'n');
        if (flags & EtrItemOpen) item(EtrCommandOpen, "Open ...\tCtrl+O", ctrl | 'o');
        if (flags & EtrItemSave) item(EtrCommandSave, "Save\tCtrl+S", ctrl | 's');
        if (flags & EtrItemSaveAs) item(EtrCommandSaveAs, "Save As ...");
        // The separator is placed only when there are items on both sides of it.
        if ((flags & (EtrItemNew | EtrItemOpen | EtrItemSave | EtrItemSaveAs)) &&
            (flags & (EtrKeepOrDiscard | EtrItemClose))) {
            tk::MenuBar(menu);
        }
        // Keep and Discard take the place of Close; the two never appear together.
        if (flags & EtrKeepOrDiscard) {
            item(EtrCommandKeep, "Keep modifications and close");
            item(EtrCommandDiscard, "Discard modifications and close");
        } else if (flags & EtrItemClose) {
            item(EtrCommandClose, "Close");
        }
    }
    tk::MenuTitle(menu, "Edit");
    if (!(flags & EtrReadOnly)) item(EtrCommandCut, "Cut\tCtrl+X", ctrl | 'x');
    item(EtrCommandCopy, "Copy\tCtrl+C", ctrl | 'c');
    if (!(flags & EtrReadOnly)) item(EtrCommandPaste, "Paste\tCtrl+V", ctrl | 'v');
    if (flags & EtrScreenshotPreset) {
        tk::MenuBar(menu);
        item(EtrCommandScreenshot, "Screenshot\tCtrl+S", ctrl | 's');
    }
    // The Find group and the Selection, View and Edit titles are built whatever the flags, so
    // every requester with a menu bar has them.
    tk::MenuBar(menu);
    item(EtrCommandFind, "Find ...\tCtrl+F", ctrl | 'f');
    item(EtrCommandFindNext, "Find next\tF3", tk::KeyF3);
    item(EtrCommandFindList, "Show find results as list\tCtrl+L", ctrl | 'l');
    tk::MenuTitle(menu, "Selection");
    item(EtrCommandSelectAll, "All\tCtrl+A", ctrl | 'a');
    // Without EtrEscapeDiscards the requester's opening binds Escape to select none.
    item(EtrCommandSelectNone, (flags & EtrEscapeDiscards) ? "None" : "None\tEsc");
    tk::MenuTitle(menu, "View");
    item(EtrCommandWrap, "Line wrapping\tCtrl+W", ctrl | 'w', true);
    // The tick starts from EtrWrapLines; RunEditTextRequesterCommand toggles it later through
    // commands.menuBar.
    tk::SetMenuItemState(menu, EtrCommandWrap, flags & EtrWrapLines);
    item(EtrCommandStyles, "Styles\tAlt+S", int{tk::ShortcutAlt} | 's', true);
    // Styles starts ticked.
    tk::SetMenuItemState(menu, EtrCommandStyles, true);
    return menu;
}

void CreateEditTextRequesterToolBar(int window, int64_t flags) {
    if (!(flags & EtrToolBar)) return;
    // A toolbar that cannot be made gives no buttons and binds no shortcuts.
    if (CreateToolBarScaled(-1, window, 0) == 0) return;
    const int ctrl = tk::ShortcutControl;
    auto button = [&](int number, int icon, int key) {
        ToolBarStandardIconButton(number, icon, 0, "");
        tk::AddKeyboardShortcut(window, key, number);
    };
    // The separator follows the file buttons only under the same flag test that governs the menu
    // bar's File title.
    if (flags & (EtrItemNew | EtrItemOpen | EtrItemSave | EtrItemSaveAs | EtrKeepOrDiscard)) {
        if (flags & EtrItemNew) button(EtrCommandNew, 6, ctrl | 'n');
        if (flags & EtrItemOpen) button(EtrCommandOpen, 7, ctrl | 'o');
        if (flags & EtrItemSave) button(EtrCommandSave, 8, ctrl | 's');
        tk::ToolBarSeparator();
    }
    if (!(flags & EtrReadOnly)) button(EtrCommandCut, 0, ctrl | 'x');
    button(EtrCommandCopy, 1, ctrl | 'c');
    if (!(flags & EtrReadOnly)) button(EtrCommandPaste, 2, ctrl | 'v');
}

void FreeEditTextRequesterPopupMenu(EtrCommandState& commands) {
    // The number may name a menu the caller handed back and since freed, so it is freed only while
    // it still exists; the field is reset either way.
    if (commands.popupMenu != 0 && tk::IsMenu(commands.popupMenu)) {
        tk::FreeMenu(commands.popupMenu);
    }
    commands.popupMenu = 0;
}

void ShowEditTextRequesterPopupMenu(EtrCommandState& commands, EditTextRequesterState& state,
                                    EtrMenuCallback cbMenu) {
    // At most one popup menu is kept: the last one is gone before the next is built.
    FreeEditTextRequesterPopupMenu(commands);
    const int popup = tk::AllocateMenuNumber();
    if (!tk::CreatePopupMenu(popup)) return;
    const int window = static_cast<int>(state.Window);
    const int ctrl = tk::ShortcutControl;
    auto item = [&](int number, const std::string& label, int key) {
        tk::MenuItem(popup, number, label);
        // The shortcuts are bound to the window again on each right click, with the same numbers
        // as the menu bar's.
        tk::AddKeyboardShortcut(window, key, number);
    };
    const bool readOnly = state.Flags & EtrReadOnly;
    if (!readOnly) item(EtrCommandCut, "Cut\tCtrl+X", ctrl | 'x');
    item(EtrCommandCopy, "Copy\tCtrl+C", ctrl | 'c');
    if (!readOnly) item(EtrCommandPaste, "Paste\tCtrl+V", ctrl | 'v');
    item(EtrCommandSelectAll, "Select all\tCtrl+A", ctrl | 'a');
    int64_t shown = popup;
    // The caller sees our menu with item 0 and may add to it or return a different menu number.
    if (cbMenu) shown = cbMenu(&state, 0, popup);
    // The caller may hand back a menu of its own; ours is then no longer needed.
    if (shown != popup) tk::FreeMenu(popup);
    // A returned number of 0, a negative one or one beyond int range counts as no menu, and
    // nothing is shown.
    commands.popupMenu = (shown > 0 && shown <= INT32_MAX) ? static_cast<int>(shown) : 0;
    if (commands.popupMenu != 0 && tk::IsMenu(commands.popupMenu)) {
        tk::DisplayPopupMenu(commands.popupMenu, window);
    }
}

namespace {

// Compiles the part after "regex:" of a find text; 0 when the text is no such search or the
// pattern does not compile (regex is then true).
struct FindPattern {
    bool regex = false;
    std::string pattern;
};

FindPattern ReadFindText(const std::string& findText) {
    FindPattern p;
    // The "regex:" prefix is matched without regard to ASCII case, as the prompt's "REGEX:"
    // implies; the rest is the pattern.
    p.regex = findText.size() >= 6 && g_ascii_strncasecmp(findText.c_str(), "regex:", 6) == 0;
    p.pattern = p.regex ? findText.substr(6) : findText;
    return p;
}

constexpr unsigned kFindRegexOptions = 0x500007;  // caseless, multiline, dotall, any CRLF

// The search of Find and Find next from a character position: true with the hit (or -1) in
// found, false when the pattern does not compile (after the message).
bool SearchFrom(const EditTextRequesterState& state, const std::string& findText, int64_t from,
                int64_t& found) {
    const FindPattern p = ReadFindText(findText);
    if (!p.regex) {
        // A plain search goes through Scintilla_FindString; the pattern is the whole find text
        // then.
        found = Scintilla_FindString(state.Editor, p.pattern, from, 0, 1);
        return true;
    }
    const int regex = tk::CreateRegularExpression(p.pattern, kFindRegexOptions);
    if (regex == 0) {
        // The message is shown once per failed search; callers keep their position unchanged on
        // false.
        tk::MessageRequester("Find ...", "Error in regular expression '" + p.pattern + "'!");
        return false;
    }
    found = Scintilla_FindRegularExpression(state.Editor, regex, from, 0, 1, -1);
    // The compiled expression lives only for this one search.
    tk::FreeRegularExpression(regex);
    return true;
}

void Find(EtrCommandState& commands, EditTextRequesterState& state) {
    const std::string answer = InputRequesterWithHistory(
        "Find ...", "String to search for (prepend with 'REGEX:' for regex):", LastFindString, "",
        state.Window, 351, "Halvik", -65535);
    // The answer becomes this requester's search text, the state's, and the program-wide last
    // search offered next time as the default.
    commands.findText = state.FindText = LastFindString = answer;
    tk::SetActiveGadget(static_cast<int>(state.Editor));
    if (answer.empty()) {
        // An empty answer clears the highlighting of the previous search instead of searching.
        Scintilla_Unfind(state.Editor);
    } else {
        // The position restarts at 0 before searching, so a pattern that fails to compile leaves 0
        // and Find next searches again from 1.
        commands.findPosition = 0;
        int64_t found = 0;
        if (SearchFrom(state, answer, 0, found)) commands.findPosition = found;
    }
    // The changed hit has to be redrawn, which the styles map refresh does.
    state.StylesMapDirty = 1;
}

void FindNext(EtrCommandState& commands, EditTextRequesterState& state) {
    // After a miss that the user did not let wrap around, the position is -1 and Find next does
    // nothing until a new Find.
    if (commands.findText.empty() || commands.findPosition < 0) return;
    int64_t found = 0;
    // Searching one past the last hit skips it: a hit at 10 makes the next search start at 11.
    if (SearchFrom(state, commands.findText, commands.findPosition + 1, found)) {
        if (found == -1 &&
            tk::MessageRequester("Find ...",
                                 "No more occurrences found.\nDo you want to start searching at "
                                 "the beginning of the text?",
                                 tk::RequesterYesNoCancel) == tk::AnswerYes) {
            // Yes restarts at 0; No or Cancel stores the -1 from the miss.
            SearchFrom(state, commands.findText, 0, found);
        }
        commands.findPosition = found;
    }
    state.StylesMapDirty = 1;
}

// The hits of a find text in the text as (character position, cell text) pairs.
std::vector<std::pair<int64_t, std::string>> FindListHits(const std::string& text,
                                                          const std::string& findText) {
    std::vector<std::pair<int64_t, std::string>> hits;
    const FindPattern p = ReadFindText(findText);
    if (p.regex) {
        const int regex = tk::CreateRegularExpression(p.pattern, kFindRegexOptions);
        if (regex == 0) return hits;
        {
            // The matcher is scoped so it is gone before its expression is freed.
            tk::RegexMatcher matcher(regex, text, tk::RegexMatcher::Report::WholeMatch);
            while (matcher.NextMatch()) {
                // Match positions are reduced by one, as the matcher counts from 1; the cell shows
                // the matched text.
                hits.emplace_back(matcher.MatchPosition() - 1, std::string(matcher.MatchString()));
            }
        }
        tk::FreeRegularExpression(regex);
        return hits;
    }
    // Overlapping occurrences count: each next search starts one character after a hit.
    const std::u32string haystack = utf::ToCodePoints(utf::ToLower(text));
    const std::u32string needle = utf::ToCodePoints(utf::ToLower(p.pattern));
    // An empty needle would match at every position, so it gives no hits.
    if (needle.empty()) return hits;
    for (size_t at = haystack.find(needle); at != std::u32string::npos;
         at = haystack.find(needle, at + 1)) {
        // The cell shows the find text as typed, not the text's own spelling of the hit.
        hits.emplace_back(static_cast<int64_t>(at), findText);
    }
    return hits;
}

void FindList(const EtrCommandState& commands, EditTextRequesterState& state) {
    if (commands.findText.empty()) return;
    const std::string text = Scintilla_GetText(state.Editor, 0);
    std::string rows;
    for (const auto& [position, cell] : FindListHits(text, commands.findText)) {
        // Each hit's character position is converted before Scintilla turns it into a line number
        // for the row.
        const int64_t line = _ScintillaSendMessage(
            state.Editor, SCI_LINEFROMPOSITION,
            Scintilla_ConvertBytePos2CharacterBytePos(state.Editor, position));
        rows += std::to_string(line) + "|" + EscapeFindListCell(cell) + "\n";
    }
    // Leading and trailing line feeds are dropped, so the list gets no empty rows; rows of nothing
    // but line feeds become "".
    const size_t first = rows.find_first_not_of('\n');
    rows = first == std::string::npos ? ""
                                      : rows.substr(first, rows.find_last_not_of('\n') + 1 - first);
    const std::string answer = ListIconRequester(
        "Find results", "", "Doubleclick item to jump to according line", "Line|String", "50|*",
        rows, "", state.Window, 700, "TextEditorRequester");
    // An empty answer or the cancel marker leaves the caret where it was.
    if (answer.empty() || answer == "***CANCEL***") return;
    // The first column holds the line number written above, so it goes back to SCI_GOTOLINE
    // unchanged.
    const std::string number = answer.substr(0, answer.find('|'));
    _ScintillaSendMessage(state.Editor, SCI_GOTOLINE, g_ascii_strtoll(number.c_str(), nullptr, 10));
}

// Photographs the editor and hands the picture over as a file or through the clipboard.
void Screenshot(EtrCommandState& commands, const EditTextRequesterState& state) {
    // The editor's own screen position is exact here: no shift for a window frame, which would
    // put the bars above the editor into the picture.
    const int64_t image = MakeScreenshotFromGadget(-1, state.Editor, 0, 0, 0, 0);
    // A failed photograph still lets both questions be asked; the answers then change nothing.
    const bool taken = image != 0 && tk::IsImage(static_cast<int>(image));
    // Yes here skips the clipboard question; No there means the picture is neither saved nor
    // copied.
    if (tk::MessageRequester("Pelsan", "Shall screenshot be set as actual screen?",
                             tk::RequesterYesNo) == tk::AnswerYes) {
        if (taken) {
            SaveScreenshotHandOver(image);
            commands.screenshotTaken = true;
        }
    } else if (tk::MessageRequester("Pelsan", "Shall screenshot be stored to clipboard?",
                                    tk::RequesterYesNo) == tk::AnswerYes) {
        if (taken) {
            tk::SetClipboardImage(static_cast<int>(image));
            commands.screenshotTaken = true;
        }
    }
    // The image is freed after either hand-over and also when both answers were No.
    if (taken) tk::FreeImage(static_cast<int>(image));
}

}  // namespace

bool RunEditTextRequesterCommand(EtrCommandState& commands, EditTextRequesterState& state,
                                 int64_t item, EtrEventCallback cbEvent, EtrMenuCallback cbMenu) {
    const int64_t editor = state.Editor;
    switch (item) {
        // Returning true is the caller's cue to close as discarded.
        case EtrCommandClose:  // closes like discarding
            return true;
        case EtrCommandSelectAll:
            _ScintillaSendMessage(editor, SCI_SELECTALL);
            break;
        case EtrCommandSelectNone:
        case EtrCommandEscapeSelectNone:
            // Clearing the selection also removes all styling, and the event callback is told with
            // 1 and 0 so it can restyle.
            _ScintillaSendMessage(editor, SCI_SETEMPTYSELECTION, 0);
            Scintilla_UnstyleAll(editor);
            if (cbEvent) cbEvent(&state, 1, 0);
            break;
        case EtrCommandCut:
            _ScintillaSendMessage(editor, SCI_CUT);
            break;
        case EtrCommandCopy:
            _ScintillaSendMessage(editor, SCI_COPY);
            break;
        case EtrCommandPaste:
            _ScintillaSendMessage(editor, SCI_PASTE);
            break;
        // The file requester starts with no path or pattern; an empty answer means it was
        // cancelled.
        case EtrCommandSaveAs: {
            // A new file with the text as it stands, without byte-order mark; the requester's own
            // file is untouched and a failed write shows no message (the log names it).
            const std::string target = tk::SaveFileRequester("Save text ...", "", "");
            if (!target.empty()) SaveWholeFile(target, Scintilla_GetText(editor, 0));
            break;
        }
        case EtrCommandFind:
            Find(commands, state);
            break;
        case EtrCommandFindNext:
            FindNext(commands, state);
            break;
        case EtrCommandFindList:
            FindList(commands, state);
            break;
        case EtrCommandWrap:
            // The toggle is kept in the command state, so the menu tick follows it only when a
            // menu bar exists.
            commands.wrapped = !commands.wrapped;
            if (commands.wrapped) {
                Scintilla_EnableLineWrapping(editor, 2, 1);
            } else {
                Scintilla_DisableLineWrapping(editor);
            }
            if (commands.menuBar >= 0) {
                tk::SetMenuItemState(commands.menuBar, EtrCommandWrap, commands.wrapped);
            }
            state.StylesMapDirty = 1;
            break;
        case EtrCommandStyles:
            // The styles flag lives in the requester's state; the event callback is told so it can
            // apply the change.
            state.StylesOn = state.StylesOn ? 0 : 1;
            if (commands.menuBar >= 0) {
                tk::SetMenuItemState(commands.menuBar, EtrCommandStyles, state.StylesOn);
            }
            if (cbEvent) cbEvent(&state, 1, 0);
            break;
        case EtrCommandScreenshot:
            // Without the screenshot preset this item is ignored and the requester stays open;
            // with it the requester closes whatever the answers were.
            if (!(state.Flags & EtrScreenshotPreset)) break;
            Screenshot(commands, state);
            return true;
        default:
            // New, Open and Save have no command; numbers from 100 up are the caller's.
            if (item >= EtrCommandFirstCaller && (state.Flags & EtrPopupMenu) && cbMenu) {
                cbMenu(&state, item, 0);
            }
            break;
    }
    return false;
}
