// PCRE 8 behind numbered expressions: compile, JIT study with its own stack, the interpreter as
// fallback under limits, and the match iteration with incremental character positions.
#include "platform/pcre_regex.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "platform/unicode.h"

namespace tk {

struct RegexObject {
    pcre* code = nullptr;
    pcre_extra* study = nullptr;  // PCRE's study data and JIT code, may be null
    pcre_extra jit{};             // study data, JIT code and the match limit
    pcre_extra interpreter{};     // the same without JIT code, with the recursion limit too
    bool hasJit = false;
    int groups = 0;

    ~RegexObject() {
        if (study) pcre_free_study(study);
        if (code) pcre_free(code);
    }
};

namespace {

constexpr unsigned long kMatchLimit = 10000000;
constexpr int kJitStackStart = 64 * 1024;
// The callout in front of every pattern makes backtracking frames larger; 8 MB lets the JIT go
// at least as deep as a plain pattern on 4 MB.
constexpr int kJitStackMax = 8 * 1024 * 1024;

std::mutex g_registryMutex;
std::unordered_map<int, std::shared_ptr<RegexObject>> g_registry;
int g_nextNumber = kFirstDynamicRegex;
std::string g_lastError;
int64_t g_lastErrorOffset = -1;
RegexWarningHandler g_warningHandler = nullptr;
std::atomic<int64_t> g_timeBudgetMs{kRegexTimeBudgetMs};

// A coarse clock is enough for a budget of seconds and costs a few nanoseconds, which matters
// because it is read at every start position.
int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '=';
}

// The pattern with a callout in front, so that PCRE calls back at every start position it tries
// and the time budget can end a long examination. Settings such as (*UTF8) or (*CRLF) must stay
// at the very beginning, so the callout goes after them. A callout changes no match: it consumes
// nothing and, as the first item, leaves PCRE's start-up optimisations in place.
std::string WithStartCallout(const std::string& pattern) {
    size_t at = 0;
    while (pattern.compare(at, 2, "(*") == 0) {
        size_t end = at + 2;
        while (end < pattern.size() && IsNameCharacter(pattern[end])) ++end;
        if (end == at + 2 || end >= pattern.size() || pattern[end] != ')') break;
        const std::string name = pattern.substr(at + 2, end - at - 2);
        // Backtracking verbs are part of the match, not settings.
        if (name == "ACCEPT" || name == "FAIL" || name == "F" || name == "COMMIT" ||
            name == "PRUNE" || name == "SKIP" || name == "THEN") {
            break;
        }
        at = end + 1;
    }
    return pattern.substr(0, at) + "(?C)" + pattern.substr(at);
}

// One JIT stack per thread, made on first use and released with the thread.
struct JitStack {
    pcre_jit_stack* stack = nullptr;
    ~JitStack() {
        if (stack) pcre_jit_stack_free(stack);
    }
};
thread_local JitStack t_jitStack;

pcre_jit_stack* JitStackCallback(void*) {
    if (!t_jitStack.stack) t_jitStack.stack = pcre_jit_stack_alloc(kJitStackStart, kJitStackMax);
    return t_jitStack.stack;
}

// The interpreter recurses on the C stack: PCRE reports its frame size, and the limit keeps the
// deepest recursion within half of this thread's stack.
unsigned long RecursionLimit() {
    thread_local unsigned long limit = [] {
        size_t stackSize = 8u << 20;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            size_t size = 0;
            if (pthread_attr_getstacksize(&attr, &size) == 0 && size > 0) stackSize = size;
            pthread_attr_destroy(&attr);
        }
        int frame = -pcre_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
        if (frame < 256) frame = 1024;  // no measurement: assume a large frame
        return static_cast<unsigned long>(stackSize / 2 / static_cast<size_t>(frame));
    }();
    return limit;
}

std::shared_ptr<RegexObject> Find(int regex) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto it = g_registry.find(regex);
    return it == g_registry.end() ? nullptr : it->second;
}

thread_local RegexBudget* t_sharedBudget = nullptr;

