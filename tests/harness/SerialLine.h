#pragma once

#include "tests/harness/ChildProcess.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace quorvin::test
{
/// Two serial ports, numbered from 1 to 32, joined by a cable. Speed, parity and modem lines are not simulated.
/// The library opens the near one. The far one is for a second user of the library, or for Read and Write.
class SerialLine
{
public:
    explicit SerialLine(int port = 5, int farPort = 6);
    ~SerialLine();

    int Port() const { return m_port; }
    int FarPort() const { return m_farPort; }

    /// What has arrived at the far end, as soon as there is anything. Empty if nothing comes in time.
    std::vector<uint8_t> Read(std::chrono::milliseconds timeout = kPatience);

    /// Sends from the far end. False if the line is unplugged.
    bool Write(std::span<const uint8_t> bytes);

    /// Makes both ports vanish.
    void Unplug() { m_cable.Kill(); }

private:
    intptr_t FarEnd();

    // The operating system's half.
    static intptr_t Open(int port);
    static void Close(intptr_t handle);
    static size_t ReadAvailable(intptr_t handle, std::span<uint8_t> buffer);
    static size_t WriteSome(intptr_t handle, std::span<const uint8_t> bytes);

    int m_port;
    int m_farPort;
    ChildProcess m_cable;
    std::once_flag m_opened;
    intptr_t m_farEnd = -1;
};
} // namespace quorvin::test
