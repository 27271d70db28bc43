// Reading the editors once per change and the searched form of the sample.
#include "app/panels/editor_texts.h"

#include <string_view>

#include "app/app_state.h"
#include "app/gadget_numbers.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_text.h"
#include "regex/result_layout.h"
#include "toolkit/gadget_kinds.h"

namespace {

// Change counters of the two editors at their last read: an editor whose counter has not moved
// still holds the text read last, so its text is neither copied nor compared.
uint64_t g_regexChanges = UINT64_MAX;
uint64_t g_sampleChanges = UINT64_MAX;
uint64_t g_sampleVersion = 0;
// The sample editor's change counter at the pipeline's last look.
uint64_t g_sampleLookChanges = UINT64_MAX;

// The normalised copy of the sample and the version it was made from.
std::shared_ptr<const std::string> g_normalized;
uint64_t g_normalizedVersion = UINT64_MAX;
// Whether the held sample has a CR, and for which version.
bool g_sampleHasCr = false;
uint64_t g_crCheckedVersion = UINT64_MAX;

// The editor's text when its change counter moved and the text differs from the last one
// (compared where the editor holds it: nothing is copied for a text that stayed the same).
template <class Take>
bool ReadEditor(int gadgetNumber, uint64_t& lastChanges, const std::string& lastText, Take take) {
    const uint64_t changes = Scintilla_GetChangeCounter(gadgetNumber);
    if (changes == lastChanges) return false;
    lastChanges = changes;
    const ScintillaTextRef text(gadgetNumber);
    if (text.View() == lastText) return false;
    take(text.View());
    return true;
}

bool Normalizing() {
    if (tk::GetGadgetState(gadget::NormalizeLfs) == 0) return false;
    const std::string& sample = SampleEditorText();
    if (g_crCheckedVersion != g_sampleVersion) {
        g_sampleHasCr = sample.find('\r') != std::string::npos;
        g_crCheckedVersion = g_sampleVersion;
    }
    return g_sampleHasCr;
}

}  // namespace

bool ReadRegexEditorText() {
    return ReadEditor(gadget::RegexEditor, g_regexChanges, LastRegexText,
                      [](std::string_view text) { LastRegexText.assign(text); });
}

bool ReadSampleEditorText() {
    // The old text goes before the new one is made, unless the result list still holds it.
    if (!ReadEditor(gadget::SampleEditor, g_sampleChanges, *LastSampleText,
                    [](std::string_view text) {
                        LastSampleText = std::make_shared<const std::string>();
                        LastSampleText = std::make_shared<const std::string>(text);
                    })) {
        return false;
    }
    ++g_sampleVersion;
    return true;
}

bool SampleEditorChangedSinceLastLook() {
    const uint64_t changes = Scintilla_GetChangeCounter(gadget::SampleEditor);
    if (changes == g_sampleLookChanges) return false;
    g_sampleLookChanges = changes;
    return true;
}

const std::string& RegexEditorText() {
    ReadRegexEditorText();
    return LastRegexText;
}

const std::string& SampleEditorText() {
    ReadSampleEditorText();
    return *LastSampleText;
}

const std::string* HeldSampleTextIfCurrent() {
    if (Scintilla_GetChangeCounter(gadget::SampleEditor) != g_sampleChanges) return nullptr;
    return LastSampleText.get();
}

uint64_t SampleTextVersion() {
    ReadSampleEditorText();
    return g_sampleVersion;
}

void ForgetEditorTexts() {
    g_regexChanges = UINT64_MAX;
    g_sampleChanges = UINT64_MAX;
    g_sampleLookChanges = UINT64_MAX;
    ++g_sampleVersion;
    g_normalized.reset();
    g_normalizedVersion = UINT64_MAX;
}

const std::shared_ptr<const std::string>& SharedSearchedSampleText() {
    ReadSampleEditorText();
    if (!Normalizing()) return LastSampleText;
    if (g_normalizedVersion != g_sampleVersion) {
        g_normalized.reset();
        g_normalized = std::make_shared<const std::string>(NormalizeLineFeeds(*LastSampleText));
        g_normalizedVersion = g_sampleVersion;
    }
    return g_normalized;
}

const std::string& SearchedSampleText() { return *SharedSearchedSampleText(); }

SearchedTextVersion SearchedSampleTextVersion() {
    const uint64_t version = SampleTextVersion();
    return SearchedTextVersion{version, Normalizing()};
}
