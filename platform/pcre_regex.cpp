// PCRE 8 behind numbered expressions: compile, JIT study with its own stack, the interpreter as
// fallback under limits, and the match iteration with incremental character positions.
#include "platform/pcre_regex.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <limits>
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
    std::string pattern;  // as written, terminated, for the forms below
    unsigned options = 0;

    // The watched form (see RegexMatcher::Exec): the pattern with a callout before every item,
    // made for the first try that needs more than a slice.
    std::once_flag watchedMade;
    pcre* watched = nullptr;
    pcre_extra* watchedStudy = nullptr;
    pcre_extra watchedJit{};          // its JIT code with the match limit
    pcre_extra watchedInterpreter{};  // the same without JIT code, with the recursion limit too
    bool watchedHasJit = false;
    bool watchedReady = false;

    // The windowed examination of large subjects (see RegexMatcher::Search): whether the
    // pattern may take it, and what it needs, made on first use.
    bool windowable = false;
    std::once_flag windowsMade;
    bool windowsReady = false;
    pcre* plain = nullptr;             // the pattern without the callout
    pcre_extra* plainStudy = nullptr;  // its JIT code, complete and partial
    pcre_extra plainJit{};             // ... with the small match limit
    int tailBytes = 0;                 // the end of the subject is examined in one piece
    bool startIsMatchStart = false;    // no \K: a match begins where its attempt began

    ~RegexObject() {
        if (plainStudy) pcre_free_study(plainStudy);
        if (plain) pcre_free(plain);
        if (watchedStudy) pcre_free_study(watchedStudy);
        if (watched) pcre_free(watched);
        if (study) pcre_free_study(study);
        if (code) pcre_free(code);
    }
};

