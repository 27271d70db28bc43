// PCRE patterns for the editor wrapper: compiled in UTF-8 mode, studied for the JIT, matched by
// the JIT with a stack of its own, and by the interpreter with match and recursion limits when
// the JIT cannot finish. Byte offsets become code-point positions while iterating.
#include "editor/scintilla_regex.h"

#include <pcre.h>

#include "editor/scintilla_text.h"
#include "foundation/callstack.h"
#include "foundation/regex_extract.h"
#include "toolkit/regex.h"
#include "toolkit/toolkit.h"

struct ScintillaRegex {
    pcre* code = nullptr;
    pcre_extra* extra = nullptr;
    int groups = 0;
};

namespace {

constexpr int kJitStackStart = 32 * 1024;
constexpr int kJitStackMax = 4 * 1024 * 1024;
// The interpreter recurses on the C stack: keep its depth well inside the thread's stack.
constexpr unsigned long kInterpreterMatchLimit = 10000000;
constexpr unsigned long kInterpreterRecursionLimit = 4000;

pcre_jit_stack* JitStack() {
    static pcre_jit_stack* stack = pcre_jit_stack_alloc(kJitStackStart, kJitStackMax);
    return stack;
}

int Execute(const ScintillaRegex& regex, const std::string& text, int start, int* ovector,
            int size) {
    int rc = pcre_exec(regex.code, regex.extra, text.data(), static_cast<int>(text.size()), start,
                       PCRE_NO_UTF8_CHECK, ovector, size);
    if (rc != PCRE_ERROR_JIT_STACKLIMIT) return rc;
    pcre_extra limited{};
    if (regex.extra) limited = *regex.extra;
    limited.flags &= ~static_cast<unsigned long>(PCRE_EXTRA_EXECUTABLE_JIT);
    limited.flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    limited.match_limit = kInterpreterMatchLimit;
    limited.match_limit_recursion = kInterpreterRecursionLimit;
    return pcre_exec(regex.code, &limited, text.data(), static_cast<int>(text.size()), start,
                     PCRE_NO_UTF8_CHECK, ovector, size);
}

// Turns rising byte offsets into code-point positions without counting from the start again.
class PositionCounter {
  public:
    explicit PositionCounter(const std::string& text) : text_(text) {}
    int64_t At(int64_t byte) {
        if (byte < byte_) return chars_ - Count(byte, byte_);
        chars_ += Count(byte_, byte);
        byte_ = byte;
        return chars_;
    }

  private:
    int64_t Count(int64_t from, int64_t to) const {
        int64_t n = 0;
        for (int64_t i = from; i < to; ++i) n += (static_cast<uint8_t>(text_[i]) & 0xC0) != 0x80;
        return n;
    }
    const std::string& text_;
    int64_t byte_ = 0;
    int64_t chars_ = 0;
};

}  // namespace

ScintillaRegex* ScintillaCreateRegex(const std::string& pattern, int options) {
    const char* error = nullptr;
    int offset = 0;
    pcre* code = pcre_compile(pattern.c_str(), options | PCRE_UTF8 | PCRE_NO_UTF8_CHECK, &error,
                              &offset, nullptr);
    if (!code) return nullptr;
    auto* regex = new ScintillaRegex;
    regex->code = code;
    regex->extra = pcre_study(code, PCRE_STUDY_JIT_COMPILE, &error);
    if (regex->extra) pcre_assign_jit_stack(regex->extra, nullptr, JitStack());
    pcre_fullinfo(code, regex->extra, PCRE_INFO_CAPTURECOUNT, &regex->groups);
    return regex;
}

void ScintillaFreeRegex(ScintillaRegex* regex) {
    if (!regex) return;
    if (regex->extra) pcre_free_study(regex->extra);
    pcre_free(regex->code);
    delete regex;
}

int64_t ScintillaRegexGroupCount(const ScintillaRegex& regex) { return regex.groups; }

std::recursive_mutex& ScintillaRegexMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

