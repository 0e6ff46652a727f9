/*
 * Replaces a real connection in device tests: requests that go through SendService are recorded in
 * order and answered from a queue that the test fills beforehand. The other overrides do no work.
 * They return 0, or a null list handle, and leave their output arguments untouched, so a caller
 * has to initialise those itself.
 */
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "quorvin/PLCComBase.h"
#include "support/HostMemory.h"

/// A device with nothing but the defaults, whose SendService plays back prepared replies.
class ReplayingDevice : public CPLCComBase
{
public:
    explicit ReplayingDevice(const PlcConfig* config = nullptr, const PlcDeviceDesc* desc = nullptr,
                             RTS_HANDLE logger = nullptr)
        : CPLCComBase(config, desc, logger)
    {
    }

    std::vector<std::string> requests;

    /// Each is allocated at its exact size, so a read past its end is caught. When they run out the link is dead.
    std::deque<std::string> replies;

    using CPLCComBase::m_pSymbols;
    using CPLCComBase::m_ulNumOfSymbols;

    PlcComResult SendService(const RTS_UI8* request, RTS_UI32 size, RTS_UI8** reply, RTS_UI32* replySize) override
    {
        // Recorded before the queue is looked at, so a request on a dead link can be checked too.
        requests.emplace_back(request, request + size);
        if (replies.empty())
            return COMM_FATAL;
        const std::string next = replies.front();
        // Taken off before the delivery, so a reply that is too large for the caller's buffer is
        // used up all the same.
        replies.pop_front();
        return ReplyOutput(reply, replySize).Deliver(AsBytes(next));
    }

    PlcComResult Open() override { return 0; }
    PlcComResult Close() override { return 0; }
    PlcComResult Login() override { return 0; }
    PlcComResult Logout() override { return 0; }
    PlcComResult CheckProjectIds() override { return 0; }
    PlcComResult GetProjectName(char*, RTS_UI32) override { return 0; }
    PlcComResult LoadSymbols() override { return 0; }
    PlcComResult DeleteSymbols() override { return 0; }
    PlcComResult GetSymbols(PlcSymbolDesc**, RTS_UI32*) override { return 0; }
    PlcVarListHandle DefineVarList(const char* const*, RTS_UI32, RTS_I32) override { return nullptr; }
    PlcComResult DeleteVarList(PlcVarListHandle, RTS_I32) override { return 0; }
    PlcComResult SendVarList(void*, RTS_HANDLE, RTS_HANDLE, RTS_UI32*, RTS_I32, RTS_UI32*) override { return 0; }
    PlcComResult GetVarList(PlcVarListHandle, PlcVarValue***, RTS_UI32*) override { return 0; }
    PlcComResult GetValues(PlcVarListHandle, PlcVarValue***, RTS_UI32*) override { return 0; }
    PlcComResult WriteVarList(PlcVarListHandle, const RTS_UI8* const*) override { return 0; }
    PlcComResult WriteVars(const char* const*, RTS_UI32, const RTS_UI8* const*, const RTS_UI32*) override { return 0; }
};
