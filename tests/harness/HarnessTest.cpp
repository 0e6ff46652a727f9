#include "tests/harness/ChildProcess.h"
#include "tests/harness/Files.h"
#include "tests/harness/SerialLine.h"

#include <gmock/gmock.h>

#include <numeric>

namespace quorvin::test
{
namespace
{
using namespace std::chrono_literals;

TEST(ChildProcess, GetsArgumentsAndDirectoryAndGivesItsExitCode)
{
    const ChildProcess child("Note", {"two words", "7"});
    EXPECT_EQ(child.Wait(), 7);
    EXPECT_EQ(ReadFile("note"), "two words");
}

TEST(ChildProcess, RunsUntilKilled)
{
    ChildProcess child("Note", {"here"});
    ASSERT_TRUE(WaitUntil([] { return std::filesystem::exists("note"); }));
    EXPECT_EQ(child.Wait(0ms), std::nullopt);
    child.Kill();
    EXPECT_THAT(child.Wait(0ms), testing::Optional(testing::Ne(0)));
}

TEST(SerialLine, CarriesEveryByteValueUntilUnplugged)
{
    std::vector<uint8_t> sent(256);
    std::iota(sent.begin(), sent.end(), 0);
    SerialLine line(11, 12);
    const ChildProcess echo(
        ChildProcess::LinuxCommand{{"sh", "-c", "exec head -c 256 <$QUORVIN_COM11 >$QUORVIN_COM11"}});

    EXPECT_THAT(line.Read(0ms), testing::IsEmpty());
    ASSERT_TRUE(line.Write(sent));
    std::vector<uint8_t> received;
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