const char* ErrorName(int rc) {
    switch (rc) {
        case PCRE_ERROR_MATCHLIMIT:
            return "match limit reached";
        case PCRE_ERROR_RECURSIONLIMIT:
            return "recursion limit reached";
        case PCRE_ERROR_JIT_STACKLIMIT:
            return "JIT stack limit reached";
        case PCRE_ERROR_NOMEMORY:
            return "out of memory";
        case PCRE_ERROR_BADUTF8:
            return "invalid UTF-8";
        case PCRE_ERROR_CALLOUT:
            return "time limit reached";
        default:
            return "match error";
    }
}

}  // namespace

int RegexCallout(pcre_callout_block* block);

int CreateRegularExpression(std::string_view pattern, unsigned options) {
    std::string valid;
    if (!utf::IsValid(pattern)) {
        valid = utf::MakeValid(pattern);
        pattern = valid;
    }
    // PCRE wants a terminated pattern; a zero byte in it would end it early.
    const std::string terminated(pattern);
    const char* error = nullptr;
    int offset = 0;
    pcre* code =
        pcre_compile(terminated.c_str(), static_cast<int>(options) | PCRE_UTF8 | PCRE_NO_UTF8_CHECK,
                     &error, &offset, nullptr);
    if (!code) {
        g_lastError = error ? error : "unknown error";
        const size_t at = std::min(static_cast<size_t>(offset < 0 ? 0 : offset), pattern.size());
        g_lastErrorOffset = utf::CountCodePoints(pattern.data(), pattern.data() + at);
        return 0;
    }
    g_lastError.clear();
    g_lastErrorOffset = -1;
    pcre_callout = RegexCallout;
    // Errors and their offsets come from the pattern as written; matching uses the guarded form.
    if (pcre* guarded = pcre_compile(WithStartCallout(terminated).c_str(),
                                     static_cast<int>(options) | PCRE_UTF8 | PCRE_NO_UTF8_CHECK,
                                     &error, &offset, nullptr)) {
        pcre_free(code);
        code = guarded;
    }

    auto object = std::make_shared<RegexObject>();
    object->code = code;
    pcre_fullinfo(code, nullptr, PCRE_INFO_CAPTURECOUNT, &object->groups);
    const char* studyError = nullptr;
    object->study = pcre_study(code, PCRE_STUDY_JIT_COMPILE, &studyError);
    if (object->study) {
        object->jit = *object->study;
        int jit = 0;
        if (pcre_fullinfo(code, object->study, PCRE_INFO_JIT, &jit) == 0 && jit) {
            object->hasJit = true;
            pcre_assign_jit_stack(object->study, JitStackCallback, nullptr);
        }
    }
    object->jit.flags |= PCRE_EXTRA_MATCH_LIMIT;
    object->jit.match_limit = kMatchLimit;
    object->interpreter = object->jit;
    object->interpreter.flags &= ~static_cast<unsigned long>(PCRE_EXTRA_EXECUTABLE_JIT);
    object->interpreter.executable_jit = nullptr;
    object->interpreter.flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    object->interpreter.match_limit_recursion = RecursionLimit();

    std::lock_guard<std::mutex> lock(g_registryMutex);
    const int number = g_nextNumber++;
    g_registry[number] = std::move(object);
    return number;
}

std::string RegularExpressionError() { return g_lastError; }
int64_t RegularExpressionErrorOffset() { return g_lastErrorOffset; }

bool IsRegularExpression(int regex) { return Find(regex) != nullptr; }

void FreeRegularExpression(int regex) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_registry.erase(regex);  // a running examination keeps its own reference
}

int CountRegularExpressionGroups(int regex) {
    auto object = Find(regex);
    return object ? object->groups : -1;
}

bool MatchRegularExpression(int regex, std::string_view text) {
    RegexMatcher matcher(regex, text, RegexMatcher::Report::WholeMatch);
    return matcher.NextMatch();
}

