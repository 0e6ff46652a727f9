#include "arti/links/ARTISysDrvRs232.h"

#include <utility>

namespace quorvin::arti
{
namespace
{

constexpr RTS_UI32 kBaudRates[] = {4800, 9600, 19200, 38400, 57600, 115200};
constexpr RTS_UI32 kOpenTimeoutMs = 4000;
constexpr RTS_UI32 kQueueSize = 5000;

/// The link waits for this share of a request's time-out, but no less than the shortest time-out.
constexpr RTS_UI32 kTimeoutDivisor = 50;
constexpr RTS_UI32 kShortestTimeoutMs = 700;

// Nothing can wake a thread that waits for a port, and that wait grows with the bytes asked for. So the driver reads
// in short steps and looks at its stop flag between them.
constexpr RTS_UI32 kStepTimeoutMs = 50;
constexpr size_t kStepSize = 64;

SerialAddress AddressOf(const ARTIRs232Desc& descriptor)
{
    constexpr RTS_UI32 kStopBits[] = {kComOneStopBit, kComTwoStopBits};
    return {.portIndex = descriptor.ulPortIndex,
            .baudIndex = descriptor.ulBaudIndex,
            .parity = descriptor.ulParity,
            .stopBits = descriptor.ulStopBits < std::size(kStopBits) ? kStopBits[descriptor.ulStopBits]
                                                                     : descriptor.ulStopBits};
}

} // namespace

ARTISysDrvRs232::ARTISysDrvRs232(const ARTIRs232Desc& descriptor) : ARTISysDrvRs232(AddressOf(descriptor)) {}

ARTISysDrvRs232::ARTISysDrvRs232(const SerialAddress& address) : ARTIDrvL2(ARTI_DRIVER_RS232, 0), m_address(address) {}

AddressMatch ARTISysDrvRs232::Match(ARTIDriverType type, const void* descriptor) const
{
    if (descriptor == nullptr)
        return AddressMatch::NoLink;
    if (type != GetType())
        return AddressMatch::OtherType;
    const SerialAddress wanted = AddressOf(*static_cast<const ARTIRs232Desc*>(descriptor));
    if (wanted.portIndex != m_address.portIndex)
        return AddressMatch::OtherAddress;
    return wanted == m_address ? AddressMatch::Same : AddressMatch::Conflict;
}

bool ARTISysDrvRs232::OpenLink()
{
    if (m_address.baudIndex >= std::size(kBaudRates) || m_address.portIndex >= INT16_MAX)
        return false;
    const ComSettings settings{.port = static_cast<RTS_UI16>(m_address.portIndex + 1),
                               .stopBits = static_cast<RTS_UI8>(m_address.stopBits),
                               .parity = static_cast<RTS_UI8>(m_address.parity),
                               .baudRate = kBaudRates[m_address.baudIndex],
                               .timeoutMs = kOpenTimeoutMs,
                               .bufferSize = kQueueSize};
    m_port = SysComOpen2(&settings, nullptr, nullptr);
    if (SysComSetTimeout(m_port, kStepTimeoutMs) == ERR_OK)
        return true;
    CloseLink();
    return false;
}

void ARTISysDrvRs232::CloseLink()
{
    SysComClose(std::exchange(m_port, RTS_INVALID_HANDLE));
}

void ARTISysDrvRs232::SetLinkTimeout(RTS_UI32 timeoutMs)
{
    SetTimeout(std::max(timeoutMs / kTimeoutDivisor, kShortestTimeoutMs));
}

RTS_I32 ARTISysDrvRs232::ReadPort(MutableByteView buffer)
{
    size_t size = 0;
    for (Deadline silence(GetTimeout()); size < buffer.size();)
    {
        RTS_RESULT result = ERR_OK;
        const auto step = static_cast<RTS_UI32>(std::min(buffer.size() - size, kStepSize));
        const RTS_UI32 count = SysComRead(m_port, &buffer[size], step, 0, &result);
        if (Stopping() || (result != ERR_OK && result != ERR_TIMEOUT))
            return kLinkFailed;
        size += count;
        if (count > 0)
            silence = Deadline(GetTimeout());
        else if (silence.Passed())
            break;
    }
    return static_cast<RTS_I32>(size);
}

// Gives up as soon as one step moves nothing, which only a defective port does: there is no flow control.
RTS_I32 ARTISysDrvRs232::WritePort(ByteView bytes)
{
    if (Stopping())
        return kLinkFailed;
    return static_cast<RTS_I32>(
        SysComWrite(m_port, bytes.data(), static_cast<RTS_UI32>(bytes.size()), GetTimeout(), nullptr));
}

} // namespace quorvin::arti
