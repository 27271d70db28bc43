// The update check at start-up: the settings from the environment, the build information the
// server gives, the questions, the download with its signature check, and the save before the
// hand-over. RunUpdateCheck decides and returns what to do; CheckForUpdate does it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Where and what to ask, read from TEKAVO_UPDATE_URL (an https:// address without blanks or
// control characters; trailing "/" removed) and TEKAVO_UPDATE_PUBKEY (64 hexadecimal digits).
struct UpdateSettings {
    std::string baseUrl;
    std::string publicKey;  // 32 bytes
};
// False with the reason ("TEKAVO_UPDATE_URL is not set", ...) when either is missing or wrong.
bool ReadUpdateSettings(UpdateSettings& settings, std::string& problem);
std::string BuildInformationUrl(const std::string& baseUrl);
std::string ExecutableUrl(const std::string& baseUrl);
std::string SignatureUrl(const std::string& baseUrl);

// The server's answer read: ok when the first "|" field is exactly "ok" after every LF and CR
// was removed; newest is the second field's leading decimal after leading blanks.
struct BuildInformation {
    bool ok = false;
    int64_t newest = 0;
};
BuildInformation ParseBuildInformation(std::string_view reply);

// True when the block may be an executable: at least 10 bytes, "ELF" at bytes 1 to 3 or "MZ"
// at bytes 0 and 1.
bool LooksLikeExecutable(std::string_view block);
// The signed message: "tekavo|lin64|" + newest + "|" + the lower-case hexadecimal SHA-256 of
// the bytes.
std::string UpdateSignatureMessage(int64_t newest, std::string_view bytes);
// True when signature (64 bytes) is an Ed25519 signature of UpdateSignatureMessage by the key
// (32 bytes).
bool VerifyUpdateSignature(std::string_view bytes, int64_t newest, std::string_view signature,
                           std::string_view publicKey);

struct UpdateOutcome {
    enum Kind { GoOn, End, HandOver };
    Kind kind = GoOn;
    std::string download;  // with HandOver: the saved new build
};
// The whole check with its questions and notices; ends nothing and starts nothing. When another
// instance replaced the program's file while the questions were open (checked before the
// download and again before the hand-over), the user is told to start the program again, the
// download is removed and the outcome is End.
UpdateOutcome RunUpdateCheck();
// RunUpdateCheck, then returns, ends the program (EndProgram(0)) or hands over
// (PatchPreparation). A hand-over whose updater copy cannot start is told in a message box that
// names the reason, and the start-up goes on with the installed build.
void CheckForUpdate();

namespace testing_hooks {
// The most bytes the executable's download may have (0: the built-in cap).
void SetExecutableDownloadCap(uint64_t bytes);
}  // namespace testing_hooks
