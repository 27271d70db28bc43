// The update check: settings, build information, questions, verified download, save.
#include "update/update_check.h"

#include <glib.h>
#include <sodium.h>
#include <unistd.h>

#include <cctype>

#include "foundation/build_info.h"
#include "foundation/callstack.h"
#include "platform/keyvalue_file.h"
#include "platform/process_facts.h"
#include "toolkit/toolkit.h"
#include "update/http_request.h"
#include "update/patching.h"

namespace {

constexpr int64_t kRequestTimeout = 10000;
// What the server may send at most: beyond it a download is stopped and removed, so a hostile or
// broken server can neither fill the disk nor the memory.
constexpr uint64_t kBuildInformationCap = 8 * 1024;
constexpr uint64_t kSignatureCap = 1024;
constexpr uint64_t kDefaultExecutableCap = 256ull * 1024 * 1024;
uint64_t g_executableCap = kDefaultExecutableCap;
constexpr int kSaveAttempts = 3;
constexpr size_t kKeyDigits = 2 * crypto_sign_PUBLICKEYBYTES;

const char kTitle[] = "Tekavo";
const char kDownloadFailed[] = "Couldn't download file! Quitting ...";
const char kReplacedNotice[] =
    "Tekavo's program file was replaced while it ran, perhaps by an update in another window.\n"
    "Please start Tekavo again.";

bool Ask(const std::string& question) {
    return tk::MessageRequester(kTitle, question, tk::RequesterYesNo) == tk::AnswerYes;
}

void Tell(const std::string& notice) { tk::MessageRequester(kTitle, notice, tk::RequesterOk); }

UpdateOutcome GoOnIf(bool yes) { return {yes ? UpdateOutcome::GoOn : UpdateOutcome::End, {}}; }

UpdateOutcome Reject(const std::string& reason) {
    LogWarning("Update download rejected: " + reason);
    Tell(kDownloadFailed);
    return {UpdateOutcome::End, {}};
}

// False, after the user was told to start the program again, when another instance installed a
// build over the running program's file since the check began: an update from here would copy a
// file that no longer exists under its name.
bool ProgramStillInPlace() {
    const std::string program = RunningProgramPath();
    if (!ProgramFileReplaced(program, RunningProgramImage())) return true;
    LogWarning("Update stopped: the program's file \"" + program + "\" was replaced while it ran");
    Tell(kReplacedNotice);
    return false;
}

bool HexToBytes(std::string_view hex, std::string& bytes) {
    bytes.clear();
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = g_ascii_xdigit_value(hex[i]);
        const int low = g_ascii_xdigit_value(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return hex.size() % 2 == 0;
}

UpdateOutcome Download(const UpdateSettings& settings, int64_t newest) {
    // No redirection is followed: an answer from anywhere but the configured https server would
    // be trusted as far as the questions go.
    const HttpBody block = GetHttpResponse2Memory(ExecutableUrl(settings.baseUrl), kRequestTimeout,
                                                  false, "", false, true, g_executableCap);
    if (block.status == HttpBodyStatus::TimedOut) return Reject("the download timed out");
    if (block.status == HttpBodyStatus::TooLarge) {
        return Reject("the download passed " + std::to_string(g_executableCap) + " bytes");
    }
    if (block.status == HttpBodyStatus::Empty) return Reject("the download is empty");
    if (!LooksLikeExecutable(block.bytes)) {
        return Reject("the download (" + std::to_string(block.bytes.size()) +
                      " bytes) is no executable");
    }
    const HttpBody signature = GetHttpResponse2Memory(
        SignatureUrl(settings.baseUrl), kRequestTimeout, false, "", false, true, kSignatureCap);
    if (signature.status != HttpBodyStatus::Received) return Reject("no signature");
    if (signature.bytes.size() != crypto_sign_BYTES) {
        return Reject("the signature has " + std::to_string(signature.bytes.size()) +
                      " bytes, not " + std::to_string(crypto_sign_BYTES));
    }
    if (!VerifyUpdateSignature(block.bytes, newest, signature.bytes, settings.publicKey)) {
        return Reject("the signature does not verify for build " + std::to_string(newest));
    }
    for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
        // Only into a private folder of ours, through its descriptor; the whole write is
        // checked, so a full disk is no saved file.
        std::string reason;
        if (SaveUpdateDownload(block.bytes, &reason)) {
            Tell("Done!\nContinue To install update ...");
            return {UpdateOutcome::HandOver, UpdateFilesFor(RunningProgramPath()).download};
        }
        LogWarning("Couldn't save the update: " + reason);
        Tell("Couldn't save file!");
    }
    return {UpdateOutcome::End, {}};
}

}  // namespace

bool ReadUpdateSettings(UpdateSettings& settings, std::string& problem) {
    settings = {};
    const char* url = std::getenv("TEKAVO_UPDATE_URL");
    const char* key = std::getenv("TEKAVO_UPDATE_PUBKEY");
    if (!url || !*url) {
        problem = "TEKAVO_UPDATE_URL is not set";
        return false;
    }
    std::string base = url;
    if (base.rfind("https://", 0) != 0) {
        problem = "TEKAVO_UPDATE_URL must begin with https://";
        return false;
    }
    for (unsigned char c : base) {
        if (c <= ' ' || c == 0x7F) {
            problem = "TEKAVO_UPDATE_URL must hold no blank or control character";
            return false;
        }
    }
    while (base.size() > 8 && base.back() == '/') base.pop_back();
    if (!key || !*key) {
        problem = "TEKAVO_UPDATE_PUBKEY is not set";
        return false;
    }
    const std::string hex = key;
    if (hex.size() != kKeyDigits || !HexToBytes(hex, settings.publicKey)) {
        problem = "TEKAVO_UPDATE_PUBKEY must be 64 hexadecimal digits";
        return false;
    }
    settings.baseUrl = base;
    return true;
}