namespace {

// PCRE's own default match limit. The guarded form counts the same steps against it in the JIT
// code as the pattern as written (a callout is no step of PCRE's count); the watched form may
// count more (see RegexMatcher::Recount).
constexpr unsigned long kMatchLimit = 10000000;
// Until a try of a walk has met one of PCRE's own limits, each try runs up to them: the matches
// are PCRE's, however many steps a legitimate try needs. Once one try met a limit, the walk is a
// lower bound, as PCRE itself would have stopped there with an error; from then on a try in the
// watched form (RegexMatcher::Exec) ends on the match limit once it has taken kTrySteps steps plus
// kTryStepsPerByte for each byte of the subject it has read beyond its start position. A hopeless
// try (a repeat inside a repeat that can never match) reads its stretch of the subject at once
// and then backtracks over it without end: on a line of a few thousand bytes it ends after a few
// milliseconds of work (a step costs 6 to 20 ns) instead of the tenth of a second or so that
// PCRE's limit takes in the watched form, so a hopeless line (a few tries, see
// RegexMatcher::NextMatch) costs tens of milliseconds at most and the lines after it are reached
// within the time budget. A try that makes its way along the subject (a long match of (.|\n)*, a
// few steps a byte) stays far below its bound.
constexpr int64_t kTrySteps = 100000;
constexpr int64_t kTryStepsPerByte = 64;
constexpr int64_t kNoStepBound = std::numeric_limits<int64_t>::max();
// The guarded pattern runs its tries under a small match limit, and a try that reaches it runs
// again in the watched form (RegexMatcher::Exec). One step of PCRE's count may scan the rest of
// the subject, so the limit is this many bytes of scanning over the subject's length, within the
// bounds below: some milliseconds at most, and ordinary tries on samples of a few KB stay below
// it.
constexpr int64_t kSliceScanBytes = 16 << 20;
constexpr unsigned long kSliceMatchLimitMin = 10;
constexpr unsigned long kSliceMatchLimitMax = 10000;

// A small match limit for searches over the given number of bytes (see kSliceScanBytes).
unsigned long SliceMatchLimit(int64_t bytes, unsigned long most) {
    const int64_t limit = kSliceScanBytes / std::max<int64_t>(bytes, 1);
    return static_cast<unsigned long>(std::clamp<int64_t>(
        limit, static_cast<int64_t>(kSliceMatchLimitMin), static_cast<int64_t>(most)));
}
// What a callout of the watched form returns once the search moved on to the next start
// position (any negative number PCRE does not use itself).
constexpr int kMovedOn = -1000;
constexpr int kJitStackStart = 64 * 1024;
// The callout in front of every pattern makes backtracking frames larger (up to 1.7 times, where
// the JIT keeps the last capture for the callout): 16 MB lets the JIT go at least as deep as a
// plain pattern on the 8 MB a program typically gives PCRE's JIT.
constexpr int kJitStackMax = 16 * 1024 * 1024;

std::mutex g_registryMutex;
std::unordered_map<int, std::shared_ptr<RegexObject>> g_registry;
int g_nextNumber = kFirstDynamicRegex;
std::string g_lastError;
int64_t g_lastErrorOffset = -1;
RegexWarningHandler g_warningHandler = nullptr;
std::atomic<int64_t> g_timeBudgetMs{kRegexTimeBudgetMs};

// The windowed examination (RegexMatcher::Search). A window of the subject is searched with the
// callout-free pattern under a small match limit, so one window costs at most its size times that
// limit and the clock is read between windows; where the small limit is not enough, the guarded
// search takes over.
constexpr int kWindowBytes = 16 * 1024;
constexpr int kWindowGrowth = 64;  // a window grows (for one long match) to this many times
constexpr unsigned long kWindowMatchLimit = 1000;
// Subjects smaller than this take the guarded pattern alone.
constexpr size_t kWindowedSubject = 64 * 1024;
// PCRE's start-up checks for the minimum length and for a required character near the end of the
// subject (within 1000 bytes of it) do not run in partial matching; the end of a subject is
// therefore examined in one piece, as a whole search would.
constexpr int kRequiredCharacterReach = 2048;
std::atomic<int> g_windowBytes{0};  // a window size forced for testing, 0: none

std::atomic<testing::RegexClock> g_clock{nullptr};  // a clock set by a test, null: the real one

// A coarse clock is enough for a budget of seconds and costs a few nanoseconds, which matters
// because it is read at every start position.
int64_t NowNs() {
    if (const testing::RegexClock clock = g_clock.load(std::memory_order_relaxed)) return clock();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '=';
}

// Where the settings at the very beginning of a pattern, such as (*UTF8) or (*CRLF), end.
size_t LeadingSettingsEnd(const std::string& pattern) {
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
    return at;
}

// The pattern with a callout in front, so that PCRE calls back at every start position it tries
// and the time budget can end a long examination. Settings must stay at the very beginning, so
// the callout goes after them. A callout changes no match: it consumes nothing and, as the first
// item, leaves PCRE's start-up optimisations in place.
std::string WithStartCallout(const std::string& pattern) {
    const size_t at = LeadingSettingsEnd(pattern);
    return pattern.substr(0, at) + "(?C)" + pattern.substr(at);
}

// Whether the pattern's newline convention is one character (LF or CR). With CRLF, ANY or ANYCRLF
// PCRE skips the position between a CR and an LF when it moves to the next start position, but
// its JIT code for a pattern without the callout does not always (it may try that position after
// its fast scan for a possible first character), so such patterns keep the guarded search.
bool SingleCharacterNewline(unsigned long options) {
    constexpr unsigned long kNewlineBits = PCRE_NEWLINE_CR | PCRE_NEWLINE_LF | PCRE_NEWLINE_ANY;
    const unsigned long newline = options & kNewlineBits;
    if (newline == PCRE_NEWLINE_CR || newline == PCRE_NEWLINE_LF) return true;
    if (newline != 0) return false;
    int built = 0;
    return pcre_config(PCRE_CONFIG_NEWLINE, &built) == 0 && (built == '\n' || built == '\r');
}

// Whether windows of the subject give exactly the matches of one search over all of it: nothing
// in the pattern may depend on where a search began (\G, anchoring, "first line", start of line
// only), steer the search from one start position to the next (backtracking verbs), call out
// itself or match single bytes of a character (\C). What is only doubtful counts as present.
bool Windowable(const std::string& pattern, std::initializer_list<const pcre*> codes) {
    if (pattern.find("(*", LeadingSettingsEnd(pattern)) != std::string::npos) return false;
    for (const char* item : {"\\G", "\\C", "(?C"}) {
        if (pattern.find(item) != std::string::npos) return false;
    }
    for (const pcre* code : codes) {
        unsigned long options = 0;
        int firstFlags = 0;
        if (pcre_fullinfo(code, nullptr, PCRE_INFO_OPTIONS, &options) != 0 ||
            pcre_fullinfo(code, nullptr, PCRE_INFO_FIRSTCHARACTERFLAGS, &firstFlags) != 0 ||
            (options & (PCRE_ANCHORED | PCRE_FIRSTLINE)) != 0 || firstFlags == 2 ||
            !SingleCharacterNewline(options)) {
            return false;
        }
    }
    return true;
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

// The callout-free pattern runs on a quarter of the stack: what it matches there the guarded
// pattern matches on the whole, so a JIT stack overflow shows where it shows today.
thread_local JitStack t_plainJitStack;

pcre_jit_stack* PlainJitStackCallback(void*) {
    if (!t_plainJitStack.stack) {
        t_plainJitStack.stack = pcre_jit_stack_alloc(kJitStackStart, kJitStackMax / 4);
    }
    return t_plainJitStack.stack;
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

// Compiles and studies the watched form, once per expression: the pattern with a callout before
// each of its items (PCRE's automatic callouts), which PCRE compiles to the same items with the
// callouts between them, so a try finds what the guarded pattern's try finds, and PCRE calls
// back at every step of it, backtracking included. (Its JIT code counts every step against the
// match limit, as the interpreter does.)
void MakeWatched(RegexObject& object) {
    const char* error = nullptr;
    int offset = 0;
    object.watched = pcre_compile(
        object.pattern.c_str(),
        static_cast<int>(object.options) | PCRE_UTF8 | PCRE_NO_UTF8_CHECK | PCRE_AUTO_CALLOUT,
        &error, &offset, nullptr);
    if (!object.watched) return;
    object.watchedStudy = pcre_study(object.watched, PCRE_STUDY_JIT_COMPILE, &error);
    if (object.watchedStudy) {
        object.watchedJit = *object.watchedStudy;
        int jit = 0;
        if (pcre_fullinfo(object.watched, object.watchedStudy, PCRE_INFO_JIT, &jit) == 0 && jit) {
            object.watchedHasJit = true;
            pcre_assign_jit_stack(object.watchedStudy, JitStackCallback, nullptr);
        }
    }
    object.watchedJit.flags |= PCRE_EXTRA_MATCH_LIMIT;
    object.watchedJit.match_limit = kMatchLimit;
    object.watchedInterpreter = object.watchedJit;
    object.watchedInterpreter.flags &= ~static_cast<unsigned long>(PCRE_EXTRA_EXECUTABLE_JIT);
    object.watchedInterpreter.executable_jit = nullptr;
    object.watchedInterpreter.flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    object.watchedInterpreter.match_limit_recursion = RecursionLimit();
    object.watchedReady = true;
}

// Compiles and studies what the windowed examination needs, once per expression.
void MakeWindows(RegexObject& object) {
    const char* error = nullptr;
    int offset = 0;
    object.plain = pcre_compile(object.pattern.c_str(),
                                static_cast<int>(object.options) | PCRE_UTF8 | PCRE_NO_UTF8_CHECK,
                                &error, &offset, nullptr);
    if (!object.plain) return;
    constexpr int kStudy = PCRE_STUDY_JIT_COMPILE | PCRE_STUDY_JIT_PARTIAL_HARD_COMPILE;
    object.plainStudy = pcre_study(object.plain, kStudy, &error);
    int jit = 0;
    if (!object.plainStudy ||
        pcre_fullinfo(object.plain, object.plainStudy, PCRE_INFO_JIT, &jit) != 0 || !jit) {
        return;
    }
    pcre_assign_jit_stack(object.plainStudy, PlainJitStackCallback, nullptr);
    object.plainJit = *object.plainStudy;
    object.plainJit.flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    object.plainJit.match_limit = kWindowMatchLimit;
    object.plainJit.match_limit_recursion = RecursionLimit();
    int minLength = 0;
    if (pcre_fullinfo(object.plain, object.plainStudy, PCRE_INFO_MINLENGTH, &minLength) != 0) {
        return;
    }
    object.tailBytes = kRequiredCharacterReach + std::max(minLength, 0);
    object.startIsMatchStart = object.pattern.find("\\K") == std::string::npos;
    object.windowsReady = true;
}

// Whether the text before end ends in a character that is a line break in some newline
// convention. A window never ends so: in partial matching $ and \Z still match before a line
// break at the end of the subject, and a CR there might be half of a CRLF.
bool EndsInLineBreak(std::string_view text, int64_t end) {
    const auto byte = [&text, end](int64_t back) {
        return end >= back ? static_cast<unsigned char>(text[end - back]) : 0u;
    };
    const unsigned last = byte(1);
    if (last == '\n' || last == '\r' || last == '\v' || last == '\f') return true;
    if (last == 0x85 && byte(2) == 0xC2) return true;                             // NEL
    return (last == 0xA8 || last == 0xA9) && byte(2) == 0x80 && byte(3) == 0xE2;  // LS, PS
}

std::shared_ptr<RegexObject> Find(int regex) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto it = g_registry.find(regex);
    return it == g_registry.end() ? nullptr : it->second;
}

thread_local RegexBudget* t_sharedBudget = nullptr;
thread_local bool t_untimed = false;
constexpr int64_t kNoBudgetNs = std::numeric_limits<int64_t>::max();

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
    bool windowable = false;
    if (pcre* guarded = pcre_compile(WithStartCallout(terminated).c_str(),
                                     static_cast<int>(options) | PCRE_UTF8 | PCRE_NO_UTF8_CHECK,
                                     &error, &offset, nullptr)) {
        windowable = Windowable(terminated, {code, guarded});
        pcre_free(code);
        code = guarded;
    }

    auto object = std::make_shared<RegexObject>();
    object->code = code;
    object->windowable = windowable;
    object->pattern = terminated;
    object->options = options;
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
void SetRegexWindowBytes(int bytes) { g_windowBytes = bytes > 0 ? bytes : 0; }
void SetRegexClock(RegexClock clock) { g_clock = clock; }
}  // namespace testing

void RegexBudget::Restart() {
    wholeNs_ = budgetNs_ = g_timeBudgetMs.load() * 1000000;
    spentNs_ = 0;
}

void RegexBudget::ShareLeft(int percent) {
    const int64_t left = std::max<int64_t>(wholeNs_ - spentNs_, 0);
    budgetNs_ = std::min(spentNs_, wholeNs_) + left / 100 * percent;
}

RegexBudgetScope::RegexBudgetScope(RegexBudget& budget) : previous_(t_sharedBudget) {
    t_sharedBudget = &budget;
}

RegexBudgetScope::~RegexBudgetScope() { t_sharedBudget = previous_; }

RegexUntimedScope::RegexUntimedScope() : previous_(t_untimed) { t_untimed = true; }

RegexUntimedScope::~RegexUntimedScope() { t_untimed = previous_; }

std::string RegexStopReason(int error) {
    std::string name = ErrorName(error);
    if (name.ends_with(" reached")) name.resize(name.size() - 8);
    return name;
}

int RegexCallout(pcre_callout_block* block) {
    const auto* matcher = static_cast<const RegexMatcher*>(block->callout_data);
    if (!matcher) return 0;
    if (matcher->watchedStart_ >= 0) {
        return matcher->WatchedStep(block->start_match, block->current_position);
    }
    matcher->attemptStart_ = block->start_match;
    return matcher->CheckBudget();
}

int RegexMatcher::WatchedStep(int attempt, int position) const {
    // The watched form runs one try: the first call back from the next start position ends it.
    if (attempt != watchedStart_) {
        movedTo_ = attempt;
        return kMovedOn;
    }
    if (position > watchedFurthest_) {
        watchedFurthest_ = position;
        if (limitMet_) watchedStepBound_ = kTrySteps + kTryStepsPerByte * (position - attempt);
    }
    if (++watchedSteps_ > watchedStepBound_) return PCRE_ERROR_MATCHLIMIT;
    if (--calloutsToClock_ != 0) return 0;
    calloutsToClock_ = kWatchedCalloutsPerClockReading;
    return CheckBudget();
}

int RegexMatcher::CheckBudget() const {
    if (budgetNs_ == kNoBudgetNs) return 0;
    return SpentNs() + (NowNs() - countedToNs_) > budgetNs_ ? PCRE_ERROR_CALLOUT : 0;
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
    TakeBudget();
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
        endError_ = PCRE_ERROR_BADLENGTH;
        done_ = true;
        Warn(endError_);
        return;
    }
    jit_ = WithCallouts(object_->jit);
    jit_.match_limit = SliceMatchLimit(static_cast<int64_t>(subject_.size()), kSliceMatchLimitMax);
    interpreter_ = WithCallouts(object_->interpreter);
    interpreter_.match_limit = jit_.match_limit;
    const int forced = g_windowBytes.load();
    if (object_->windowable && object_->hasJit &&
        (forced > 0 || subject_.size() >= kWindowedSubject)) {
        std::call_once(object_->windowsMade, MakeWindows, std::ref(*object_));
        windowed_ = object_->windowsReady;
        windowBytes_ = forced > 0 ? forced : kWindowBytes;
        windowJit_ = object_->plainJit;
    }
}

