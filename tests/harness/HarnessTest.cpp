/*
 * Tests the harness itself: child processes, the resource measurements and the simulated serial
 * cable. The cases use relative file names, so they rely on the working directory being empty at
 * their start. Measurements are compared as before and after, since the absolute numbers include
 * what the harness itself holds.
 */
#include "tests/harness/ChildProcess.h"
#include "tests/harness/Files.h"
#include "tests/harness/Platform.h"
#include "tests/harness/Process.h"
#include "tests/harness/SerialLine.h"

#include <gmock/gmock.h>

#include <fstream>
#include <mutex>
#include <numeric>
#include <thread>

namespace quorvin::test
{
namespace
{
using namespace std::chrono_literals;

TEST(ChildProcess, GetsArgumentsAndDirectoryAndGivesItsExitCode)
{
    // The space shows that an argument arrives unsplit, and the second argument comes back as the
    // exit code.
    const ChildProcess child("Note", {"two words", "7"});
    EXPECT_EQ(child.Wait(), 7);
    EXPECT_EQ(ReadFile("note"), "two words");
}

TEST(ChildProcess, RunsUntilKilled)
{
    ChildProcess child("Note", {"here"});
    ASSERT_TRUE(WaitUntil([] { return std::filesystem::exists("note"); }));
    // A wait of zero only polls: nullopt means that the child still runs.
    EXPECT_EQ(child.Wait(0ms), std::nullopt);
    child.Kill();
    EXPECT_THAT(child.Wait(0ms), testing::Optional(testing::Ne(0)));
}

TEST(Footprint, CountsAndNamesAnOpenFile)
{
    const Footprint before = MeasureFootprint();
    {
        std::ofstream file("listed");
        EXPECT_EQ(MeasureFootprint().handles, before.handles + 1);
        EXPECT_THAT(ListHandles(), testing::Contains(testing::EndsWith("listed")));
    }
    EXPECT_EQ(MeasureFootprint().handles, before.handles);
}

// MinGW's thread library makes an event at a lock's first contention, and keeps it after the std::mutex has gone.
TEST(Footprint, LeavesOutWhatTheProgramsOwnLocksHold)
{
    const size_t before = MeasureFootprint().handles;
    {
        std::timed_mutex contended;
        const std::lock_guard held(contended);
        // The main thread holds the lock, so the attempt must contend. The temporary jthread joins
        // at the end of this statement, before the mutex is destroyed.
        std::jthread([&] { EXPECT_FALSE(contended.try_lock_for(1ms)); });
    }
    EXPECT_EQ(MeasureFootprint().handles, before);
}

// The library takes no part: what is kept is the system's.
TEST(Footprint, TheSystemKeepsWhatTheFirstUseOfNamesAndSocketsMadeAndNoMore)
{
    // A new thread has used no socket yet, so what the system keeps per thread shows up as a first
    // use here.
    std::jthread([] {
        const std::vector<std::string> before = ListHandles();
        WarmUpSystem();
        const std::vector<std::string> once = ListHandles();
        WarmUpSystem();
        EXPECT_EQ(ListHandles(), once);
        if (!kIsWindows)
        {
            EXPECT_EQ(once, before);
        }
        std::vector<std::string> kept;
        // set_difference needs sorted input, which ListHandles delivers.
        std::ranges::set_difference(once, before, std::back_inserter(kept));
        for (const std::string& handle : kept)
            std::printf("kept from the first use: %s\n", handle.c_str());
    });
}

TEST(SerialLine, CarriesEveryByteValueUntilUnplugged)
{
    std::vector<uint8_t> sent(256);
    std::iota(sent.begin(), sent.end(), 0);
    SerialLine line(11, 12);
    const ChildProcess echo(
        ChildProcess::LinuxCommand{{"sh", "-c", "exec head -c 256 <$QUORVIN_COM11 >$QUORVIN_COM11"}});

    // Besides finding nothing, this first Read opens the far end before anything is sent.
    EXPECT_THAT(line.Read(0ms), testing::IsEmpty());
    ASSERT_TRUE(line.Write(sent));
    std::vector<uint8_t> received;
    // The echo may arrive in pieces, so they are joined until all 256 bytes are there; an empty
    // piece means that the wait ran out.
    while (received.size() < sent.size())
    {
        const auto piece = line.Read();
        ASSERT_FALSE(piece.empty());
        received.insert(received.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(received, sent);

    line.Unplug();
    EXPECT_FALSE(line.Write(sent));
}
} // namespace
} // namespace quorvin::test
