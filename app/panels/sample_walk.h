// The walk of the compiled user expression over the searched sample that one edit's check and
// refresh share. While a refresh follows the check and searches the same text, the check walks
// with every group and keeps what it found; the refresh takes that and goes on from where the
// check stopped. So the list holds at least every match the panel counted, however much dearer a
// try with groups is than a count.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/panels/editor_texts.h"
#include "regex/info_report.h"
#include "regex/result_layout.h"

namespace tk {
class RegexMatcher;
}

// One walk of an expression over a text, begun in whatever budget is in scope (with none, a walk
// of every match, like the library's extractions) and gone on with in the budget in scope then.
class SampleWalk {
  public:
    SampleWalk(int regex, std::shared_ptr<const std::string> text);
    ~SampleWalk();
    SampleWalk(const SampleWalk&) = delete;
    SampleWalk& operator=(const SampleWalk&) = delete;

    // The text the matches' offsets refer to: the given one, or its valid form where it was not
    // valid UTF-8.
    const std::shared_ptr<const std::string>& Text() const { return text_; }
    int GroupCount() const;
    // Goes on until the walk ends (to the end of the text when the budget allows), adding the
    // byte offsets of every group of each match to rows; returns what the walk found in all.
    SampleMatchCount WalkInto(ResultMatches& rows);

  private:
    std::shared_ptr<const std::string> given_;
    std::unique_ptr<tk::RegexMatcher> matcher_;
    std::shared_ptr<const std::string> text_;
    int64_t found_ = 0;
    bool begun_ = false;
};

// The check's examination of CompiledRegex (a valid expression) in the sample: while "Refresh"
// is ticked and the list searches the sample as it is, a walk with every group that is kept for
// the refresh (TakeCheckWalk); otherwise a count.
SampleMatchCount ExamineSampleForCheck();

// What the check's walk found and the walk itself, to go on with.
struct CheckWalk {
    std::unique_ptr<SampleWalk> walk;  // null: there is none
    ResultMatches rows;
};
// The walk the last check began of regex over the searched text of version from; none when the
// check made none or either changed since. It is handed over once.
CheckWalk TakeCheckWalk(int regex, const SearchedTextVersion& from);
// Drops the check's walk (the sample changed: its text need not stay).
void ForgetCheckWalk();