void RegexMatcher::TakeBudget() {
    shared_ = t_sharedBudget;
    budgetNs_ = shared_     ? shared_->budgetNs_
                : t_untimed ? kNoBudgetNs
                            : g_timeBudgetMs.load() * 1000000;
    spentNs_ = 0;
}

bool RegexMatcher::GoOn() {
    if (!done_ || endError_ != PCRE_ERROR_CALLOUT) return false;
    // The search the budget broke off begins again where it began: start_ has not moved.
    endError_ = 0;
    done_ = false;
    warned_ = false;
    TakeBudget();
    return true;
}

// A caller that stops reading before the end still leaves the warning of an incomplete walk.
RegexMatcher::~RegexMatcher() {
    if (Error() != 0) Warn(Error());
}

int RegexMatcher::Run(const pcre* code, const pcre_extra* extra, pcre_jit_stack* stack, int start,
                      int end) {
    const int length = static_cast<int>(subject_.size());
    const int options = PCRE_NO_UTF8_CHECK | (end < length ? PCRE_PARTIAL_HARD : 0);
    const int size = static_cast<int>(ovector_.size());
    // The clock runs from the first call of a NextMatch: the walk's own work between two calls
    // (moving on after a limit, a watched try's set-up, the next window) is spent as well.
    if (!clockRunning_) {
        countedToNs_ = NowNs();
        clockRunning_ = true;
    }
    // JIT code is entered directly: pcre_exec's checks of its arguments cost a few nanoseconds a
    // search, which count where matches are dense (the subject and the offsets are valid here).
    int rc = PCRE_ERROR_JIT_BADOPTION;
    if (stack) {
        rc = pcre_jit_exec(code, extra, subject_.data(), end, start, options, ovector_.data(), size,
                           stack);
    }
    if (rc == PCRE_ERROR_JIT_BADOPTION) {
        rc = pcre_exec(code, extra, subject_.data(), end, start, options, ovector_.data(), size);
    }
    const int64_t now = NowNs();
    const int64_t took = now - countedToNs_;
    countedToNs_ = now;
    spentNs_ += took;
    if (shared_) shared_->spentNs_ += took;
    return rc;
}

