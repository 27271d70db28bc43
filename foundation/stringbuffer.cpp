// The growable UTF-16 text buffer.
#include "foundation/stringbuffer.h"

#include <string>

#include "foundation/callstack.h"
#include "foundation/memory.h"
#include "platform/unicode.h"

namespace {

// Makes room for `bytes` more bytes of text and the zero unit after them. The block grows by
// half its size (at least one step, in whole steps), so that building a long text one
// character at a time stays linear.
void Reserve(Stringbuffer* buffer, int64_t bytes) {
    int64_t size = MemorySize(buffer->data);
    if (size > buffer->used + bytes) return;
    while (size <= buffer->used + bytes) {
        int64_t growth = size / 2 / kStringbufferStep * kStringbufferStep;
        size += growth < kStringbufferStep ? kStringbufferStep : growth;
    }
    void* grown = ResizeMemory(buffer->data, size, false);
    if (!grown) {
        // The old block stays the buffer's; without room the text cannot go on.
        ErrorWithCallstack(
            "Not enough memory available to allocate " + std::to_string(size) + " bytes!", true);
    }
    buffer->data = static_cast<char16_t*>(grown);
}

void Append(Stringbuffer* buffer, std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        Reserve(buffer, int64_t(text.size()) * 2);
        char16_t* out = buffer->data + buffer->used / 2;
        for (char c : text) *out++ = static_cast<char16_t>(c);
        *out = 0;
        buffer->used += int64_t(text.size()) * 2;
        return;
    }
    const std::u16string units = utf::ToUtf16(text);
    Reserve(buffer, int64_t(units.size()) * 2);
    char16_t* out = buffer->data + buffer->used / 2;
    for (char16_t u : units) *out++ = u;
    *out = 0;
    buffer->used += int64_t(units.size()) * 2;
}

}  // namespace

Stringbuffer* NewStringbuffer() {
    CallstackScope s("NewStringbuffer");
    auto* buffer = static_cast<Stringbuffer*>(AllocateMemoryWithCheck(sizeof(Stringbuffer)));
    buffer->data =
        static_cast<char16_t*>(AllocateMemoryWithCheck(kStringbufferStep, kMemoryNoClear));
    buffer->used = 0;
    return buffer;
}

int StringbufferAppend(Stringbuffer* buffer, std::string_view text) {
    CallstackScope s("StringbufferAppend");
    Append(buffer, text);
    return 0;
}

int StringbufferAppendN(Stringbuffer* buffer, std::string_view text) {
    CallstackScope s("StringbufferAppendN");
    Append(buffer, text);
    Append(buffer, "\r\n");
    return 0;
}

std::string Stringbuffer2String(const Stringbuffer* buffer) {
    CallstackScope s("Stringbuffer2String");
    return utf::FromUtf16(buffer->data, static_cast<size_t>(buffer->used / 2));
}

int FreeStringbuffer(Stringbuffer* buffer) {
    CallstackScope s("FreeStringbuffer");
    if (!buffer) return 0;
    FreeMemory(buffer->data);
    FreeMemory(buffer);
    return 0;
}
