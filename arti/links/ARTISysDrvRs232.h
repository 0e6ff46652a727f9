// Level 2 over a serial line.
#pragma once

#include "Components/SysCom/SysCom.h"
#include "arti/links/ARTIDrvL2.h"

namespace quorvin::arti
{

struct SerialAddress
{
    RTS_UI32 portIndex;
    RTS_UI32 baudIndex;
    RTS_UI32 parity;
    RTS_UI32 stopBits; ///< as SysCom counts them

    bool operator==(const SerialAddress&) const = default;
};

class ARTISysDrvRs232 : public ARTIDrvL2
{
public:
    explicit ARTISysDrvRs232(const ARTIRs232Desc& descriptor);

    AddressMatch Match(ARTIDriverType type, const void* descriptor) const override;

protected:
    explicit ARTISysDrvRs232(const SerialAddress& address);

    const SerialAddress& Address() const { return m_address; }

    RTS_I32 ReceiveBytes(MutableByteView buffer) override { return ReadPort(buffer); }
    RTS_I32 SendBytes(ByteView bytes) override { return WritePort(bytes); }

    /// Fewer bytes than asked for when the line stays silent for the driver's time-out.
    virtual RTS_I32 ReadPort(MutableByteView buffer);
    virtual RTS_I32 WritePort(ByteView bytes);

private:
    bool OpenLink() override;
    void CloseLink() override;
    void SetLinkTimeout(RTS_UI32 timeoutMs) override;
    void FlushInput() override { SysComPurge(m_port); }

    const SerialAddress m_address;
    SysComHandle m_port = RTS_INVALID_HANDLE;
};

} // namespace quorvin::arti
