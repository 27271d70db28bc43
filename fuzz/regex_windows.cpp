// Fuzz target for the windowed search of large subjects: any pattern on any subject, searched in
// small windows, must give exactly the matches, groups and error of the guarded search of the
// whole subject.
//
// Input: one byte for the window size, one for the option bits, the pattern up to the first zero
// byte, then the subject, repeated past the part of a subject that is searched in one piece.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/require.h"
#include "platform/pcre_regex.h"

namespace {

struct Walk {
    std::vector<int64_t> offsets;  // every group's start and end, match after match
    int error = 0;
    bool quick = true;  // done well within the time budget, so not ended by it
};

constexpr int64_t kBudgetMs = 200;

Walk WalkOf(int regex, const std::string& subject, int windowBytes) {
    tk::testing::SetRegexWindowBytes(windowBytes);
    Walk walk;
    const auto began = std::chrono::steady_clock::now();
    {
        tk::RegexMatcher m(regex, subject);
        while (m.NextMatch()) {
            for (int g = 0; g <= m.GroupCount(); ++g) {
                walk.offsets.push_back(m.GroupByteStart(g));
                walk.offsets.push_back(m.GroupByteEnd(g));
            }
        }
        walk.error = m.Error();
    }
    walk.quick =
        std::chrono::steady_clock::now() - began < std::chrono::milliseconds(kBudgetMs / 2);
    tk::testing::SetRegexWindowBytes(0);
    return walk;
}

void Quiet(const std::string&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static const bool prepared = [] {
        tk::SetRegexWarningHandler(Quiet);
        tk::testing::SetRegexTimeBudget(kBudgetMs);
        return true;
    }();
    (void)prepared;
    const int windowBytes = 1 + data[0] % 64;
    static const unsigned kOptionBits[] = {tk::RegexNoCase, tk::RegexMultiLine, tk::RegexDotAll,
                                           tk::RegexExtended, tk::RegexAnyNewLine};
    unsigned options = 0;
    for (unsigned i = 0; i < 5; ++i) options |= (data[1] >> i & 1) ? kOptionBits[i] : 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const size_t zero = rest.find('\0');
    if (zero == std::string::npos) return 0;
    const std::string pattern = rest.substr(0, zero);
    const std::string piece = rest.substr(zero + 1);
    if (piece.empty()) return 0;
    std::string subject;
    while (subject.size() < 2600) subject += piece;

    const int regex = tk::CreateRegularExpression(pattern, options);
    if (regex == 0) return 0;
    const Walk whole = WalkOf(regex, subject, 0);
    const Walk windowed = WalkOf(regex, subject, windowBytes);
    tk::FreeRegularExpression(regex);
    // What a walk that the time budget may have ended found depends on the machine (its error
    // tells only the first failure, often a limit before the time ran out).
    if (!whole.quick || !windowed.quick) return 0;
    Require(windowed.offsets == whole.offsets);
    Require(windowed.error == whole.error);
    return 0;
}
