// A fixture for the tests of update/: a private folder as TMPDIR and HOME, a recording "logger"
// first on PATH, and the per-process temporary directory made inside it (where the downloader
// leaves its files). TearDown restores TMPDIR and removes everything.
#pragma once
#include <dirent.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/callstack.h"
#include "foundation/temp_files.h"
#include "tests/support/test_support.h"
#include "update/patching.h"

namespace testsupport {

class UpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = MakeTempDir("tekavo-update");
        const char* old = std::getenv("TMPDIR");
        hadTmp_ = old != nullptr;
        oldTmp_ = old ? old : "";
        setenv("TMPDIR", dir_.c_str(), 1);
        const char* home = std::getenv("HOME");
        hadHome_ = home != nullptr;
        oldHome_ = home ? home : "";
        SetHome(dir_);
        WriteStubProgram(dir_, "logger");
        PrependPath(dir_);
        testing_hooks::ResetTempFiles();
        testing_hooks::ResetUpdateDirectory();
        ASSERT_TRUE(MakeTemporaryDirectory4HalvikPbi());
        tempDir_ = GetTemporaryDirectory4HalvikPbi();
    }
    void TearDown() override {
        testing_hooks::ResetTempFiles();
        testing_hooks::ResetUpdateDirectory();
        testing_hooks::SetRunningProgram("", "");
        testing_hooks::SetUpdateParentFolder("");
        if (hadTmp_) {
            setenv("TMPDIR", oldTmp_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        if (hadHome_) {
            SetHome(oldHome_);
        } else {
            unsetenv("HOME");
        }
        RemoveTree(dir_);
    }
    // Makes TMPDIR a folder that everyone may write, without the sticky bit (dir_/shared, with
    // dir_ open for others to pass), and gives its path.
    std::string ShareTemporaryFolderWithEveryone() {
        const std::string shared = dir_ + "/shared";
        EXPECT_EQ(chmod(dir_.c_str(), 0711), 0);
        EXPECT_EQ(mkdir(shared.c_str(), 0777), 0);
        EXPECT_EQ(chmod(shared.c_str(), 0777), 0);
        setenv("TMPDIR", shared.c_str(), 1);
        return shared;
    }
    // The names in the per-process temporary directory that begin with the prefix.
    std::vector<std::string> TempFilesStartingWith(const std::string& prefix) const {
        std::vector<std::string> names;
        if (DIR* d = opendir(tempDir_.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name.rfind(prefix, 0) == 0) names.push_back(name);
            }
            closedir(d);
        }
        return names;
    }
    // The system-log entries written so far (the last argument of each logger call).
    std::vector<std::string> LogEntries() const {
        FlushSystemLog();  // entries reach "logger" from a writer thread
        std::vector<std::string> entries;
        for (const auto& call : ReadStubCalls(dir_, "logger")) {
            if (!call.empty()) entries.push_back(call.back());
        }
        return entries;
    }
    std::string dir_, tempDir_, oldTmp_, oldHome_;
    bool hadTmp_ = false, hadHome_ = false;
};

// An Ed25519 key pair made for a test, with the signing the release script does.
struct KeyPair {
    std::string publicKey, secretKey;
    KeyPair() {
        EXPECT_GE(sodium_init(), 0);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        publicKey.assign(reinterpret_cast<char*>(pk), sizeof pk);
        secretKey.assign(reinterpret_cast<char*>(sk), sizeof sk);
    }
    std::string Sign(const std::string& message) const {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             reinterpret_cast<const unsigned char*>(secretKey.data()));
        return std::string(reinterpret_cast<char*>(signature), sizeof signature);
    }
    // The public key as TEKAVO_UPDATE_PUBKEY takes it.
    std::string PublicHex() const {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : publicKey) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }
};

}  // namespace testsupport
