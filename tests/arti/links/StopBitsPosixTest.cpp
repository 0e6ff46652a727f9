#include "tests/arti/links/Fixture.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace quorvin::test
{
namespace
{
bool HasTwoStopBits(int port)
{
    termios line{};
    const int terminal = open(("/run/com" + std::to_string(port)).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_EQ(tcgetattr(terminal, &line), 0);
    close(terminal);
    return (line.c_cflag & CSTOPB) != 0;
}

TEST(ArtiSerialPort, GetsTheStopBitsOfItsDescriptor)
{
    const FakeOldPlc plc({OldLink::Serial});
    const Runtime runtime;
    OldPlcAddress address(plc);
    for (const RTS_UI32 stopBits : {1, 0})
    {
        address.serial.ulStopBits = stopBits;
        const ARTIChannel channel = Open(address);
        EXPECT_EQ(HasTwoStopBits(plc.Port()), stopBits == 1);
        EXPECT_EQ(ARTICloseChannel(channel), ARTI_OK);
    }
}
} // namespace
} // namespace quorvin::test
