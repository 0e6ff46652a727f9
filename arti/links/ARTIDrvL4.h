// Level 4: each message is one frame of u16 magic, u32 length and the data.
#pragma once

#include "arti/links/ARTIDrvBase.h"

namespace quorvin::arti
{

class ARTIDrvL4 : public ARTIDrvBase
{
public:
    explicit ARTIDrvL4(ARTIDriverType type);

    RTS_UI32 SetBlockSize(RTS_UI32 blockSize, RTS_UI32 maxSize) override;
    ARTIResult Exchange(const Request& request, std::vector<std::byte>& reply) override;

private:
    bool SendFrame(const Request& request);

    /// The length that it announces.
    std::optional<RTS_UI32> ReceiveHeader(std::endian order);

    std::vector<std::byte> m_frame;
};

} // namespace quorvin::arti
