// Level 2: checksummed blocks, each acknowledged. An exchange goes: the request's blocks, our acknowledgement of block
// 0, the reply's blocks, the peer's acknowledgement of block 0.
#pragma once

#include "arti/links/AdaptiveBlockSize.h"
#include "arti/links/BlockDriver.h"

namespace quorvin::arti
{

namespace level2
{

// A block: u16 magic, u16 length, u16 number, u8 checksum, u8 last, data. An acknowledgement: u16 magic, code, number.
inline constexpr RTS_UI16 kBlockMagic = 0xAAAA;
inline constexpr RTS_UI16 kAckMagic = 0x5555;
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kAckSize = 6;
inline constexpr RTS_UI32 kDefaultBlockSize = 128;

/// Fills in the length and the checksum of a block that is otherwise complete.
void Seal(MutableByteView block, std::endian order);

} // namespace level2

class ARTIDrvL2 : public BlockDriver
{
public:
    /// A link that is made for a block size never falls below it.
    ARTIDrvL2(ARTIDriverType type, RTS_UI32 initialBlockSize);

    RTS_UI32 SetBlockSize(RTS_UI32 blockSize, RTS_UI32 maxSize) override;
    ARTIResult Exchange(const Request& request, std::vector<std::byte>& reply) override;

private:
    bool SendBlock(const Block& block, std::endian order) override;
    Received ReceiveBlock(std::vector<std::byte>& reply, RTS_UI16 number, std::endian order) override;
    bool SendAck(Answer answer, RTS_UI16 number, std::endian order) override;
    bool ReceiveAck(RTS_UI16 number, std::endian order) override;
    size_t NextBlockSize() const override { return m_adaptiveSize.Get(); }
    bool DeliverBlock(const Block& block, std::endian order) override;

    void PrepareThread() override { m_adaptiveSize = {m_initialBlockSize, GetBlockSize()}; }

    /// As much of a header as arrives.
    ByteView ReceiveHeader(MutableByteView buffer);

    const RTS_UI32 m_initialBlockSize;
    AdaptiveBlockSize m_adaptiveSize;
    Answer m_lastAnswer = Answer::Ack;
    std::vector<std::byte> m_frame;
};

} // namespace quorvin::arti