pcre_extra RegexMatcher::WithCallouts(pcre_extra extra) const {
    extra.flags |= PCRE_EXTRA_CALLOUT_DATA;
    extra.callout_data = const_cast<RegexMatcher*>(this);
    return extra;
}

// The guarded pattern reads the clock only where a try begins, and one try can run for seconds
// below the match limit: PCRE's JIT counts a step of its limit where a repeat or a group begins,
// and one such step may cost a scan of the line (a repeat inside a repeat over a long line). So
// the guarded pattern runs the tries under a small match limit, and a try that reaches it (or
// runs out of JIT stack) runs again alone in the watched form: the pattern with a callout before
// each of its items, so that PCRE calls back at every step of the try, backtracking included,
// and the clock is read every few microseconds. The search then goes on where PCRE would have
// gone next. Up to the small limit the guarded pattern finds what the watched form finds: the
// match limit counts per start position, and nothing else carries over from one start position
// to the next (the callout in front switches off PCRE's one skip that does, over a failed
// leading repeat). Beyond it the watched form runs the try up to PCRE's own match limit, and a
// try it ends there runs again with PCRE's own count of the steps (Recount), so a try ends on the
// match limit only where PCRE's would; once a try of the walk met a limit, a later try ends
// sooner, at its step bound (kTrySteps).
int RegexMatcher::Exec(int start) {
    const int length = static_cast<int>(subject_.size());
    int from = start;
    while (true) {
        const bool jit = object_->hasJit;
        int rc = jit ? Run(object_->code, &jit_, JitStackCallback(nullptr), from, length)
                     : Run(object_->code, &interpreter_, nullptr, from, length);
        if (rc != PCRE_ERROR_MATCHLIMIT && rc != PCRE_ERROR_JIT_STACKLIMIT) return rc;
        // A try that ran out of JIT stack runs in the interpreter, as ever.
        rc = Watched(attemptStart_, jit && rc == PCRE_ERROR_MATCHLIMIT);
        if (rc != kMovedOn) return rc;
        from = movedTo_;
    }
}

