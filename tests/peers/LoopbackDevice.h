#pragma once

#include "services/PLCComBase3.h"
#include "tests/peers/FakePlc.h"

namespace quorvin::test
{
/// A device that hands its requests straight to a fake PLC: for tables of cases, which need no runtime and no waiting.
/// It is open from the start, and a PLC that is silent or drops the link fails the one exchange. Not for host tests.
class LoopbackDevice : public CPLCComBase3
{
public:
    explicit LoopbackDevice(FakePlc& plc, const PlcDeviceDesc* description = nullptr)
        : CPLCComBase3(nullptr, description, nullptr), m_plc(plc)
    {
        m_bMotorola = plc.Options().bigEndian;
        m_ulBufferSize = plc.Options().bufferSize;
        AllocateSendBuffer();
    }

    PlcComResult Open() override { return PLCCOM_OK; }
    PlcComResult Close() override { return DeleteSymbols(); }

    PlcComResult SendService3(ByteView request, ByteView& reply) override
    {
        const auto answer =
            m_plc.Serve({reinterpret_cast<const uint8_t*>(request.data()), request.size()}, m_ulBufferSize).reply;
        if (!answer)
            return PLCCOM_FAILED;
        m_reply = plc::Bytes(*answer); // of its exact size, so that a sanitizer sees a read past the end
        reply = std::as_bytes(std::span(m_reply));
        return PLCCOM_OK;
    }

private:
    FakePlc& m_plc;
    plc::Bytes m_reply;
};
} // namespace quorvin::test
