// A test fixture that puts a recording "logger" first on PATH, so tests read back the system-log
// entries a procedure wrote.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/callstack.h"
#include "tests/support/test_support.h"

namespace testsupport {

class LoggerStubTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = MakeTempDir();
        WriteStubProgram(dir_, "logger");
        PrependPath(dir_);
    }
    void TearDown() override {
        FlushSystemLog();
        RemoveTree(dir_);
    }
    // One vector of arguments (-t, tag, --, entry) per logger call, once the writer is done.
    std::vector<std::vector<std::string>> LoggerCalls() const {
        FlushSystemLog();
        return ReadStubCalls(dir_, "logger");
    }
    std::string dir_;
};

}  // namespace testsupport