// The try at the start position at in the watched form, made on first use: the JIT code when jit
// is set, the interpreter without it or after a JIT stack overflow. The run ends at the first
// call back from a later start position. A pattern that does not compile with the callouts runs
// the try in the guarded form under the real limits.
int RegexMatcher::Watched(int at, bool jit) {
    std::call_once(object_->watchedMade, MakeWatched, std::ref(*object_));
    const RegexObject& object = *object_;
    const bool ready = object.watchedReady;
    const pcre* code = ready ? object.watched : object.code;
    const int length = static_cast<int>(subject_.size());
    watchedStart_ = at;
    calloutsToClock_ = kWatchedCalloutsPerClockReading;
    // Each run of the try counts its steps from the start.
    const auto fresh = [this, at] {
        watchedSteps_ = 0;
        watchedFurthest_ = at;
        watchedStepBound_ = limitMet_ ? kTrySteps : kNoStepBound;
    };
    int rc = PCRE_ERROR_JIT_STACKLIMIT;
    if (jit && (ready ? object.watchedHasJit : object.hasJit)) {
        const pcre_extra extra = WithCallouts(ready ? object.watchedJit : object.jit);
        fresh();
        rc = Run(code, &extra, JitStackCallback(nullptr), at, length);
        if (rc == PCRE_ERROR_MATCHLIMIT && ready && !limitMet_) {
            fresh();
            rc = Recount(at);
        }
    }
    if (rc == PCRE_ERROR_JIT_STACKLIMIT) {
        const pcre_extra extra =
            WithCallouts(ready ? object.watchedInterpreter : object.interpreter);
        fresh();
        rc = Run(code, &extra, nullptr, at, length);
    }
    watchedStart_ = -1;
    attemptStart_ = at;
    return rc;
}

