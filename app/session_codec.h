// The keys of session, regex and preferences files as plain functions over the key = value
// document, free of GTK: what is written in which order, what is read with which default, and
// the small path and title texts around them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "app/preferences.h"
#include "platform/keyvalue_file.h"

// A session as the files hold it: the expression, the seven option boxes in file order, the
// Group-ID and the sample data. The snapshot of the modified state keeps its numbers in 8 bits.
struct SessionFields {
    std::string regex;
    int8_t anyNewLine = 0;
    int8_t dotAll = 0;
    int8_t extended = 0;
    int8_t multiLine = 0;
    int8_t noCase = 0;
    int8_t refresh = 0;
    int8_t normalizeLfs = 0;
    int8_t groupId = 0;
    std::string sample;

    bool operator==(const SessionFields&) const = default;
};

constexpr int kGroupIdMinimum = -2;
constexpr int kGroupIdMaximum = 99;
int8_t ClampGroupId(int64_t value);

// The expression and its options, in file order (a regex file holds just these). Texts go in
// hexified with the UTF-16 flag (HexifyString's form).
template <class Sink>
void WriteRegexKeys(Sink& file, const SessionFields& s) {
    file.WriteHexifiedText("regex", s.regex);
    file.WriteInteger("anynewline", s.anyNewLine);
    file.WriteInteger("dotall", s.dotAll);
    file.WriteInteger("extended", s.extended);
    file.WriteInteger("multiline", s.multiLine);
    file.WriteInteger("nocase", s.noCase);
    file.WriteInteger("refresh", s.refresh);
    file.WriteInteger("normalize_lfs", s.normalizeLfs);
}

// The ten keys of a session file in their order, the sample data from where it lies (a file's
// sink writes it when the file is closed: it must stay as it is until then).
template <class Sink>
void WriteSessionKeys(Sink& file, const SessionFields& s, std::string_view sample) {
    WriteRegexKeys(file, s);
    file.WriteInteger("groupid", s.groupId);
    file.WriteHexifiedText("sampledata", sample);
}
template <class Sink>
void WriteSessionKeys(Sink& file, const SessionFields& s) {
    WriteSessionKeys(file, s, s.sample);
}

// True when the file holds at least one of the regex-file keys: one without any is no regex file.
bool HasRegexKeys(const tk::KeyValueDocument& file);
// Reads the regex-file keys into s (the Group-ID and the sample stay as they are).
void ReadRegexKeys(const tk::KeyValueDocument& file, SessionFields& s);
// Reads every session key; missing keys take their defaults ("Refresh" and "Normalize LFs"
// ticked, everything else empty or 0).
SessionFields ReadSessionKeys(const tk::KeyValueDocument& file);

template <class Sink>
void WritePreferenceKeys(Sink& file, const PreferencesRecord& p) {
    file.WriteInteger("previously_used_build", p.previously_used_build);
    file.WriteInteger("line_wrap", p.line_wrap);
    file.WriteInteger("show_tokens", p.show_tokens);
}
PreferencesRecord ReadPreferenceKeys(const tk::KeyValueDocument& file);

// The answer of a save requester with the extension appended when the lower-cased answer does
// not hold it anywhere ("a.session.txt" and "A.SESSION" stay as they are).
std::string WithFileExtension(const std::string& answer, std::string_view extension);
// The part after the last "/" and the part up to and including it.
std::string FilePartOf(const std::string& path);
std::string DirectoryPartOf(const std::string& path);
// "Tekavo - [name]", or "Tekavo - [name*]" when modified.
std::string SessionWindowTitle(const std::string& sessionPath, bool modified);
