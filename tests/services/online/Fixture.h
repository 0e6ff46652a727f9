#pragma once

#include <gmock/gmock.h>

#include "support/Format.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/LoopbackDevice.h"
#include "tests/peers/PlcFixture.h"

namespace quorvin::test
{
using plc::Reply;
using plc::Request;
using plc::Service;
using testing::HasSubstr;
using testing::Not;

/// The return value of an operation, and what it has put into its plResult.
using Results = std::pair<PlcComResult, PlcComResult>;
inline constexpr Results kDone{PLCCOM_OK, PLCCOM_OK};
inline constexpr Results kRefused{PLCCOM_OK, PLCCOM_FAILED};
inline constexpr Results kBroken{PLCCOM_FAILED, PLCCOM_FAILED};
inline constexpr Results kInvalid{PLCCOM_OK, PLCCOM_INVALID_PARAMETER};

/// The ways in which a reply fails to be a well-formed answer to its request.
inline constexpr PlcFault kBrokenExchanges[] = {PlcFault::Silent,     PlcFault::OtherService, PlcFault::CutHeader,
                                                PlcFault::CutContent, PlcFault::HugeHeader,   PlcFault::HugeContent,
                                                PlcFault::CutTag};

/// A device that keeps all it logs after its construction.
template <typename Device>
class Logging : public Device
{
public:
    using Device::Device;

    PlcComResult Log(RTS_UI32 /*ulFilter*/, RTS_UI32 /*ulErrorId*/, const char* pszFormat, ...) override
    {
        va_list args;
        va_start(args, pszFormat);
        log += FormatV(pszFormat, args) + "\n";
        va_end(args);
        return PLCCOM_OK;
    }

    std::string log;
};

/// A device on a big-endian PLC with a small buffer, without a network in between.
class LoopbackFixture : public testing::Test
{
protected:
    template <typename Operation, typename... Args>
    Results Call(Operation operation, Args... args)
    {
        PlcComResult outcome = 12345;
        const PlcComResult result = (device.*operation)(args..., &outcome);
        return {result, outcome};
    }

    /// The next request of the service gets nothing but a tag with this result.
    void Answer(Service service, uint32_t tag, uint16_t result)
    {
        plc.Inject(service, [=](const Request&, Reply& reply) { reply.Add(tag).U16(result); });
    }

    Runtime runtime{PlcSettings()};
    FakePlc plc{{.bigEndian = true, .bufferSize = 1002}};
    Logging<LoopbackDevice> device{plc};
};
} // namespace quorvin::test