// The watched form's callouts change how PCRE's JIT backtracks over a repeat of single characters,
// where it may count more steps than the pattern as written (`.+.+R\H+#` over 2,000 R: PCRE's
// limit after 0.1 s in the watched form, while PCRE alone ends without a match after 4 s). Its
// "match", "no match here" and the clock stand, since it counts at least the steps of the guarded
// form; a try it ended on PCRE's match limit runs again in the guarded form, whose count is the
// pattern's own. That form reads the clock only where a try begins, so it runs under a match limit
// that grows fourfold from the small one while the last run's time per step, taken four times over
// (a step may cost more as a try goes deeper), says that the next run fits into what is left of
// the budget; where it does not, the budget ends the walk, as it would have before PCRE's answer.
int RegexMatcher::Recount(int at) {
    const int length = static_cast<int>(subject_.size());
    pcre_extra extra = WithCallouts(object_->jit);
    unsigned long limit = jit_.match_limit;
    while (true) {
        extra.match_limit = limit;
        const int64_t spentBefore = SpentNs();
        const int rc = Run(object_->code, &extra, JitStackCallback(nullptr), at, length);
        if (rc != PCRE_ERROR_MATCHLIMIT || limit >= kMatchLimit) return rc;
        const unsigned long next = std::min(4 * limit, kMatchLimit);
        const double expectedNs = static_cast<double>(SpentNs() - spentBefore) * 4 *
                                  static_cast<double>(next) / static_cast<double>(limit);
        if (budgetNs_ != kNoBudgetNs &&
            static_cast<double>(SpentNs()) + expectedNs > static_cast<double>(budgetNs_)) {
            return PCRE_ERROR_CALLOUT;
        }
        limit = next;
    }
}

