// The fixture of the auto-size and layout-file tests: an empty registry over the workbench's
// design geometry kept in memory, and a fixed clock.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "gui/autosize.h"
#include "tests/support/test_support.h"
#include "tests/unit/autosize_design.h"
#include "toolkit/toolkit.h"

namespace autosize_test {

// Every test starts with an empty registry, the in-memory source and a fixed clock.
class AutosizeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitAutosize();
        SetAutosizeGeometrySource(&source_);
        tk::testing::SetElapsedMillisecondsOverride(100000);
        tk::testing::ClearShownRequesters();
        tk::testing::ClearRequesterAnswers();
    }
    void TearDown() override {
        SetAutosizeGeometrySource(nullptr);
        tk::testing::SetElapsedMillisecondsOverride(-1);
        InitAutosize();
    }
    // A pass that is sure to run.
    void Pass(uint8_t force = 0) { asgUpdate(tk::kNone, force); }
    AutosizeGeometry Gadget(int64_t gadget) { return source_.GadgetGeometry(gadget); }

    MemoryGeometrySource source_;
    tk::testing::ShownRequesterRecording recording_;
};

// The same with a private folder for the layout file at path_.
class LayoutFileTest : public AutosizeTest {
  protected:
    void SetUp() override {
        AutosizeTest::SetUp();
        dir_ = testsupport::MakeTempDir();
        path_ = dir_ + "/.tekavo.layout";
    }
    void TearDown() override {
        testsupport::RemoveTree(dir_);
        AutosizeTest::TearDown();
    }

    std::string dir_, path_;
};

}  // namespace autosize_test
