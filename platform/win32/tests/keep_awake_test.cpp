/*
 * Checks which execution states KeepAwake asks for and what it reports when the system refuses.
 * The first two tests pass in a fake in place of SetThreadExecutionState, one recording the states
 * and one failing; the third uses the default and asks the system itself.
 */
#include "win32/keep_awake.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform::win32;

TEST(KeepAwake, OnAndOffAskForTheDocumentedStates)
{
    std::vector<EXECUTION_STATE> asked;
    KeepAwake keepAwake([&](EXECUTION_STATE state) {
        asked.push_back(state);
        return static_cast<EXECUTION_STATE>(ES_CONTINUOUS);
    });
    EXPECT_TRUE(keepAwake.setOn(true).ok());
    EXPECT_TRUE(keepAwake.setOn(true).ok()); // repeating is harmless
    EXPECT_TRUE(keepAwake.setOn(false).ok());
    EXPECT_TRUE(keepAwake.setOn(false).ok());
    // 0x80000003 is ES_CONTINUOUS (0x80000000) with ES_SYSTEM_REQUIRED (1) and ES_DISPLAY_REQUIRED
    // (2); off sends ES_CONTINUOUS alone, which clears both.
    EXPECT_EQ(asked, (std::vector<EXECUTION_STATE>{0x80000003, 0x80000003, 0x80000000, 0x80000000}));
}

TEST(KeepAwake, ARefusalIsReported)
{
    KeepAwake keepAwake([](EXECUTION_STATE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<EXECUTION_STATE>(0);
    });
    const Status s = keepAwake.setOn(true);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.code(), static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
}

TEST(KeepAwake, TheSystemKeepsTheStateUntilTheNextCall)
{
    // Windows keeps the execution state per thread, so a separate thread leaves the test runner's
    // own state alone.
    std::thread([] {
        KeepAwake keepAwake;
        ASSERT_TRUE(keepAwake.setOn(true).ok());
        // Without ES_CONTINUOUS the call changes nothing lasting and
        // answers the state in force.
        EXPECT_EQ(SetThreadExecutionState(0), kKeepAwakeOn);
        ASSERT_TRUE(keepAwake.setOn(true).ok());
        EXPECT_EQ(SetThreadExecutionState(0), kKeepAwakeOn);
        ASSERT_TRUE(keepAwake.setOn(false).ok());
        EXPECT_EQ(SetThreadExecutionState(0), kKeepAwakeOff);
    }).join();
}
