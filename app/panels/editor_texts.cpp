// Reading the editors once per change and the searched form of the sample.
#include "app/panels/editor_texts.h"

#include <utility>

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

// The normalised copy of the sample and the version it was made from.
std::string g_normalized;
uint64_t g_normalizedVersion = UINT64_MAX;
// Whether the held sample has a CR, and for which version.
bool g_sampleHasCr = false;
uint64_t g_crCheckedVersion = UINT64_MAX;

bool ReadEditor(int gadgetNumber, uint64_t& lastChanges, std::string& lastText) {
    const uint64_t changes = Scintilla_GetChangeCounter(gadgetNumber);
    if (changes == lastChanges) return false;
    lastChanges = changes;
    std::string text = Scintilla_GetText(gadgetNumber, 0);
    if (text == lastText) return false;
    lastText = std::move(text);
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
    return ReadEditor(gadget::RegexEditor, g_regexChanges, LastRegexText);
}

bool ReadSampleEditorText() {
    if (!ReadEditor(gadget::SampleEditor, g_sampleChanges, LastSampleText)) return false;
    ++g_sampleVersion;
    return true;
}

const std::string& RegexEditorText() {
    ReadRegexEditorText();
    return LastRegexText;
}

const std::string& SampleEditorText() {
    ReadSampleEditorText();
    return LastSampleText;
}

uint64_t SampleTextVersion() {
    ReadSampleEditorText();
    return g_sampleVersion;
}

void ForgetEditorTexts() {
    g_regexChanges = UINT64_MAX;
    g_sampleChanges = UINT64_MAX;
    ++g_sampleVersion;
    g_normalized.clear();
    g_normalized.shrink_to_fit();
    g_normalizedVersion = UINT64_MAX;
}

const std::string& SearchedSampleText() {
    const std::string& sample = SampleEditorText();
    if (!Normalizing()) return sample;
    if (g_normalizedVersion != g_sampleVersion) {
        g_normalized = NormalizeLineFeeds(sample);
        g_normalizedVersion = g_sampleVersion;
    }
    return g_normalized;
}

SearchedTextVersion SearchedSampleTextVersion() {
    const uint64_t version = SampleTextVersion();
    return SearchedTextVersion{version, Normalizing()};
}
