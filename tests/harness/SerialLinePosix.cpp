#include "tests/harness/SerialLine.h"

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quorvin::test
{
intptr_t SerialLine::Open(int port)
{
    return open(("/run/com" + std::to_string(port)).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

void SerialLine::Close(intptr_t handle)
{
    close(static_cast<int>(handle));
}

size_t SerialLine::ReadAvailable(intptr_t handle, std::span<uint8_t> buffer)
{
    pollfd input{.fd = static_cast<int>(handle), .events = POLLIN};
    if (poll(&input, 1, 0) <= 0)
        return 0;
    return std::max<ssize_t>(read(input.fd, buffer.data(), buffer.size()), 0);
}

size_t SerialLine::WriteSome(intptr_t handle, std::span<const uint8_t> bytes)
{
    return std::max<ssize_t>(write(static_cast<int>(handle), bytes.data(), bytes.size()), 0);
}
} // namespace quorvin::test
