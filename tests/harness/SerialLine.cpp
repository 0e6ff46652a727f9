/*
 * Simulates a serial cable with a socat process that links two pseudo-terminals. The constructor
 * returns once socat reports that it transfers data; Read and Write then use the far port, which
 * FarEnd opens at first need.
 */
#include "tests/harness/SerialLine.h"

#include "tests/harness/Files.h"
#include "tests/harness/Platform.h"

#include <stdexcept>

namespace quorvin::test
{
namespace
{
std::string Terminal(int port)
{
    return "pty,rawer,link=/run/com" + std::to_string(port);
}

// To Windows, "com9.log" would be the port itself.
std::string LogName(int port)
{
    return "/run/cable" + std::to_string(port) + ".log";
}
} // namespace

// The log tells when both terminals are set up; their links appear earlier.
SerialLine::SerialLine(int port, int farPort)
    : m_port(port), m_farPort(farPort),
      m_cable(
          ChildProcess::LinuxCommand{{"socat", "-d", "-d", "-lf", LogName(port), Terminal(port), Terminal(farPort)}})
{
    const auto log = FromRunnerPath(LogName(port));
    // ReadFile throws if the file is missing, so its existence is checked first.
    if (!WaitUntil([&] { return exists(log) && ReadFile(log).find("starting data transfer") != std::string::npos; }))
        throw std::runtime_error("the serial ports did not appear");
    // Otherwise a later line on this port could take the old message for its own.
    remove(log);
}

SerialLine::~SerialLine()
{
    if (m_farEnd != -1)
        Close(m_farEnd);
}

std::vector<uint8_t> SerialLine::Read(std::chrono::milliseconds timeout)
{
    std::vector<uint8_t> bytes(4096);
    size_t count = 0;
    // The condition stores the count as it polls, and zero bytes means waiting on.
    const bool arrived = WaitUntil([&] { return (count = ReadAvailable(FarEnd(), bytes)) > 0; }, timeout);
    bytes.resize(arrived ? count : 0);
    return bytes;
}

bool SerialLine::Write(std::span<const uint8_t> bytes)
{
    while (!bytes.empty())
    {
        // A write may take only part of the bytes, so the rest is offered again. On false, some
        // may already have been sent.
        const size_t count = WriteSome(FarEnd(), bytes);
        if (count == 0)
            return false;
        bytes = bytes.subspan(count);
    }
    return true;
}

intptr_t SerialLine::FarEnd()
{
    // Opening late leaves the far port free for another user, and call_once lets Read and Write on
    // different threads share one handle.
    std::call_once(m_opened, [this] { m_farEnd = Open(m_farPort); });
    return m_farEnd;
}
} // namespace quorvin::test
