// Regular expressions of the toolkit layer over PCRE 8: numbered compiled expressions, the match
// iteration with character positions, group counts, compile error texts and a plain replacement.
//
// Patterns compile with the caller's option bits plus UTF-8 mode; text that is not valid UTF-8
// is matched as its valid form (each bad byte one U+FFFD), so PCRE never sees invalid UTF-8.
// Matching runs in PCRE's JIT on a JIT stack of its own; a pattern the JIT cannot take, or a match
// that runs out of JIT stack, runs in the interpreter under a match limit and a recursion limit
// sized to the thread's stack. Positions and lengths are in characters (code points).
#pragma once
#include <pcre.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/unicode.h"

namespace tk {

// Option bits of CreateRegularExpression (PCRE's own; any other PCRE compile bit may be added).
enum RegexOptions : unsigned {
    RegexNoCase = PCRE_CASELESS,
    RegexMultiLine = PCRE_MULTILINE,
    RegexDotAll = PCRE_DOTALL,
    RegexExtended = PCRE_EXTENDED,
    RegexAnyNewLine = PCRE_NEWLINE_ANY,
};

// First number handed out for compiled expressions.
constexpr int kFirstDynamicRegex = 1 << 20;

// Compiles the pattern and returns the new expression's number, or 0 when it does not compile;
// RegularExpressionError then tells why in PCRE's words.
int CreateRegularExpression(std::string_view pattern, unsigned options = 0);
// The error text of the last CreateRegularExpression, the empty text after a success.
std::string RegularExpressionError();
// Character offset in the pattern at which the last compile failed, -1 after a success.
int64_t RegularExpressionErrorOffset();
bool IsRegularExpression(int regex);
void FreeRegularExpression(int regex);
// Number of capture groups, -1 for a number that is no expression.
int CountRegularExpressionGroups(int regex);
// True when the expression matches somewhere in the text.
bool MatchRegularExpression(int regex, std::string_view text);
// Every match replaced by the replacement as written; the empty text for a number that is no
// expression.
std::string ReplaceRegularExpression(int regex, std::string_view text,
                                     std::string_view replacement);

// Receives the one warning of a match iteration that ended on an error other than "no match".
// Until a handler is set the warning goes to standard error.
using RegexWarningHandler = void (*)(const std::string& text);
void SetRegexWarningHandler(RegexWarningHandler handler);

// PCRE's match limit counts per start position, so an expression that backtracks heavily at
// every position of a long text would run for hours. An examination therefore also has a time
// budget for the time its NextMatch calls spend searching (inside PCRE and in the walk between
// PCRE's calls; not the caller's work between matches); when it is used up the iteration ends
// like on any other match error. The default is kRegexTimeBudgetMs.
constexpr int64_t kRegexTimeBudgetMs = 2000;
namespace testing {
// A budget of ms milliseconds for the examinations that begin after the call; -1 restores the
// default.
void SetRegexTimeBudget(int64_t ms);
// Large subjects are searched in windows (see RegexMatcher): windows of this many bytes, on
// subjects of any size, for the examinations that begin after the call; 0 restores the default.
void SetRegexWindowBytes(int bytes);
// The clock the budget is measured with, in nanoseconds (tests make time pass as they need);
// null restores the real one.
using RegexClock = int64_t (*)();
void SetRegexClock(RegexClock clock);
}  // namespace testing

class RegexMatcher;

// One time budget that several examinations share: the check and the refresh that follow one
// edit spend from the same one, so a hopeless expression costs the user one budget, not one per
// stage. An examination that begins with the budget used up ends at once, as on the time limit.
class RegexBudget {
  public:
    RegexBudget() { Restart(); }
    // All of the budget again (the length the examinations currently get).
    void Restart();
    // The examinations that begin after the call may spend only percent of what is left now,
    // so that a later stage still has the rest; 100 hands them all of it again.
    void ShareLeft(int percent);
    bool Exhausted() const { return spentNs_ >= budgetNs_; }