std::string ReplaceRegularExpression(int regex, std::string_view text,
                                     std::string_view replacement) {
    RegexMatcher matcher(regex, text, RegexMatcher::Report::WholeMatch);
    if (!matcher.Valid()) return {};
    const std::string_view subject = matcher.Subject();
    std::string out;
    int64_t copied = 0;
    while (matcher.NextMatch()) {
        out.append(subject.substr(copied, matcher.GroupByteStart(0) - copied));
        out.append(replacement);
        copied = matcher.GroupByteEnd(0);
    }
    out.append(subject.substr(copied));
    return out;
}

void SetRegexWarningHandler(RegexWarningHandler handler) { g_warningHandler = handler; }

namespace testing {
void SetRegexTimeBudget(int64_t ms) { g_timeBudgetMs = ms < 0 ? kRegexTimeBudgetMs : ms; }
}  // namespace testing

void RegexBudget::Restart() {
    budgetNs_ = g_timeBudgetMs.load() * 1000000;
    spentNs_ = 0;
}

RegexBudgetScope::RegexBudgetScope(RegexBudget& budget) : previous_(t_sharedBudget) {
    t_sharedBudget = &budget;
}

RegexBudgetScope::~RegexBudgetScope() { t_sharedBudget = previous_; }

std::string RegexStopReason(int error) {
    std::string name = ErrorName(error);
    if (name.ends_with(" reached")) name.resize(name.size() - 8);
    return name;
}

int RegexCallout(pcre_callout_block* block) {
    const auto* matcher = static_cast<const RegexMatcher*>(block->callout_data);
    if (!matcher) return 0;
    matcher->attemptStart_ = block->start_match;
    if (--matcher->calloutsToClock_ != 0) return 0;
    return matcher->CheckBudget();
}

int RegexMatcher::CheckBudget() const {
    calloutsToClock_ = kCalloutsPerClockReading;
    return SpentNs() + (NowNs() - execStartNs_) > budgetNs_ ? PCRE_ERROR_CALLOUT : 0;
}

void RegexMatcher::CountUpToMatch() const {
    const int64_t matchStart = ovector_[0];
    const char* base = subject_.data();
    if (ascii_) {
        countedChars_ = matchStart;
    } else if (matchStart >= countedByte_) {
        countedChars_ += utf::CountCodePoints(base + countedByte_, base + matchStart);
    } else {
        countedChars_ -= utf::CountCodePoints(base + matchStart, base + countedByte_);
    }
    countedByte_ = matchStart;
    matchPosition_ = countedChars_ + 1;
    positionKnown_ = true;
}

RegexMatcher::RegexMatcher(int regex, std::string_view text, Report report) : object_(Find(regex)) {
    if (!object_) {
        done_ = true;
        return;
    }
    groups_ = report == Report::Groups ? object_->groups : 0;
    shared_ = t_sharedBudget;
    budgetNs_ = shared_ ? shared_->budgetNs_ : g_timeBudgetMs.load() * 1000000;
    jit_ = object_->jit;
    interpreter_ = object_->interpreter;
    for (pcre_extra* extra : {&jit_, &interpreter_}) {
        extra->flags |= PCRE_EXTRA_CALLOUT_DATA;
        extra->callout_data = this;
    }
    ovector_.assign(static_cast<size_t>(groups_ + 1) * 3, -1);
    if (text.data() == nullptr) text = "";  // PCRE refuses a null subject even when it is empty
    if (utf::IsValid(text, &ascii_)) {
        subject_ = text;
    } else {
        owned_ = utf::MakeValid(text);
        subject_ = owned_;
    }
    if (subject_.size() > static_cast<size_t>(INT_MAX)) {
        // PCRE counts offsets in int: such a subject cannot be examined.
        error_ = PCRE_ERROR_BADLENGTH;
        done_ = true;
        Warn(error_);
    }
}

// A caller that stops reading before the end still leaves the warning of an incomplete walk.
RegexMatcher::~RegexMatcher() {
    if (error_ != 0) Warn(error_);
}

