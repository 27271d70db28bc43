// The update news: the embedded change history of the builds, shown once after the user moved to
// a newer build, and the two operations that turn an embedded byte range into text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The text of an embedded byte range [start, end): UTF-8 after EF BB BF, UTF-16 little-endian
// after FF FE, else 8-bit text; it ends at the first zero character.
std::string ReadBinaryFromDatasection2String(const unsigned char* start, const unsigned char* end);
// end - start.
int64_t GetBinaryLengthFromDatasection(const unsigned char* start, const unsigned char* end);

// The news of the builds above previouslyUsedBuild, newest first, from the resource's text
// (carriage returns are removed first); empty when no entry is newer.
std::string BuildUpdateNews(std::string_view resourceText, int64_t previouslyUsedBuild);

// When previouslyUsedBuild is below the running build: shows the news of the newer builds in a
// read-only text requester over window 0, then stores the running build in previouslyUsedBuild
// and calls savePreferences. The preferences live above this layer, hence the two arguments.
void ShowUpdateNews(int64_t& previouslyUsedBuild, bool (*savePreferences)());