  private:
    friend class RegexMatcher;
    int64_t wholeNs_ = 0;   // the whole budget ...
    int64_t budgetNs_ = 0;  // ... and the part of it the examinations may spend up to now
    int64_t spentNs_ = 0;
};

// While it lives, every examination this thread begins spends from the given budget instead of
// a budget of its own (the innermost scope counts).
class RegexBudgetScope {
  public:
    explicit RegexBudgetScope(RegexBudget& budget);
    ~RegexBudgetScope();
    RegexBudgetScope(const RegexBudgetScope&) = delete;
    RegexBudgetScope& operator=(const RegexBudgetScope&) = delete;

  private:
    RegexBudget* previous_;
};

// While it lives, the examinations this thread begins spend from a budget of their own, whatever
// budget the user's examinations share: the program's own expressions (styling, markup) run
// after a user's expression may have spent an edit's budget and must not end at once then.
class RegexOwnBudgetScope {
  public:
    RegexOwnBudgetScope() : scope_(budget_) {}

  private:
    RegexBudget budget_;
    RegexBudgetScope scope_;
};

// While it lives, the examinations this thread begins without a shared budget (see
// RegexBudgetScope, which keeps its budget) have no time budget: a caller that asked for every
// match gets every match. The match and recursion limits still end a hopeless try at one start
// position.
class RegexUntimedScope {
  public:
    RegexUntimedScope();
    ~RegexUntimedScope();
    RegexUntimedScope(const RegexUntimedScope&) = delete;
    RegexUntimedScope& operator=(const RegexUntimedScope&) = delete;

  private:
    bool previous_;
};

// The short name of a PCRE error that ended an examination early, for the user: "match limit",
// "recursion limit", "JIT stack limit", "time limit", "out of memory", "invalid UTF-8" or
// "match error".
std::string RegexStopReason(int error);

struct RegexObject;

// One examination of a subject text: each NextMatch yields the next match from the start, each
// search beginning where the previous match ended and, after an empty match, one character
// further on. A match call that fails with anything but "no match" makes Error() tell that the
// matches are incomplete; the examination then reports one warning with the matches it found
// when it ends (or is given up). A failure that belongs to one start
// position (the match or the recursion limit) does not end the walk: it goes on after that
// position, within the same time budget (see NextMatch). Any other failure (the time budget, no
// memory) ends the iteration with the matches found so far.
//
// The callout that keeps the time budget costs more than the search itself where a pattern may
// start at nearly every byte, so a large subject is searched in windows with the callout-free
// pattern instead, the clock read between them (see Search); the matches, the errors and the
// warning are those of the guarded search over the whole subject. A try that needs more than a
// small match limit runs in a form that calls back at every step (see Exec), so the budget ends
// an examination soon after it is spent however long one try would run. Each try runs up to
// PCRE's own limits (the default match limit, the JIT stack, the interpreter's recursion limit
// after it), so wherever PCRE itself ends without an error the matches are PCRE's; once one try
// of the walk met a limit, the later ones end on the match limit after a bounded number of steps,
// a few milliseconds of work on a line of a few KB, so that the lines after hopeless ones are
// reached within one budget.
class RegexMatcher {
  public:
    // What each match reports: every group, or the whole match only. PCRE copies the groups
    // into the caller's vector at every start position it tries when the pattern has a
    // callout, so a caller that only counts matches is faster without them.
    enum class Report { Groups, WholeMatch };
    // The text must outlive the matcher: the matches are views into it.
    RegexMatcher(int regex, std::string_view text, Report report = Report::Groups);
    template <class T>
    requires std::is_same_v<T, std::string> RegexMatcher(int regex, T&& text,
                                                         Report report = Report::Groups)
    = delete;  // a temporary text would be gone
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    // False when the number is no expression; such a matcher yields no match.
    bool Valid() const { return object_ != nullptr; }
    // The expression's groups; 0 when the matcher reports the whole match only.
    int GroupCount() const { return groups_; }
    // After a match or recursion limit at start position p the walk goes on at p + 1; while the
    // following tries fail too it doubles its step (p + 2, p + 4, ...), but it never jumps over
    // a line break: the line break after p is tried before anything behind it, with the step
    // back at one (behind the last line break the doubling runs to the end of the text). So a
    // hopeless stretch costs a few tries per line, and the matches on later lines are still
    // found; the positions jumped over are not examined.
    bool NextMatch();
    // The PCRE error that made the matches a lower bound, 0 when there was none: the one that
    // ended the walk (the time budget, no memory), else the first limit at one start position
    // (the walk jumped over positions it could not examine).
    int Error() const { return endError_ != 0 ? endError_ : limitError_; }
    // After the time budget ended the walk: the walk goes on from the search it broke off, spending
    // from the budget in scope now (as a new examination would), and NextMatch yields the matches
    // after those already yielded. False, changing nothing, when the walk did not end so.
    bool GoOn();
    // The text the matches are taken from (the given text, made valid when it was not).
    std::string_view Subject() const { return subject_; }

