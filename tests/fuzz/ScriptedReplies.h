#pragma once

#include <vector>

#include "services/PLCComBase3.h"

/// A current-generation device whose replies come from a fuzzer's input. Its first byte chooses the byte order; then
/// each reply is a 16-bit size and that many bytes of tags, which get the right header. With bit 15 set in the size,
/// the bytes are the whole message. Once the input is used up, every exchange fails.
class ScriptedReplies : public CPLCComBase3
{
public:
    explicit ScriptedReplies(ByteReader& input, const PlcDeviceDesc* description = nullptr)
        : CPLCComBase3(nullptr, description, nullptr), m_input(input)
    {
        m_bMotorola = input.U8() & 1;
        m_ulBufferSize = 1000;
        m_maxNodes = 2000; // a few bytes can describe more symbols than a fuzzer has memory for
        AllocateSendBuffer();
    }

    /// One bit for each of the parameters that change how symbols are loaded.
    void SetSymbolOptions(RTS_UI8 bits)
    {
        m_bClientAddressResolution = (bits & 1) != 0;
        m_bDontExpandSimpleTypeArrays = (bits & 2) != 0;
        m_bDontExpandComplexTypeArrays = (bits & 4) != 0;
    }

    PlcComResult Open() override { return PLCCOM_OK; }
    PlcComResult Close() override { return DeleteSymbols(); }

    PlcComResult SendService3(ByteView request, ByteView& reply) override
    {
        constexpr RTS_UI16 kWholeMessage = 0x8000;
        const RTS_UI16 size = m_input.U16();
        const ByteView bytes = m_input.Bytes(std::min<size_t>(size & ~kWholeMessage, m_input.Remaining()));
        if (!m_input.Ok())
            return PLCCOM_FAILED;

        // Of its exact size, so that a read past the end is seen.
        const bool whole = (size & kWholeMessage) != 0;
        m_reply = std::vector<std::byte>((whole ? 0 : sizeof(BTagServiceHeader)) + bytes.size());
        const std::endian order = device::ByteOrder(m_bMotorola);
        ByteWriter out(m_reply, order);
        if (!whole)
        {
            ByteReader header(request, order);
            out.U32(header.U32());
            out.U16(header.U16() | quorvin::online::kReplyGroupBit).Bytes(header.Bytes(6));
            out.U32(static_cast<RTS_UI32>(bytes.size())).U32(0);
        }
        reply = out.Bytes(bytes).Written();
        return PLCCOM_OK;
    }

private:
    ByteReader& m_input;
    std::vector<std::byte> m_reply;
};