int RegexMatcher::Exec(int start) {
    const int length = static_cast<int>(subject_.size());
    const int size = static_cast<int>(ovector_.size());
    int rc = PCRE_ERROR_JIT_STACKLIMIT;
    execStartNs_ = NowNs();
    if (object_->hasJit) {
        rc = pcre_exec(object_->code, &jit_, subject_.data(), length, start, PCRE_NO_UTF8_CHECK,
                       ovector_.data(), size);
    }
    if (rc == PCRE_ERROR_JIT_STACKLIMIT) {
        rc = pcre_exec(object_->code, &interpreter_, subject_.data(), length, start,
                       PCRE_NO_UTF8_CHECK, ovector_.data(), size);
    }
    const int64_t took = NowNs() - execStartNs_;
    spentNs_ += took;
    if (shared_) shared_->spentNs_ += took;
    return rc;
}

int RegexMatcher::ResumeAfterLimit(int failedAt) {
    const int length = static_cast<int>(subject_.size());
    if (failedAt < start_) failedAt = start_;  // no callout seen: the search's own start
    const size_t lineBreak = subject_.find('\n', static_cast<size_t>(failedAt));
    int next = failedAt + limitStep_;
    if (lineBreak != std::string_view::npos && next > static_cast<int>(lineBreak) &&
        failedAt < static_cast<int>(lineBreak)) {
        next = static_cast<int>(lineBreak);
        limitStep_ = 1;
    } else {
        limitStep_ = limitStep_ < (1 << 29) ? 2 * limitStep_ : limitStep_;
        if (next > length) next = length + 1;
    }
    while (next < length && (static_cast<unsigned char>(subject_[next]) & 0xC0) == 0x80) ++next;
    return next;
}

void RegexMatcher::Warn(int rc) const {
    if (warned_) return;
    warned_ = true;
    const std::string text = "Regular expression matching stopped after " +
                             std::to_string(matches_) + " matches: " + ErrorName(rc) + " (" +
                             std::to_string(rc) + ")";
    if (g_warningHandler) {
        g_warningHandler(text);
    } else {
        std::fprintf(stderr, "Warning: %s\n", text.c_str());
    }
}

bool RegexMatcher::NextMatch() {
    if (done_) return false;
    const int length = static_cast<int>(subject_.size());
    int rc = PCRE_ERROR_NOMATCH;
    while (true) {
        if (start_ > length) {
            done_ = true;
            if (error_ != 0) Warn(error_);
            return false;
        }
        // A budget that other examinations of the same edit used up ends this one at once.
        if (shared_ && SpentNs() >= budgetNs_) {
            rc = PCRE_ERROR_CALLOUT;
        } else {
            attemptStart_ = start_;
            rc = Exec(start_);
        }
        if (rc >= 0) break;
        if (rc != PCRE_ERROR_NOMATCH && error_ == 0) error_ = rc;
        if (rc != PCRE_ERROR_MATCHLIMIT && rc != PCRE_ERROR_RECURSIONLIMIT) {
            done_ = true;
            if (error_ != 0) Warn(error_);
            return false;
        }
        start_ = ResumeAfterLimit(attemptStart_);
    }
    limitStep_ = 1;
    ++matches_;
    // 0: more groups than the vector holds (the whole match only); every slot is filled.
    const int filled = rc == 0 ? groups_ + 1 : rc;
    for (int g = filled; g <= groups_; ++g) ovector_[2 * g] = ovector_[2 * g + 1] = -1;
    const int matchStart = ovector_[0];
    // \K inside a lookahead can report an end before the start: such a match counts as empty.
    if (ovector_[1] < matchStart) ovector_[1] = matchStart;
    const int matchEnd = ovector_[1];

    positionKnown_ = false;

    int next = matchEnd;
    if (matchEnd == matchStart) {
        next = matchEnd < length ? matchEnd + static_cast<int>(utf::SequenceLength(
                                                  static_cast<unsigned char>(subject_[matchEnd])))
                                 : length + 1;
    }
    if (next <= start_) next = start_ + 1;  // every step moves on
    if (next < length) {
        // Land on a character's first byte.
        while (next < length && (static_cast<unsigned char>(subject_[next]) & 0xC0) == 0x80) ++next;
    }
    start_ = next;
    return true;
}

}  // namespace tk