    // The current match: 1-based character position in the subject, length in characters.
    int64_t MatchPosition() const {
        if (!positionKnown_) CountUpToMatch();
        return matchPosition_;
    }
    int64_t MatchLength() const { return GroupLength(0); }
    std::string_view MatchString() const { return GroupString(0); }
    // Group g (0 = the whole match): its text, its 1-based character position counted from the
    // match's first character, its length. A group that did not take part gives the empty text,
    // position 1 and length 0.
    // (These are inline: extraction calls them for every group of every match.)
    bool GroupMatched(int g) const {
        return g >= 0 && g <= groups_ && ovector_[2 * g] >= 0 && ovector_[2 * g + 1] >= 0;
    }
    std::string_view GroupString(int g) const {
        if (!GroupMatched(g) || ovector_[2 * g + 1] <= ovector_[2 * g]) return {};
        return subject_.substr(ovector_[2 * g], ovector_[2 * g + 1] - ovector_[2 * g]);
    }
    int64_t GroupPosition(int g) const {
        if (!GroupMatched(g)) return 1;
        if (g == 0) return MatchPosition();
        const int start = ovector_[2 * g];
        const int matchStart = ovector_[0];
        // A group inside a lookbehind may begin before the match.
        return start >= matchStart ? 1 + Characters(matchStart, start)
                                   : 1 - Characters(start, matchStart);
    }
    int64_t GroupLength(int g) const {
        if (!GroupMatched(g) || ovector_[2 * g + 1] <= ovector_[2 * g]) return 0;
        return Characters(ovector_[2 * g], ovector_[2 * g + 1]);
    }
    // Byte offsets in Subject() of group g (0 = the whole match); -1 when it did not take part.
    int64_t GroupByteStart(int g) const { return GroupMatched(g) ? ovector_[2 * g] : -1; }
    int64_t GroupByteEnd(int g) const { return GroupMatched(g) ? ovector_[2 * g + 1] : -1; }

