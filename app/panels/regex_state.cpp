// Definitions of the state shared by the regex analysis and the workbench.
#include "app/panels/regex_state.h"

int CompiledRegex = 0;
bool RegexInvalid = false;
std::shared_ptr<const ResultMatches> ResultListMatches;
int64_t ResultListExtraColumns = 0;
SampleMatchCount LatestMatchCount;
SampleMatchCount ResultListCount;