bool ScintillaForEachMatch(const ScintillaRegex* regex, const std::string& text,
                           const std::function<bool(const ScintillaRegexMatch&)>& visit) {
    if (!regex || !regex->code) return false;
    std::lock_guard<std::recursive_mutex> lock(ScintillaRegexMutex());
    std::vector<int> ovector(static_cast<size_t>(regex->groups + 1) * 3);
    ScintillaRegexMatch match;
    match.groups.resize(static_cast<size_t>(regex->groups) + 1);
    PositionCounter positions(text);
    const int size = static_cast<int>(ovector.size());
    int start = 0;
    while (start <= static_cast<int>(text.size())) {
        int rc = Execute(*regex, text, start, ovector.data(), size);
        if (rc == PCRE_ERROR_NOMATCH) break;
        if (rc < 0) {
            LogWarning("Regular expression matching stopped with PCRE error " + std::to_string(rc));
            break;
        }
        for (size_t g = 0; g < match.groups.size(); ++g) {
            auto& span = match.groups[g];
            int from = ovector[2 * g], to = ovector[2 * g + 1];
            if (static_cast<int>(g) >= (rc == 0 ? size / 3 : rc) || from < 0) {
                span = {};
                continue;
            }
            span.byteStart = from;
            span.byteLength = to - from;
            span.start = positions.At(from);
            span.length = positions.At(to) - span.start;
        }
        if (!visit(match)) break;
        int end = ovector[1];
        if (end == ovector[0]) {
            // After an empty match the search goes on one whole character further.
            if (end >= static_cast<int>(text.size())) break;
            end += static_cast<int>(GetUtf8CharacterLength(static_cast<uint8_t>(text[end])));
        }
        start = end;
    }
    return true;
}

int64_t ScintillaResolveGroup(const ScintillaRegex& regex, int64_t group) {
    if (group == -1) {
        group = regex.groups;
        return group > 1 ? 0 : group;
    }
    if (group < 0 || regex.groups < group) return 0;
    return group;
}

void ScintillaForEachMatchRange(int64_t gadget, const ScintillaRegex* regex, int64_t group,
                                int64_t limit, int64_t value, int64_t altValue,
                                const std::function<void(int64_t, int64_t, int64_t)>& apply) {
    std::string text = Scintilla_GetText(gadget, 0);
    if (!regex) return;
    size_t chosen = static_cast<size_t>(ScintillaResolveGroup(*regex, group));
    int64_t n = 0;
    ScintillaForEachMatch(regex, text, [&](const ScintillaRegexMatch& match) {
        if (limit != tk::kNone && n >= limit) return false;
        const auto& span = match.groups[chosen];
        // A group that did not take part styles nothing.
        bool alternate = (n & 1) && altValue != tk::kNone;
        if (span.start >= 0) apply(span.start, span.length, alternate ? altValue : value);
        ++n;
        return true;
    });
}

void ScintillaForEachMatchRange(int64_t gadget, int regex, int64_t group, int64_t limit,
                                int64_t value, int64_t altValue,
                                const std::function<void(int64_t, int64_t, int64_t)>& apply) {
    if (!tk::IsRegularExpression(regex)) return;
    std::string text = Scintilla_GetText(gadget, 0);
    std::lock_guard<std::recursive_mutex> lock(RegexMutex);
    tk::RegexMatcher matcher(regex, text);
    const int64_t groups = matcher.GroupCount();
    int64_t chosen = group;
    if (group == -1) chosen = groups > 1 ? 0 : groups;
    else if (group < 0 || groups < group) chosen = 0;
    const int g = static_cast<int>(chosen);
    for (int64_t n = 0; matcher.NextMatch(); ++n) {
        if (limit != tk::kNone && n >= limit) break;
        // A group that did not take part marks nothing.
        if (!matcher.GroupMatched(g)) continue;
        int64_t start = matcher.MatchPosition() - 1;
        if (g > 0) start += matcher.GroupPosition(g) - 1;
        bool alternate = (n & 1) && altValue != tk::kNone;
        apply(start, matcher.GroupLength(g), alternate ? altValue : value);
    }
}