std::string BuildInformationUrl(const std::string& baseUrl) {
    return baseUrl + "/static/TekavoHQ/lastbuild_lin64.txt";
}

std::string ExecutableUrl(const std::string& baseUrl) {
    return baseUrl + "/static/TekavoHQ/lin64/tekavo";
}

std::string SignatureUrl(const std::string& baseUrl) { return ExecutableUrl(baseUrl) + ".sig"; }

BuildInformation ParseBuildInformation(std::string_view reply) {
    std::string text;
    for (char c : reply) {
        if (c != '\n' && c != '\r') text += c;
    }
    BuildInformation info;
    const size_t bar = text.find('|');
    info.ok = text.substr(0, bar) == "ok";
    if (!info.ok || bar == std::string::npos) return info;
    const size_t next = text.find('|', bar + 1);
    std::string_view field = std::string_view(text).substr(
        bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    info.newest = tk::LeadingDecimal(field);
    return info;
}

bool LooksLikeExecutable(std::string_view block) {
    return block.size() >= 10 && (block.substr(1, 3) == "ELF" || block.substr(0, 2) == "MZ");
}

std::string UpdateSignatureMessage(int64_t newest, std::string_view bytes) {
    gchar* digest = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string message = "tekavo|lin64|" + std::to_string(newest) + "|" + digest;
    g_free(digest);
    return message;
}

bool VerifyUpdateSignature(std::string_view bytes, int64_t newest, std::string_view signature,
                           std::string_view publicKey) {
    static const bool ready = sodium_init() >= 0;
    if (!ready || signature.size() != crypto_sign_BYTES ||
        publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        return false;
    }
    const std::string message = UpdateSignatureMessage(newest, bytes);
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.data()),
               reinterpret_cast<const unsigned char*>(message.data()), message.size(),
               reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

UpdateOutcome RunUpdateCheck() {
    CallstackScope s("RunUpdateCheck");
    UpdateSettings settings;
    std::string problem;
    // Without a server and a key there is nothing to ask and nothing to trust.
    if (!ReadUpdateSettings(settings, problem)) {
        LogWarning("Update check skipped: " + problem);
        return {};
    }
    // Another instance installed a newer build over this one's file: an update from here would
    // copy a file that no longer exists under its name.
    const std::string program = RunningProgramPath();
    if (ProgramFileReplaced(program, RunningProgramImage())) {
        LogWarning("Update check skipped: the program's file \"" + program +
                   "\" was replaced while it ran");
        return {};
    }
    const std::string reply =
        GetHttpResponse2String(BuildInformationUrl(settings.baseUrl), kRequestTimeout, false, "",
                               false, true, kBuildInformationCap);
    const BuildInformation info = ParseBuildInformation(reply);
    if (!info.ok) {
        return GoOnIf(
            Ask("TekavoHQ seems to be broken in someway.\nDo you want to run Tekavo anyway?"));
    }
    if (info.newest == kBuildNumber) return {};
    if (info.newest < kBuildNumber) {
        return GoOnIf(Ask("Seems you're running a beta version. \nDo you want to continue?"));
    }
    if (Ask("Seems you're running an old version. \nDo you want to continue with the old version "
            "(not recommended)?")) {
        return {};
    }
    if (!Ask("Do you want to download the latest build (" + std::to_string(info.newest) + ")?")) {
        return {UpdateOutcome::End, {}};
    }
    // The questions may have stayed open while another instance updated the file.
    if (!ProgramStillInPlace()) return {UpdateOutcome::End, {}};
    UpdateOutcome outcome = Download(settings, info.newest);
    if (outcome.kind != UpdateOutcome::HandOver) return outcome;
    if (!ProgramStillInPlace()) {
        RemoveUpdateDownload();
        return {UpdateOutcome::End, {}};
    }
    // The new build starts with the default layout; an update stopped here keeps the user's.
    unlink((tk::HomeDirectory() + ".tekavo.layout").c_str());
    return outcome;
}

void CheckForUpdate() {
    CallstackScope s("CheckForUpdate");
    const UpdateOutcome outcome = RunUpdateCheck();
    if (outcome.kind == UpdateOutcome::End) EndProgram(0);
    if (outcome.kind != UpdateOutcome::HandOver) return;
    std::string reason;
    PatchPreparation(outcome.download, &reason);
    // Still here: the updater copy could not start, and the installed build goes on.
    tk::MessageRequester(
        kTitle,
        "Couldn't start the update: " + reason + "\nTekavo goes on with the installed build.",
        tk::RequesterOk | tk::RequesterError);
}

namespace testing_hooks {
void SetExecutableDownloadCap(uint64_t bytes) {
    g_executableCap = bytes ? bytes : kDefaultExecutableCap;
}
}  // namespace testing_hooks
