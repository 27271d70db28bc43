// The input requester's history file, as plain functions over its bytes: the stored list of a
// key, the entries the combo box offers, and the file's new bytes after a text was accepted;
// and the rule for when the file may be read at all.
//
// The file is UTF-8 with a byte-order mark; each line (ended by LF) holds a key, a TAB and the
// key's entries joined by "|", newest first. The key is the running executable's path, "-" and
// the caller's history name.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The value of maxEntries that keeps every entry.
constexpr int64_t kHistoryUnlimited = -65535;

// One-line texts a person typed, a short list per program and history name: a larger file is no
// history file, and reading it whole would hold up the requester's opening.
constexpr uint64_t kMaxInputHistoryFileBytes = 16u << 20;

// The history file's bytes when the file may be used: a missing file, also one behind a link to
// nothing, reads as empty (a write then makes it, at the link's target, as every file the program
// writes); one that cannot be read as a regular file (no read permission, a pipe, a device, a
// folder, a link without end) or that holds more than kMaxInputHistoryFileBytes is neither read
// nor written: nullopt, with the reason in *reason.
std::optional<std::string> ReadInputHistoryFile(const std::string& path, std::string* reason);

// The history file's key for the executable and the history name.
std::string InputHistoryKey(std::string_view program, std::string_view history);
// The file's lines: the byte-order mark skipped, each line decoded as UTF-8 (invalid bytes
// become U+FFFD) without its LF (or CR LF). A rewrite keeps the stored bytes of other lines. The
// text after the last LF is a line only when it is not empty.
std::vector<std::string> InputHistoryLines(std::string_view fileBytes);
// The stored list of the key's line (the first line whose text before its first TAB is the key):
// the text after that TAB up to the next TAB; nullopt when no line has the key.
std::optional<std::string> StoredInputHistory(std::string_view fileBytes, std::string_view key);
// The entries the combo box offers, in order: defaultText first when it is not empty, then the
// elements of entries ("|"-separated, the caller's first and the stored ones after them) cleaned
// ("||" read as "|", "|" off both ends, elements up to the first empty one, each text once),
// sorted ascending with case ignored when sort is set, without any equal to defaultText.
std::vector<std::string> OfferedInputEntries(std::string_view defaultText, std::string_view entries,
                                             bool sort);
// The file's bytes after text was accepted under key: the key's line (appended when missing)
// holds text first, then its earlier entries other than text, at most maxEntries of them
// (kHistoryUnlimited: all); every other line stays byte for byte. nullopt when the file is to stay
// as it is: an empty text, a text with TAB, LF or CR (the format could not hold it and would lose
// the later entries), or a maxEntries of 0 or below other than kHistoryUnlimited.
std::optional<std::string> InputHistoryAfterAccept(std::string_view fileBytes, std::string_view key,
                                                   std::string_view text, int64_t maxEntries);
