// Error reporting, assertions and the fatal class, and memory that never
// returns null.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "orvo.h"

namespace {

// Reports travel through this shared record: a test installs RecordingHandler, triggers a report,
// then compares the fields with what it passed in. ErrorState assigns a fresh Seen before each of
// its tests, so a count of 1 means one report within that test. The handler and the last error
// also outlive a single call, which is why the fixture resets them too.
struct Seen {
    int eclass = 0;
    int errnum = 0;
    std::string msg;
    int calls = 0;
} g_seen;

void RecordingHandler(int eclass, int errnum, const char *msg)
{
    g_seen.eclass = eclass;
    g_seen.errnum = errnum;
    // Assigning to a std::string copies the text, so it stays readable after the library's buffer
    // has been overwritten by a later report.
    g_seen.msg = msg;
    ++g_seen.calls;
}

// Used in a death test, where the report happens in a child process. Changes to g_seen there would
// not reach the parent, but text on standard error can be matched.
void StderrHandler(int eclass, int errnum, const char *msg)
{
    std::fprintf(stderr, "handler got class %d number %d: %s\n", eclass, errnum, msg);
}

class ErrorState : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = Seen{};
        orvoCPLErrorReset();
        orvoCPLSetErrorHandler(nullptr);
    }
    // Uninstalling here keeps a test's handler from receiving reports made by later tests,
    // including those that don't use this fixture.
    void TearDown() override { orvoCPLSetErrorHandler(nullptr); }
};

} // namespace

TEST_F(ErrorState, ReportIsRecordedAndHandedToTheHandler)
{
    orvoCPLSetErrorHandler(&RecordingHandler);
    orvoCPLError(ErrClassFailure, ErrNoFileIO, "Read of file %s failed.", "x.csv");
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.eclass, ErrClassFailure);
    EXPECT_EQ(g_seen.errnum, ErrNoFileIO);
    EXPECT_EQ(g_seen.msg, "Read of file x.csv failed.");
    EXPECT_EQ(orvoCPLGetLastErrorNo(), ErrNoFileIO);
    // The library's own buffer, changed by the next report.
    const char *msg = orvoCPLGetLastErrorMsg();
    EXPECT_STREQ(msg, "Read of file x.csv failed.");
    orvoCPLError(ErrClassFailure, 9, "second");
    EXPECT_STREQ(msg, "second");

    orvoCPLErrorReset();
    EXPECT_EQ(orvoCPLGetLastErrorNo(), 0);
    EXPECT_STREQ(orvoCPLGetLastErrorMsg(), "");
}

TEST_F(ErrorState, DefaultReportGoesToStandardError)
{
    testing::internal::CaptureStderr();
    orvoCPLError(ErrClassFailure, ErrNoFileIO, "value %d", 42);
    // The whole output is compared, so prefix, number and closing newline are all fixed. Reading
    // it also ends the capture, so the second report needs its own.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR 3: value 42\n");

    // A null handler restores the default report.
    orvoCPLSetErrorHandler(&RecordingHandler);
    orvoCPLSetErrorHandler(nullptr);
    testing::internal::CaptureStderr();
    orvoCPLError(ErrClassFailure, 5, "again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR 5: again\n");
    EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(ErrorState, OverlongMessageIsCutAt1999Bytes)
{
    orvoCPLSetErrorHandler(&RecordingHandler);
    std::string huge(5000, 'x');
    // The formatted text would be 5004 bytes; its first 1999 are all 'x', so "tail" must not
    // appear in either copy.
    orvoCPLError(ErrClassFailure, 1, "%s%s", huge.c_str(), "tail");
    EXPECT_EQ(g_seen.msg, std::string(1999, 'x'));
    EXPECT_EQ(std::string(orvoCPLGetLastErrorMsg()).size(), 1999u);
}

using ErrorDeathTest = ErrorState;

// GoogleTest runs suites whose names end in DeathTest before the others, which is what the alias
// is for. The second case installs its handler inside the death statement, so only the child
// process has it.
TEST_F(ErrorDeathTest, FatalClassAbortsAfterTheReport)
{
    EXPECT_DEATH(orvoCPLError(ErrClassFatal, 2, "fatal %s", "thing"), "ERROR 2: fatal thing");
    // With a handler installed the handler reports, then the process ends
    // all the same.
    EXPECT_DEATH(
        {
            orvoCPLSetErrorHandler(&StderrHandler);
            orvoCPLError(ErrClassFatal, 2, "fatal %s", "thing");
        },
        "handler got class 4 number 2: fatal thing");
}

TEST_F(ErrorDeathTest, FailedAssertionAborts)
{
    EXPECT_DEATH(orvo_CPLAssert("n > 0", "lines.cpp", 17),
                 "ERROR 7: Assertion `n > 0' failed\nin file `lines.cpp', line 17");
}

TEST_F(ErrorDeathTest, ExhaustionIsFatal)
{
    // A count x size product that overflows, and a request beyond what the
    // allocator can be asked for, end the process with the out-of-memory
    // report instead of returning null or a short block.
    EXPECT_DEATH(orvoCPLCalloc(SIZE_MAX / 2, 4),
                 "ERROR 2: CPLCalloc\\(\\): Out of memory allocating");
    // The cast comes before the addition because INT_MAX + 1 would overflow as an int; as size_t
    // it gives the 2147483648 in the message.
    EXPECT_DEATH(orvoCPLMalloc(static_cast<std::size_t>(INT_MAX) + 1),
                 "ERROR 2: CPLMalloc\\(\\): Out of memory allocating 2147483648 bytes.");
    EXPECT_DEATH(orvoCPLRealloc(nullptr, SIZE_MAX), "ERROR 2: CPLRealloc\\(\\): Out of memory");
}

TEST(PortMemory, ZeroRequestsAndCopies)
{
    // A zero size or count yields null without ending the process, so null here means an empty
    // request and not exhaustion.
    EXPECT_EQ(orvoCPLCalloc(5, 0), nullptr);
    EXPECT_EQ(orvoCPLCalloc(0, 5), nullptr);
    EXPECT_EQ(orvoCPLMalloc(0), nullptr);

    auto block = static_cast<unsigned char *>(orvoCPLCalloc(3, 7));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(block[i], 0) << i;
    // The block may move when it grows, so the returned pointer replaces the old one. Writing byte
    // 3999 then touches the last byte of the new size.
    block = static_cast<unsigned char *>(orvoCPLRealloc(block, 4000));
    ASSERT_NE(block, nullptr);
    block[3999] = 1;
    EXPECT_EQ(orvoCPLRealloc(block, 0), nullptr); // released, not exhaustion

    auto fresh = static_cast<unsigned char *>(orvoCPLRealloc(nullptr, 16));
    ASSERT_NE(fresh, nullptr);
    // Reallocating from null is expected to give zeroed memory, which the standard realloc does
    // not promise.
    EXPECT_EQ(fresh[15], 0);
    _ORVOFree(fresh);

    // Null is duplicated as an empty string that the caller owns, so it is freed like any other
    // copy.
    char *empty = orvoCPLStrdup(nullptr);
    EXPECT_STREQ(empty, "");
    char *copy = orvoCPLStrdup("abc");
    EXPECT_STREQ(copy, "abc");
    _ORVOFree(empty);
    _ORVOFree(copy);
}
