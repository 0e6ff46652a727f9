// Routed level 2: large blocks without a checksum, whose headers name a controller behind a routing gateway. The reply
// stands for the acknowledgement of the request's last block.
#pragma once

#include "arti/links/BlockDriver.h"

namespace quorvin::arti
{

class ARTIDrvL2Route : public BlockDriver
{
public:
    ARTIDrvL2Route(ARTIDriverType type, RTS_UI32 route, RTS_UI32 targetId);

    RTS_UI32 SetBlockSize(RTS_UI32 blockSize, RTS_UI32 maxSize) override;
    ARTIResult Exchange(const Request& request, std::vector<std::byte>& reply) override;

protected:
    bool LeadsTo(RTS_UI32 route, RTS_UI32 targetId) const { return route == m_route && targetId == m_targetId; }

private:
    struct Header
    {
        RTS_UI16 magic;
        RTS_UI16 number;
        RTS_UI32 length;
        RTS_UI32 flags;
    };

    bool SendBlock(const Block& block, std::endian order) override;
    Received ReceiveBlock(std::vector<std::byte>& reply, RTS_UI16 number, std::endian order) override;
    bool SendAck(Answer answer, RTS_UI16 number, std::endian order) override;
    bool ReceiveAck(RTS_UI16 number, std::endian order) override;
    size_t NextBlockSize() const override { return GetBlockSize(); }
    bool DeliverBlock(const Block& block, std::endian order) override;
    bool SurvivesFailure() const override { return true; }
    void PrepareThread() override { m_afterFailure = false; }

    /// Reads and drops what has arrived on the link so far. Gives the count of bytes.
    virtual size_t DropWaitingInput() = 0;

    ARTIResult Transfer(const Request& request, std::vector<std::byte>& reply);

    /// Valid until the next call.
    ByteView Frame(const Header& header, ByteView data, std::endian order);
    std::optional<Header> ReceiveHeader(std::endian order);

    const RTS_UI32 m_route;
    const RTS_UI32 m_targetId;
    std::vector<std::byte> m_frame;
    bool m_afterFailure = false;
};

} // namespace quorvin::arti
