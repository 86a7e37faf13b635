/*
 * Lowers one thread for recording and compares kernel readings to show that its starter keeps its
 * own scheduling.
 */
#include "recorder/ThreadPriority.hpp"

#include <gtest/gtest.h>

#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "recorder/tests/ThreadScheduling.hpp"

namespace corvane {
namespace {

TEST(ThreadPriorityTest, OnlyTheCallingThreadRunsBehind) {
    const testing::Scheduling before = testing::scheduling(gettid());
    testing::Scheduling lowered;
    testing::Scheduling again;
    std::thread recording([&] {
        EXPECT_TRUE(ThreadPriority::lowerForRecording());
        lowered = testing::scheduling(gettid());
        // A thread that a lowered one starts lands at the same place.
        std::thread([&] {
            // This thread inherits the lowered nice value and policy, so the call must not add the
            // niceness twice.
            EXPECT_TRUE(ThreadPriority::lowerForRecording());
            again = testing::scheduling(gettid());
        }).join();
    });
    // After the join, both results can be read without a lock.
    recording.join();
    EXPECT_EQ(lowered.policy, SCHED_BATCH);
    // Linux caps nice at 19, hence the limit on the sum.
    EXPECT_EQ(lowered.nice, std::min(before.nice + ThreadPriority::recordingNiceness, 19));
    EXPECT_EQ(again, lowered);
    EXPECT_EQ(testing::scheduling(gettid()), before);
}

} // namespace
} // namespace corvane
