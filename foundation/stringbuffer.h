// Stringbuffer: a growable UTF-16 text buffer in which long texts are assembled with one copy of
// each appended piece. The caller owns it from NewStringbuffer to FreeStringbuffer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct Stringbuffer {
    char16_t* data;  // memory block holding the text's UTF-16 units and a zero unit after them
    int64_t used;    // bytes of text in data
};

// The first data block's size; it grows by at least this much.
constexpr int64_t kStringbufferStep = 1000000;

Stringbuffer* NewStringbuffer();
int StringbufferAppend(Stringbuffer* buffer, std::string_view text);
// Appends the text followed by CR LF.
int StringbufferAppendN(Stringbuffer* buffer, std::string_view text);
std::string Stringbuffer2String(const Stringbuffer* buffer);
// Frees the data block and then the record.
int FreeStringbuffer(Stringbuffer* buffer);
