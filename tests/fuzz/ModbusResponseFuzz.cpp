// A request's range and kind, then a stream of responses in pieces of a given size.
#include "agent/ModbusExchange.h"
#include "support/ByteReader.h"

#include <cstdlib>

using namespace quorvin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(AsBytes(data, size));
    const uint8_t kind = in.U8();
    const agent::MemoryRange range{.elementSize = 1u << kind % 3, .index = in.U32(), .count = in.U8() + 1u};
    const size_t pieceSize = in.U8() + 1u;
    if (!in.Ok() || agent::CheckModbusRange(range) != TLX_OK)
        return 0;

    const std::array<std::byte, 256> values{};
    agent::ModbusExchange exchange = kind >= 0x80
                                         ? agent::ModbusExchange::Write(range, std::span(values).first(range.Size()))
                                         : agent::ModbusExchange::Read(range);
    exchange.Begin(1);
    for (size_t received = 0; !in.AtEnd();)
    {
        const MutableByteView room = exchange.Room();
        if (room.empty())
            std::abort(); // the link would take that for a closed connection
        const ByteView piece = in.Bytes(std::min({pieceSize, room.size(), in.Remaining()}));
        std::ranges::copy(piece, room.begin());
        received += piece.size();

        const std::optional<TlxResult> outcome = exchange.Received(piece.size());
        if (outcome == TLX_OK && !exchange.IsWrite() && received < 9 + exchange.Data().size())
            std::abort(); // bytes that never came
        if (outcome)
        {
            exchange.Begin(1);
            received = 0;
        }
    }
    return 0;
}
