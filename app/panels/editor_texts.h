// The two editors' texts as the pipeline holds them. Each editor is read (Scintilla_GetText)
// only when a stage asks for its text and its change counter moved since the last read, into
// LastRegexText and LastSampleText,
// and every stage of a pass (the check, the token view, the result list, the visualizer) takes
// its text from there instead of reading or copying the editor again.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

// Reads the editor again when its change counter moved; true when its text then differs from
// the one held before.
bool ReadRegexEditorText();
bool ReadSampleEditorText();
// True when the sample editor changed since the previous call, from its change counter alone:
// a keystroke in a sample of many megabytes neither copies nor compares it. The text is read
// when a stage needs it.
bool SampleEditorChangedSinceLastLook();
// The editor's whole text, read first when it changed.
const std::string& RegexEditorText();
const std::string& SampleEditorText();
// The sample text as last read while the editor has not changed since, else nullptr: for a
// reader that must not take a change from the pipeline (which would then miss it).
const std::string* HeldSampleTextIfCurrent();
// Moves on whenever the held sample text changes (or is forgotten): equal versions mean the
// same text.
uint64_t SampleTextVersion();
// The next read reads both editors whatever their change counters say (a new start).
void ForgetEditorTexts();

// The text the results are taken from: the sample editor's text, with CR LF and CR turned into
// LF while "Normalize LFs" is ticked. A text without CR is its own normal form and is not copied;
// a normalised copy is kept while the sample and the box stay as they are.
const std::string& SearchedSampleText();
// The same text shared: a holder keeps it as it is while the sample changes (no copy of its own).
const std::shared_ptr<const std::string>& SharedSearchedSampleText();
// Equal for two searches of the same text: the sample's version and whether it was normalised.
struct SearchedTextVersion {
    uint64_t sample = 0;
    bool normalized = false;
    bool operator==(const SearchedTextVersion&) const = default;
};
SearchedTextVersion SearchedSampleTextVersion();
