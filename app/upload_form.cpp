// The upload form's window, its gadgets and the two rich-text canvases.
#include "app/upload_form.h"

#include "app/gadget_numbers.h"
#include "editor/scintilla_text.h"
#include "foundation/text_utils.h"
#include "gui/canvas_text.h"
#include "gui/gadget_extension.h"
#include "gui/markup_text.h"
#include "toolkit/canvas_gadgets.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

// The text up to the first line break is the heading. Once its tags are stripped it also becomes
// the rules canvas's accessible name, so it must stay the first line.
const std::string UploadRulesText =
    std::string(
        R"(\bgc$00D7FF\Thank you For your will To share your regular expression With others!\bgc\)") +
    "\n\n" +
    R"(By pressing the upload button you accept that others can use your regular expression in any kind of use-case (private and commercial). )" +
    R"(However, within Tekavo you will still be kept as the author of your specific upload hence being the only one with an according modification permission.)" +
    "\n\n" +
    R"(For security reasons any upload will initially be tagged as \fgc$0000FF\unverified\fgc\. )" +
    R"(\fgc$0000FF\Unverified\fgc\ uploads will be checked by Tekavo staff and tagged as \fgc$00FF00\verified\fgc\ if determined to be serious. )" +
    R"(By default users will only see \fgc$00FF00\verified\fgc\ uploads. However, if users decide to accept the potential risk they can override this restriction.)";

namespace {

// The border style handed to each rich-text canvas of the form.
constexpr int kFlatBorder = 1;

// Multi-line, word-wrapped, 2 pixels of margin all round.
void ShowAsRichText(int gadget, const std::string& text) {
    CanvasTextGadget(gadget::UploadWindow, gadget, 0, 0, 0, 0, text, kFlatBorder);
    SetGadgetExtensionAttribute(gadget, 18, 1);
    SetGadgetExtensionAttribute(gadget, 19, 1);
    SetGadgetExtensionAttribute(gadget, 1, 2);
}

// Each field and the text gadget beside it.
const std::pair<int, int> kLabelledBy[] = {
    {gadget::UploadTitle, gadget::UploadTitleLabel},
    {gadget::UploadAuthor, gadget::UploadAuthorLabel},
    {gadget::UploadPassword, gadget::UploadPasswordLabel},
    {gadget::UploadDescription, gadget::UploadDescriptionLabel},
};

}  // namespace

void OpenUploadForm() {
    const int w = gadget::UploadWindow;
    if (tk::IsWindow(w)) {
        // What was typed into the open form stays.
        tk::SetActiveWindow(w);
        return;
    }
    // The window opens invisible and is shown only at the end, after every gadget exists and the
    // boxes carry the main window's states; if it cannot open, nothing is built.
    if (!tk::OpenWindow(w, 0, 0, 600, 470, "Tekavo - Upload REGEX",
                        tk::WindowSystemMenu | tk::WindowScreenCentered | tk::WindowTool |
                            tk::WindowInvisible)) {
        return;
    }
    // An empty placeholder; ShowAsRichText later puts the rules canvas in its place.
    tk::TextGadget(gadget::UploadRules, w, 10, 10, 580, 130, "");
    tk::TextGadget(gadget::UploadRegexLabel, w, 10, 160, 580, 20, "REGEX:");
    struct Option {
        int form, main;
        const char* text;
    };
    const Option options[] = {{gadget::UploadDotAll, gadget::DotAll, "DotAll"},
                              {gadget::UploadExtended, gadget::Extended, "Extended"},
                              {gadget::UploadMultiLine, gadget::MultiLine, "MultiLine"},
                              {gadget::UploadAnyNewLine, gadget::AnyNewLine, "AnyNewLine"},
                              {gadget::UploadNoCase, gadget::NoCase, "NoCase"}};
    // The five boxes stack 15 pixels apart from y 180, so the last one ends at 255. That is level
    // with the foot of the expression box beside them (180 + 75).
    int y = 180;
    for (const Option& option : options) {
        tk::CheckBoxGadget(option.form, w, 475, y, 115, 15, option.text);
        y += 15;
    }
    // Sits left of the option column: it spans x 10 to 465, which leaves 10 pixels before the
    // boxes at 475.
    tk::TextGadget(gadget::UploadExpression, w, 10, 180, 455, 75, "");
    tk::CheckBoxGadget(gadget::UploadUpdate, w, 10, 270, 390, 20,
                       "This is an update for an already uploaded REGEX");
    tk::TextGadget(gadget::UploadTitleLabel, w, 10, 300, 280, 20, "Title:");
    tk::TextGadget(gadget::UploadAuthorLabel, w, 300, 300, 140, 20, "Author:");
    tk::TextGadget(gadget::UploadPasswordLabel, w, 450, 300, 140, 20, "Password:");
    tk::StringGadget(gadget::UploadTitle, w, 10, 320, 280, 20, "");
    tk::StringGadget(gadget::UploadAuthor, w, 300, 320, 140, 20, "");
    tk::StringGadget(gadget::UploadPassword, w, 450, 320, 140, 20, "", tk::StringPassword);
    tk::TextGadget(gadget::UploadDescriptionLabel, w, 10, 350, 580, 20, "Description:");
    tk::MultiLineTextGadget(gadget::UploadDescription, w, 10, 370, 580, 50);
    tk::ButtonGadget(gadget::UploadButton, w, 410, 440, 90, 20, "Upload");
    tk::ButtonGadget(gadget::UploadCancel, w, 500, 440, 90, 20, "Cancel");

    // The framed texts become rich-text canvases of the same place; a single backslash of the
    // expression would open a markup tag.
    ShowAsRichText(gadget::UploadRules, UploadRulesText);
    // Each backslash is doubled before the canvas sees it, so "\d+" goes in as "\\d+".
    ShowAsRichText(gadget::UploadExpression,
                   ReplaceAll(Scintilla_GetText(gadget::RegexEditor, 0), "\\", "\\\\"));
    // Set after ShowAsRichText, so that in this form only the expression is drawn in the canvas
    // monospace font.
    SetGadgetExtensionAttribute(gadget::UploadExpression, 8, CanvasMonospaceFont);
    // Screen readers hear each field by the text beside it: the rules by their heading, the
    // others by their labels. The canvases' numbers are handed out anew at each opening.
    for (const auto& [field, label] : kLabelledBy) tk::SetGadgetLabel(field, label);
    // Labels the expression's canvas with the "REGEX:" text above it.
    tk::LabelGadgetOnce(CanvasTextCanvas(gadget::UploadExpression), gadget::UploadRegexLabel);
    const std::string_view rules = UploadRulesText;
    // The name is the heading's plain text. Should the rules hold no line break, find gives npos
    // and substr takes the whole text.
    tk::SetGadgetAccessibleName(CanvasTextCanvas(gadget::UploadRules),
                                MarkupPlainText(rules.substr(0, rules.find('\n'))));
    // The options as the main window's boxes of the same names have them.
    for (int main = gadget::DotAll; main <= gadget::NoCase; ++main) {
        for (const Option& option : options) {
            if (tk::GetGadgetText(main) == option.text) {
                // Copies the ticked state at the moment of opening. Later changes in the main
                // window are not carried over while the form stays open, since a second call
                // returns early.
                tk::SetGadgetState(option.form, tk::GetGadgetState(main));
            }
        }
    }
    // Shown only now, once the form is complete.
    tk::HideWindow(w, false);
}