  private:
    friend int RegexCallout(pcre_callout_block* block);
    // One search from start with the guarded pattern over the whole subject, a try that needs
    // more than a small match limit in the watched form.
    int Exec(int start);
    // The one try at the start position at in the watched form (in the JIT code, or in the
    // interpreter when jit is false); kMovedOn when it failed, with movedTo_ where the search
    // goes on.
    int Watched(int at, bool jit);
    // The try at at again in the guarded form after the watched form met PCRE's match limit, with
    // PCRE's own count of its steps (see the .cpp).
    int Recount(int at);
    // The settings given with this matcher as callout data.
    pcre_extra WithCallouts(pcre_extra extra) const;
    // One search from start, the same as Exec(start), in windows where the subject and the
    // pattern allow.
    int Search(int start);
    // One search over the subject's first end bytes from start, partial (hard) when end is not
    // the subject's end, on the JIT stack given (by the interpreter without one); the time it
    // takes, and the time since the previous search of the same NextMatch, is spent from the
    // budget.
    int Run(const pcre* code, const pcre_extra* extra, pcre_jit_stack* stack, int start, int end);
    void Warn(int rc) const;
    // The watched form calls back at every step of a try: reading the clock at every 256th
    // step keeps its cost small, a few microseconds between readings. (The guarded pattern calls
    // back where a try begins, and a try of it is short because of its small match limit: the
    // clock is read there every time, a few nanoseconds.)
    static constexpr unsigned kWatchedCalloutsPerClockReading = 256;
    // PCRE_ERROR_CALLOUT once the time spent in PCRE passed the budget, else 0.
    int CheckBudget() const;
    // A callout of the watched form, at a try from the start position attempt that has read the
    // subject up to the byte offset position: PCRE_ERROR_MATCHLIMIT once the try has taken more
    // steps than its bound allows (see the .cpp), the time limit once the budget is spent.
    int WatchedStep(int attempt, int position) const;
    // Character positions are counted only when asked for: a caller that only counts matches
    // or wants byte offsets never walks the text.
    void CountUpToMatch() const;
    int64_t Characters(int fromByte, int toByte) const {
        return ascii_ ? toByte - fromByte
                      : utf::CountCodePoints(subject_.data() + fromByte, subject_.data() + toByte);
    }

    std::shared_ptr<RegexObject> object_;
    std::string owned_;  // the valid form of a subject that was not valid UTF-8
    std::string_view subject_;
    int groups_ = 0;
    std::vector<int> ovector_;
    // The expression's settings with this matcher as callout data and the small match limit.
    pcre_extra jit_{};
    pcre_extra interpreter_{};
    bool windowed_ = false;       // the subject is searched in windows
    int windowBytes_ = 0;         // their size
    int windowEnd_ = -1;          // where the last window of that size ended
    pcre_extra windowJit_{};      // the callout-free pattern's settings ...
    int64_t windowLimitFor_ = 0;  // ... with the match limit for windows of this size
    // Where the walk goes on after a limit at the start position failedAt.
    int ResumeAfterLimit(int failedAt);
    // The budget in scope: the shared one, none, or a budget of its own.
    void TakeBudget();
    int64_t SpentNs() const { return shared_ ? shared_->spentNs_ : spentNs_; }

    RegexBudget* shared_ = nullptr;  // the budget shared with other examinations, if any
    int64_t budgetNs_ = 0;           // time this examination may spend in PCRE ...
    int64_t spentNs_ = 0;            // ... the time spent in earlier calls ...
    int64_t countedToNs_ = 0;        // ... and the clock reading they are counted up to ...
    bool clockRunning_ = false;      // ... while this NextMatch has called PCRE
    mutable int attemptStart_ = 0;   // the start position PCRE tried last (from the callout)
    mutable int watchedStart_ = -1;  // the start position of the watched try, -1: none running
    mutable int movedTo_ = 0;        // where the search went after it
    mutable bool warned_ = false;    // the one warning of the examination was given
    int limitStep_ = 1;              // the step after the next limit failure
    int start_ = 0;                  // where the next search begins
    bool done_ = false;
    int endError_ = 0;       // what ended the walk early, 0: nothing
    int limitError_ = 0;     // the first limit at one start position, 0: none
    bool limitMet_ = false;  // a try met a limit: later tries have a step bound
    int64_t matches_ = 0;
    mutable int64_t countedByte_ = 0;   // byte offset up to which characters are counted ...
    mutable int64_t countedChars_ = 0;  // ... and how many characters lie before it
    mutable int64_t matchPosition_ = 0;
    mutable bool positionKnown_ = false;
    // Callouts of the watched form left until the clock is read again.
    mutable unsigned calloutsToClock_ = kWatchedCalloutsPerClockReading;
    mutable int64_t watchedSteps_ = 0;      // steps of the watched try so far ...
    mutable int watchedFurthest_ = 0;       // ... the furthest byte offset it has read ...
    mutable int64_t watchedStepBound_ = 0;  // ... and the steps that allows it
    bool ascii_ = false;                    // every character one byte: positions are byte offsets
};

}  // namespace tk
