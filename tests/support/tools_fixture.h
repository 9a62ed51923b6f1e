// The fixture the tools tests derive from: skipped when the tools are not
// built, a private directory, and orvoinfo and orvoapply run there as
// separate programs.  Header-only: the tool paths are definitions of each
// test program (tests/cmake/tools.cmake).
#ifndef ORVO_TESTS_SUPPORT_TOOLS_FIXTURE_H
#define ORVO_TESTS_SUPPORT_TOOLS_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tiff_fixture.h"
#include "support/tool_runner.h"

namespace orvo_test {

class ToolsFixture : public ::testing::Test {
protected:
    // A derived SetUp calls this first and returns when IsSkipped().
    void SetUp() override
    {
        if (!ORVO_TOOLS_BUILT)
            GTEST_SKIP() << "the tools are not built";
    }

    Result Info(const std::vector<std::string> &args, const RunOptions &options = {})
    {
        return RunTool(dir_, ORVOINFO_PATH, args, options);
    }
    Result Apply(const std::vector<std::string> &args, const RunOptions &options = {})
    {
        return RunTool(dir_, ORVOAPPLY_PATH, args, options);
    }

    TempDir dir_;
};

} // namespace orvo_test

#endif
