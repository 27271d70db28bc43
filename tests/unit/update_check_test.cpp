// The pure parts of the update check: the build-information parser, the settings from the
// environment, the executable test, the signed message and its verification (also of a
// signature made by the release script), and that missing settings ask no server.
#include "update/update_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process_facts.h"
#include "tests/support/test_support.h"
#include "tests/unit/update_fixture.h"
#include "toolkit/toolkit.h"

namespace {

using namespace std::string_literals;

// Each row is a server reply and what the parser must make of it. The reply must begin with
// exactly "ok", in lower case and with no leading blank. CR and LF are dropped anywhere before the
// split at '|', so "o\r\nk|6\r\n1|x" still gives 61. The second field allows leading blanks and a
// sign. If it is missing or not a number it gives 0, and if it is too large it is clamped to
// INT64_MAX.
TEST(BuildInformation, IsReadFromTheFirstTwoFields) {
    struct Row {
        std::string reply;
        bool ok;
        int64_t newest;
    };
    const std::vector<Row> rows = {
        {"ok|60\n", true, 60},
        {"ok|61", true, 61},
        {"ok|59", true, 59},
        {"ok|", true, 0},
        {"ok|abc", true, 0},
        {"ok", true, 0},
        {"ok\n|61", true, 61},
        {"o\r\nk|6\r\n1|x", true, 61},
        {"ok| +61", true, 61},
        {"ok|  -3", true, -3},
        {"ok|61|further|fields", true, 61},
        {"ok|99999999999999999999", true, INT64_MAX},
        {"OK|61", false, 0},
        {" ok|61", false, 0},
        {"***TIMEOUT***", false, 0},
        {"Cannot display content-type \"image/png\"\n", false, 0},
        {"", false, 0},
    };
    // newest is compared only for accepted replies; for rejected rows the 0 in the table is not
    // checked.
    for (const Row& row : rows) {
        const BuildInformation info = ParseBuildInformation(row.reply);
        EXPECT_EQ(info.ok, row.ok) << row.reply;
        if (row.ok) {
            EXPECT_EQ(info.newest, row.newest) << row.reply;
        }
    }
}

// Ten bytes is the minimum, as the 9-byte and 10-byte ELF cases show. "ELF" must sit at offset 1
// and "MZ" at offset 0, case-sensitively, which is why "ELF12345678" fails. "\x7F" is a separate
// literal because E and F are hex digits and would otherwise join the escape.
TEST(ExecutableTest, LooksAtTheSizeAndTheMagicBytes) {
    EXPECT_FALSE(
        LooksLikeExecutable("\x7F"
                            "ELF"
                            "12345"));  // 9 bytes
    EXPECT_TRUE(
        LooksLikeExecutable("\x7F"
                            "ELF"
                            "123456"));
    EXPECT_TRUE(
        LooksLikeExecutable("xELF"
                            "123456"));  // byte 0 is not tested
    EXPECT_TRUE(
        LooksLikeExecutable("MZ"
                            "12345678"));
    EXPECT_FALSE(
        LooksLikeExecutable("ELF"
                            "12345678"));
    EXPECT_FALSE(
        LooksLikeExecutable("mz"
                            "12345678"));
    EXPECT_FALSE(LooksLikeExecutable(""));
}

// Sets or unsets the two variables for the length of a test.
class UpdateSettingsTest : public testsupport::UpdateTest {
  protected:
    // Both variables are unset before the base TearDown, so one test's settings cannot reach the
    // next test.
    void TearDown() override {
        unsetenv("TEKAVO_UPDATE_URL");
        unsetenv("TEKAVO_UPDATE_PUBKEY");
        testsupport::UpdateTest::TearDown();
    }
    // A null value unsets the variable, which keeps "absent" apart from the empty-string row; both
    // give the same "is not set" problem.
    static void Set(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // This lives for the whole test; the no-settings test checks that ShownRequesters() stays
    // empty during it.
    tk::testing::ShownRequesterRecording recording_;
};

// The key mixes lower-case and upper-case digits, so the accepted rows also show that both cases
// decode to the same 32 bytes.
const char kKey[] = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

TEST_F(UpdateSettingsTest, AnHttpsAddressAndA64DigitKeyAreNeeded) {
    struct Row {
        const char* url;
        const char* key;
        std::string problem;  // empty: accepted
        std::string base;
    };
    const std::vector<Row> rows = {
        {"https://updates.example", kKey, "", "https://updates.example"},
        {"https://127.0.0.1:8443///", kKey, "", "https://127.0.0.1:8443"},
        {nullptr, kKey, "TEKAVO_UPDATE_URL is not set", ""},
        {"", kKey, "TEKAVO_UPDATE_URL is not set", ""},
        {"http://updates.example", kKey, "TEKAVO_UPDATE_URL must begin with https://", ""},
        {"HTTPS://updates.example", kKey, "TEKAVO_UPDATE_URL must begin with https://", ""},
        {"https://updates.example/a b", kKey,
         "TEKAVO_UPDATE_URL must hold no blank or control character", ""},
        {"https://updates.example/\t", kKey,
         "TEKAVO_UPDATE_URL must hold no blank or control character", ""},
        {"https://updates.example", nullptr, "TEKAVO_UPDATE_PUBKEY is not set", ""},
        {"https://updates.example", "0011", "TEKAVO_UPDATE_PUBKEY must be 64 hexadecimal digits",
         ""},
        {"https://updates.example",
         "00112233445566778899aabbccddeeff00112233445566778899aabbccddeef",
         "TEKAVO_UPDATE_PUBKEY must be 64 hexadecimal digits", ""},
        {"https://updates.example",
         "g0112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
         "TEKAVO_UPDATE_PUBKEY must be 64 hexadecimal digits", ""},
    };
    for (const Row& row : rows) {
        Set("TEKAVO_UPDATE_URL", row.url);
        Set("TEKAVO_UPDATE_PUBKEY", row.key);
        UpdateSettings settings;
        std::string problem;
        const bool ok = ReadUpdateSettings(settings, problem);
        // The trace labels any failure below with the row's URL and key, showing "(unset)" for a
        // null URL.
        SCOPED_TRACE(std::string(row.url ? row.url : "(unset)") + " " + (row.key ? row.key : ""));
        EXPECT_EQ(ok, row.problem.empty());
        if (ok) {
            EXPECT_EQ(settings.baseUrl, row.base);
            // These are kKey's digit pairs as bytes. The "s" suffix keeps the embedded \x00 bytes,
            // which a plain char* comparison would cut off at the first one.
            EXPECT_EQ(settings.publicKey,
                      "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD"
                      "\xEE\xFF\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB"
                      "\xCC\xDD\xEE\xFF"s);
        } else {
            EXPECT_EQ(problem, row.problem);
        }
    }
    // All three URLs hang fixed paths below /static/TekavoHQ/ on a base that has no trailing
    // slash, which is the form ReadUpdateSettings produces.
    EXPECT_EQ(BuildInformationUrl("https://h"), "https://h/static/TekavoHQ/lastbuild_lin64.txt");
    EXPECT_EQ(ExecutableUrl("https://h"), "https://h/static/TekavoHQ/lin64/tekavo");
    EXPECT_EQ(SignatureUrl("https://h"), "https://h/static/TekavoHQ/lin64/tekavo.sig");
}

TEST_F(UpdateSettingsTest, WithoutUsableSettingsNoServerIsAskedAndTheStartGoesOn) {
    // The fixture puts dir_ first on PATH, so any download attempt would be recorded as a wget
    // call; the final check expects none.
    testsupport::WriteStubProgram(dir_, "wget");
    const std::vector<std::pair<const char*, const char*>> rows = {
        {nullptr, kKey},
        {"http://127.0.0.1:1", kKey},
        {"https://127.0.0.1:1", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeef"},
    };
    for (const auto& [url, key] : rows) {
        Set("TEKAVO_UPDATE_URL", url);
        Set("TEKAVO_UPDATE_PUBKEY", key);
        // The logger stub's calls accumulate across rows, so counting first isolates exactly the
        // one warning this row must add.
        const size_t before = LogEntries().size();
        tk::testing::ClearShownRequesters();
        EXPECT_EQ(RunUpdateCheck().kind, UpdateOutcome::GoOn);
        const auto entries = LogEntries();
        ASSERT_EQ(entries.size(), before + 1);
        // rfind with position 0 is a prefix test: the new entry must start with the skip warning.
        EXPECT_EQ(entries.back().rfind("Warning: Update check skipped: ", 0), 0u) << entries.back();
        EXPECT_TRUE(tk::testing::ShownRequesters().empty());
    }
    EXPECT_TRUE(testsupport::ReadStubCalls(dir_, "wget").empty());
}

using testsupport::KeyPair;

// The message has the form "tekavo|lin64|<build>|<lower-case hex SHA-256 of the file>".
TEST(UpdateSignature, MessageBindsTheBuildToTheFilesHash) {
    // The SHA-256 of "abc".
    EXPECT_EQ(UpdateSignatureMessage(61, "abc"),
              "tekavo|lin64|61|ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A signature holds only for the same build number, the same file bytes and the signing key. A
// 63-byte cut of the 64-byte Ed25519 signature fails, and so does an empty public key.
TEST(UpdateSignature, OnlyTheKeysSignatureOfThisFileAndBuildVerifies) {
    const KeyPair key, other;
    const std::string file =
        "\x7F"
        "ELF"
        "new build";
    const std::string good = key.Sign(UpdateSignatureMessage(61, file));
    EXPECT_TRUE(VerifyUpdateSignature(file, 61, good, key.publicKey));
    EXPECT_FALSE(VerifyUpdateSignature(file, 62, good, key.publicKey));
    EXPECT_FALSE(VerifyUpdateSignature(file + "x", 61, good, key.publicKey));
    EXPECT_FALSE(VerifyUpdateSignature(file, 61, good, other.publicKey));
    EXPECT_FALSE(VerifyUpdateSignature(file, 61, good.substr(0, 63), key.publicKey));
    EXPECT_FALSE(VerifyUpdateSignature(file, 61, other.Sign(UpdateSignatureMessage(61, file)),
                                       key.publicKey));
    EXPECT_FALSE(VerifyUpdateSignature(file, 61, good, ""));
}

// This ties the release script to the verifier. openssl makes an Ed25519 PEM key, and the script
// signs a 312-byte fake ELF (4 + 300 + 8 bytes) as build 61. It must emit a raw 64-byte signature
// and a public key of 64 hex digits that ReadUpdateSettings accepts.
TEST_F(UpdateSettingsTest, ReleaseScriptSignaturesVerify) {
    const std::string script = TEKAVO_SOURCE_DIR "/tools/update-server/sign-release.sh";
    const std::string key = dir_ + "/release.pem";
    ASSERT_EQ(tk::RunProgramWait({"openssl", "genpkey", "-algorithm", "ed25519", "-out", key}), 0);
    const std::string file =
        "\x7F"
        "ELF" +
        std::string(300, '\0') + "build 61";
    testsupport::WriteFile(dir_ + "/tekavo", file);
    // The script writes to standard output; a shell around it sends that to files.
    ASSERT_EQ(tk::RunProgramWait({"sh", "-c", "\"$0\" \"$1\" \"$2\" 61 > \"$3\"", script, key,
                                  dir_ + "/tekavo", dir_ + "/tekavo.sig"}),
              0);
    ASSERT_EQ(tk::RunProgramWait({"sh", "-c", "\"$0\" --public \"$1\" > \"$2\"", script, key,
                                  dir_ + "/public.txt"}),
              0);
    const std::string signature = testsupport::ReadFile(dir_ + "/tekavo.sig");
    std::string hex = testsupport::ReadFile(dir_ + "/public.txt");
    ASSERT_EQ(signature.size(), 64u);
    ASSERT_EQ(hex.size(), 65u);  // 64 digits and LF
    // The trailing LF is dropped, because the settings accept nothing but the 64 digits.
    hex.pop_back();
    setenv("TEKAVO_UPDATE_URL", "https://h", 1);
    setenv("TEKAVO_UPDATE_PUBKEY", hex.c_str(), 1);
    UpdateSettings settings;
    std::string problem;
    ASSERT_TRUE(ReadUpdateSettings(settings, problem)) << problem;
    EXPECT_TRUE(VerifyUpdateSignature(file, 61, signature, settings.publicKey));
    EXPECT_FALSE(VerifyUpdateSignature(file, 62, signature, settings.publicKey));
}

}  // namespace
