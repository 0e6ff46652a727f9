#include "Components/SysSocket/Socket.h"

#include <sys/resource.h>
#include <sys/select.h>

#include <gtest/gtest.h>

#include "tests/harness/Wait.h"

namespace quorvin::test
{
namespace
{
TEST(SocketsOnLinux, SelectWorksInAHostWithManyDescriptors)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 2 * FD_SETSIZE;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<Socket> others(FD_SETSIZE);
    for (Socket& socket : others)
        socket = Socket::Udp();

    const Socket socket(SysSockCreateUdp(0, 1740, nullptr));
    ASSERT_GT(reinterpret_cast<intptr_t>(socket.Handle()), FD_SETSIZE);
    EXPECT_EQ(WaitReadable(socket.Handle(), 0), ERR_SOCK_TIMEOUT);
    SysSockSendToUdp(socket.Handle(), 1740, "127.0.0.1", "x", 1, nullptr);
    EXPECT_EQ(WaitReadable(socket.Handle(), kPatience.count()), ERR_OK);
}
} // namespace
} // namespace quorvin::test
