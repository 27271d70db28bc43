// The walk that one edit's check and refresh share.
#include "app/panels/sample_walk.h"

#include <mutex>
#include <utility>
#include <vector>

#include "app/gadget_numbers.h"
#include "app/panels/regex_state.h"
#include "foundation/regex_extract.h"
#include "platform/pcre_regex.h"
#include "toolkit/gadget_kinds.h"

namespace {

CheckWalk g_checkWalk;
int g_checkWalkRegex = 0;
SearchedTextVersion g_checkWalkFrom;

}  // namespace

SampleWalk::SampleWalk(int regex, std::shared_ptr<const std::string> text)
    : given_(std::move(text)) {
    // Without an edit's budget in scope the walk gives every match.
    const tk::RegexUntimedScope everyMatch;
    matcher_ = std::make_unique<tk::RegexMatcher>(regex, std::string_view(*given_));
    // A text that is not valid UTF-8 is searched in its valid form: the offsets are offsets into
    // that.
    text_ = matcher_->Subject().data() == given_->data()
                ? given_
                : std::make_shared<const std::string>(matcher_->Subject());
}

SampleWalk::~SampleWalk() = default;

int SampleWalk::GroupCount() const { return matcher_->GroupCount(); }

SampleMatchCount SampleWalk::WalkInto(ResultMatches& rows) {
    std::lock_guard<std::recursive_mutex> lock(RegexMutex);
    const tk::RegexUntimedScope everyMatch;
    // A walk the budget ended goes on in the budget in scope now.
    if (begun_) matcher_->GoOn();
    begun_ = true;
    std::vector<int64_t> startEnd;
    while (matcher_->NextMatch()) {
        startEnd.clear();
        for (int g = 0; g <= matcher_->GroupCount(); ++g) {
            startEnd.push_back(matcher_->GroupByteStart(g));
            startEnd.push_back(matcher_->GroupByteEnd(g));
        }
        rows.Add(startEnd);
        ++found_;
    }
    return SampleMatchCount{found_, matcher_->Error()};
}

SampleMatchCount ExamineSampleForCheck() {
    ForgetCheckWalk();
    const SearchedTextVersion from = SearchedSampleTextVersion();
    if (tk::GetGadgetState(gadget::Refresh) == 0 || from.normalized) {
        return CountSampleMatches(CompiledRegex, SampleEditorText());
    }
    auto walk = std::make_unique<SampleWalk>(CompiledRegex, SharedSearchedSampleText());
    ResultListLayout layout;
    layout.groupCount = walk->GroupCount();
    ResultMatches rows(std::move(layout), walk->Text());
    const SampleMatchCount count = walk->WalkInto(rows);
    g_checkWalk = CheckWalk{std::move(walk), std::move(rows)};
    g_checkWalkRegex = CompiledRegex;
    g_checkWalkFrom = from;
    return count;
}

CheckWalk TakeCheckWalk(int regex, const SearchedTextVersion& from) {
    if (!g_checkWalk.walk || regex != g_checkWalkRegex || !(from == g_checkWalkFrom)) {
        ForgetCheckWalk();
        return {};
    }
    CheckWalk taken = std::move(g_checkWalk);
    ForgetCheckWalk();
    return taken;
}

void ForgetCheckWalk() {
    g_checkWalk.walk.reset();
    g_checkWalk.rows = ResultMatches();
    g_checkWalkRegex = 0;
}
