// Small text operations shared across the program: the hexified-text encoding in which session
// and regex files store their text values, the hex dump it rests on, the letter-pattern
// translation of colour notations, a prefix test, and the escaping of LF, CR and TAB as visible
// tokens.
//
// Hexified text, UTF-16 form: "0000" and two upper-case digits per byte of the text's UTF-16LE
// encoding ("abc" is "0000610062006300"). 8-bit form: no prefix, two digits per UTF-16 unit of the
// text: its 8-bit form, then one zero byte for every unit above U+00FF ("abc" is "616263").
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Two upper-case hex digits per byte; length -1 covers the block's whole size (a block from
// AllocateMemoryWithCheck). A null block gives the empty text.
std::string HexifyData(const void* block, int64_t length);
std::string HexifyString(std::string_view text, bool utf16);
// A new block (the caller frees it with FreeMemory) of the bytes of the digit pairs; an odd last
// digit is ignored. Null for fewer than two characters.
void* UnHexifyData(std::string_view hex);
// Decodes either form, told apart by the "0000" prefix. Never fails and always yields valid
// UTF-8: malformed digits decode to other characters, an unpaired surrogate to U+FFFD.
std::string UnHexifyString(std::string_view hex);

// Rewrites the target pattern: each of its characters found in the source pattern takes the
// value's character at that place; with runs, a run of equal characters takes as many characters
// of the value from that place on. Blanks stay. ("$0080ff", "$BBGGRR", "#RRGGBB", runs) gives
// "#ff8000".
std::string TranslateString(std::string_view value, std::string_view source,
                            std::string_view target, bool runs);
bool StartsWith(std::string_view text, std::string_view prefix);
// LF, CR and TAB written as "{LF}", "{CR}" and "{TAB}", and back.
std::string EscapeControlChars(std::string_view text);
std::string UnescapeControlChars(std::string_view text);
// Replaces every occurrence of from (not empty) by to, in one pass from the start.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// The parts of text between the separators (an empty text gives one empty part); the views point
// into text.
std::vector<std::string_view> SplitText(std::string_view text, char separator);
