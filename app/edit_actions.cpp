// The Edit-menu actions and the About box, over the clipboard texts of app/clipboard_texts.h.
#include "app/edit_actions.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/app_state.h"
#include "app/clipboard_texts.h"
#include "app/event_loop.h"
#include "app/gadget_numbers.h"
#include "app/panels/regex_state.h"
#include "editor/scintilla_markup.h"
#include "editor/scintilla_text.h"
#include "foundation/build_info.h"
#include "foundation/file_reading.h"
#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
#include "platform/text_formats.h"
#include "platform/unicode.h"
#include "toolkit/clipboard.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/input_requester.h"
#include "toolkit/sample_file_requester.h"
#include "toolkit/toolkit.h"

namespace {

constexpr const char* kTitle = "Tekavo";

void SetRegexText(const std::string& text) {
    Scintilla_SetPlainText(gadget::RegexEditor, text);
    RestartRegexCheckTimer();
    RestartRefreshTimer();
}

std::string RegexText() { return Scintilla_GetText(gadget::RegexEditor, 0); }

bool IsTicked(int gadgetNumber) { return tk::GetGadgetState(gadgetNumber) != 0; }

}  // namespace

void PasteRegexFromClipboard() { SetRegexText(tk::GetClipboardText()); }

void PasteRegexFromClipboardChr34() { SetRegexText(UnquoteChr34(tk::GetClipboardText())); }

void PasteRegexFromClipboardEscaped() {
    SetRegexText(EscapeRegexMetacharacters(tk::GetClipboardText()));
}

void CopyRegexToClipboard() { tk::SetClipboardText(RegexText()); }

void CopyRegexToClipboardChr34() { tk::SetClipboardText(QuoteWithChr34(RegexText())); }

void CopyResultListToClipboard(bool trimmed) {
    const ResultMatches* matches = ResultListMatches.get();
    tk::SetClipboardText(ResultListCopyText(
        matches ? matches->size() : 0,
        [&](size_t row, std::vector<std::string_view>& cells) { matches->Cells(row, cells); },
        ResultListExtraColumns, trimmed));
}

std::string SampleTextOfFile(const FileText& file) {
    if (file.markFound || file.declarationFound || file.format != tk::FormatAscii) {
        return file.text;
    }
    // 8-bit text holds every byte as the character of its value, so the bytes come back
    // whole; the usual Linux text file is UTF-8 without any mark.
    std::string bytes = utf::ToEightBit(file.text);
    if (utf::IsValid(bytes)) return bytes;
    return file.text;
}

std::string SampleTextOfFileBytes(std::string bytes, bool& cutAtZero) {
    // Without a mark, bytes that are valid UTF-8 up to their first zero byte come out of either
    // decoding (UTF-8 when declared, else 8-bit text turned back into bytes) as they are: they are
    // the text, kept without a copy, which for a sample of many megabytes spares two.
    const size_t end = std::min(bytes.find('\0'), bytes.size());
    if (!StartsWithByteOrderMark(bytes) && utf::IsValid(std::string_view(bytes).substr(0, end))) {
        cutAtZero = end < bytes.size();
        bytes.resize(end);
        return bytes;
    }
    const FileText file = DecodeFileBytes(bytes, 0);
    cutAtZero = file.cutAtZero;
    return SampleTextOfFile(file);
}

int LoadSampleDataFromFile() {
    std::string path = tk::SampleDataFileRequester(kTitle);
    if (path.empty()) return 0;
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) {
        tk::MessageRequester(kTitle, "The file \"" + path + "\" could not be read.",
                             tk::RequesterOk | tk::RequesterWarning);
        return 0;
    }
    bool cutAtZero = false;
    Scintilla_SetPlainText(gadget::SampleEditor,
                           SampleTextOfFileBytes(std::move(bytes), cutAtZero));
    if (cutAtZero) {
        // The text ends at the first zero character: the rest of the file is not in the editor.
        tk::MessageRequester(
            kTitle,
            "The file \"" + path + "\" holds a NUL character: only the text before it was loaded.",
            tk::RequesterOk | tk::RequesterWarning);
    }
    return 0;
}

int ReplaceSampleDataToClipboard() {
    if (CompiledRegex == 0 || RegexInvalid || !tk::IsRegularExpression(CompiledRegex)) return 0;
    std::optional<std::string> replacement =
        ReplacementFromAnswer(tk::InputRequester(kTitle, kReplacementPrompt, ""));
    if (!replacement) return 0;
    std::string sample = Scintilla_GetText(gadget::SampleEditor, 0);
    // The library gives every match; the workbench holds a hopeless expression to one budget.
    tk::RegexBudget budget;
    const tk::RegexBudgetScope budgetScope(budget);
    SampleMatchCount count;
    std::string replaced = ReplaceRegularExpressionEnhanced(CompiledRegex, sample, *replacement,
                                                            &count.matches, &count.stopError);
    if (!count.Complete()) {
        // A text replaced only in part is never handed on as the replaced sample.
        tk::MessageRequester(kTitle, ReplacementStoppedMessage(count),
                             tk::RequesterOk | tk::RequesterWarning);
        return 0;
    }
    tk::SetClipboardText(replaced);
    tk::MessageRequester(kTitle, kReplacedMessage);
    return 0;
}

void GenerateCreateRegularExpressionStatement() {
    RegexOptionBoxes boxes;
    boxes.dotAll = IsTicked(gadget::DotAll);
    boxes.extended = IsTicked(gadget::Extended);
    boxes.multiLine = IsTicked(gadget::MultiLine);
    boxes.anyNewLine = IsTicked(gadget::AnyNewLine);
    boxes.noCase = IsTicked(gadget::NoCase);
    tk::SetClipboardText(CreateRegularExpressionStatement(RegexText(), boxes));
    tk::MessageRequester(kTitle, kStatementMessage);
}

void ClearAll() {
    Scintilla_SetPlainText(gadget::RegexEditor, "");
    Scintilla_SetPlainText(gadget::SampleEditor, "");
    for (int box : {gadget::AnyNewLine, gadget::DotAll, gadget::Extended, gadget::MultiLine,
                    gadget::NoCase}) {
        tk::SetGadgetState(box, 0);
    }
    RegexCheckPending = true;
    ResultRefreshPending = true;
}

void ShowAbout() {
    tk::MessageRequester("About", "Tekavo (build " + std::to_string(kBuildNumber) +
                                      ")\n\nA workbench for writing and testing PCRE regular "
                                      "expressions.\n\nMade by the Tekavo developers.");
}
