/*
 * Starts the test program and adds two listeners to GoogleTest's own. One moves into a new
 * directory before a suite and before each case, the other runs a timer thread beside the case and
 * aborts the process if the case outlasts it. Without the runner's environment no test is run.
 */
#include "tests/harness/Files.h"
#include "tests/harness/Platform.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

namespace quorvin::test
{
namespace
{
/// Fails the run, naming the case, when one takes too long.
class Watchdog : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo& test) override
    {
        const char* setting = std::getenv("QUORVIN_CASE_TIMEOUT");
        const int seconds = setting ? std::atoi(setting) : 60;
        // A promise can be fulfilled only once, so each case gets a new one, before its future is
        // taken.
        m_ended = {};
        m_thread = std::thread([&test, seconds, ended = m_ended.get_future()] {
            if (ended.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready)
                return;
            std::fprintf(stderr, "[   HUNG   ] %s.%s (over %d s)\n", test.test_suite_name(), test.name(), seconds);
            std::fflush(stderr);
            AbortProcess();
        });
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        m_ended.set_value();
        // The thread must be joined before the next case assigns m_thread, since assigning over a
        // joinable std::thread terminates the program.
        m_thread.join();
    }

    std::promise<void> m_ended;
    std::thread m_thread;
};

/// Gives each case an empty working directory. They all vanish with the file system that scripts/run made for them.
class FreshDirectory : public testing::EmptyTestEventListener
{
    // Covers a suite's shared set-up, which runs before its first case starts.
    void OnTestSuiteStart(const testing::TestSuite&) override { Enter(); }
    void OnTestStart(const testing::TestInfo&) override { Enter(); }

    static void Enter() { std::filesystem::current_path(CreateNumberedDirectory("/run/tmp/case")); }
};
} // namespace
} // namespace quorvin::test

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    if (!std::getenv("QUORVIN_BUILD_DIR"))
    {
        std::fputs("Tests broadcast and bind fixed ports: start them through scripts/run.\n", stderr);
        return EXIT_FAILURE;
    }
    auto& listeners = testing::UnitTest::GetInstance()->listeners();
    // GoogleTest takes ownership of the listeners and passes start events in this order, so the
    // directory exists before the timer starts.
    listeners.Append(new quorvin::test::FreshDirectory);
    listeners.Append(new quorvin::test::Watchdog);
    return RUN_ALL_TESTS();
}