// The windows of one search. A search over the first end bytes of the subject, partial (hard) at
// that end, gives what the search over the whole subject gives as long as no try reaches the end:
// every try that wants a byte at the end, or asks \z, \Z, $, \b or \B there, stops the search with
// PCRE_ERROR_PARTIAL at once, and the third offset says where that try began. So:
// - a match that ends before the window's end is the match;
// - "no match" means that no try before the window's end matches: the search goes on from there
//   (a try that begins at the end and looks at no byte before it cannot be partial, so it is
//   tried again there);
// - a partial try, or a match that reaches the window's end, goes on from where that try began
//   (the tries before it failed for good), in a longer window when it began at the window's start;
// - the end of the subject is searched as a whole.
// Every place the search goes on from is one its tries reached in order, so a search begun there
// tries what the whole search tries (a window never ends inside a CRLF: PCRE skips the position
// between them in some newline conventions). Everything the windows spend counts against the
// time budget, which is looked at before each window.
// Where a limit matters the windows give way: a window that the small match limit or the smaller
// JIT stack does not cover, or one that grew too long, hands the search to the guarded pattern
// from the search's own start. That is the search without windows, so its limits stop the same
// try (what a try costs PCRE may depend on the tries before it in the same search, through its
// scans and skips between start positions, so a search begun elsewhere is not enough).
int RegexMatcher::Search(int start) {
    const int length = static_cast<int>(subject_.size());
    const RegexObject& object = *object_;
    int pos = start;
    int64_t window = windowBytes_;
    while (true) {
        if (SpentNs() >= budgetNs_) return PCRE_ERROR_CALLOUT;
        if (window > static_cast<int64_t>(windowBytes_) * kWindowGrowth) return Exec(start);
        // Where matches are dense, the searches that follow share one window's end.
        const bool fresh = window == windowBytes_;
        int64_t end = pos + window;
        if (fresh && pos + windowBytes_ / 2 < windowEnd_) {
            end = windowEnd_;
        } else {
            while (end < length && ((static_cast<unsigned char>(subject_[end]) & 0xC0) == 0x80 ||
                                    EndsInLineBreak(subject_, end))) {
                ++end;
            }
            if (end > length - object.tailBytes) end = length;
        }
        const int stop = static_cast<int>(end);
        if (fresh) windowEnd_ = stop;
        // One step of PCRE's count may scan the whole window.
        if (window != windowLimitFor_) {
            windowJit_.match_limit = SliceMatchLimit(window, kWindowMatchLimit);
            windowLimitFor_ = window;
        }
        const int rc = Run(object.plain, &windowJit_, PlainJitStackCallback(nullptr), pos, stop);
        if (rc >= 0 && (stop == length || (ovector_[0] < stop && ovector_[1] < stop))) return rc;
        if (rc == PCRE_ERROR_NOMATCH) {
            if (stop == length) return rc;
            pos = stop;
            window = windowBytes_;
            continue;
        }
        if (rc >= 0 || rc == PCRE_ERROR_PARTIAL) {
            const int began =
                rc >= 0 ? (object.startIsMatchStart ? ovector_[0] : pos) : ovector_[2];
            if (began > pos) {
                pos = began;
                window = windowBytes_;
            } else {
                window *= 2;
            }
            continue;
        }
        return Exec(start);
    }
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
    clockRunning_ = false;  // the caller's work since the last call is not the examination's
    const int length = static_cast<int>(subject_.size());
    int rc = PCRE_ERROR_NOMATCH;
    while (true) {
        if (start_ > length) {
            done_ = true;
            if (Error() != 0) Warn(Error());
            return false;
        }
        // A budget that other examinations of the same edit used up ends this one at once.
        if (shared_ && SpentNs() >= budgetNs_) {
            rc = PCRE_ERROR_CALLOUT;
        } else {
            attemptStart_ = start_;
            rc = windowed_ ? Search(start_) : Exec(start_);
        }
        if (rc >= 0) break;
        const bool skipped = rc == PCRE_ERROR_MATCHLIMIT || rc == PCRE_ERROR_RECURSIONLIMIT;
        if (!skipped) {
            if (rc != PCRE_ERROR_NOMATCH) endError_ = rc;
            done_ = true;
            if (Error() != 0) Warn(Error());
            return false;
        }
        if (limitError_ == 0) limitError_ = rc;
        limitMet_ = true;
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
