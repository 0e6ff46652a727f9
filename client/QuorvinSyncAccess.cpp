// Reading, writing and raw services on the caller's thread.
#include "Components/SysTime/SysTime.h"
#include "client/OnlineAccess.h"
#include "client/Trace.h"

using namespace quorvin;

namespace
{

template <typename T>
bool HasNull(const T* const* pointers, RTS_UI32 count)
{
    return std::find(pointers, pointers + count, nullptr) != pointers + count;
}

} // namespace

RTS_HANDLE CQuorvin::SyncReadVarsFromPlc(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                         PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    const Trace trace(*this, "SyncReadVarsFromPlc");
    trace.Line(
        "CQuorvin: ->SyncReadVarsFromPlc(ppszSymbols=0x%p, ulNumOfSymbols=%ld, pppValues=0x%p, pulNumOfValues=0x%p)",
        ppszSymbols, ulNumOfSymbols, pppValues, pulNumOfValues);
    if (ppszSymbols == nullptr || pppValues == nullptr || pulNumOfValues == nullptr ||
        HasNull(ppszSymbols, ulNumOfSymbols))
        return trace.Null("CQuorvin: <-SyncReadVarsFromPlc(Result=NULL), invalid parameter");
    OnlineAccess access(*this, OnlineAccess::WhileRunning);
    if (!access)
        return trace.Null("CQuorvin: <-SyncReadVarsFromPlc(Result=NULL), EnterOnlineAccessWithStateCheck() failed");

    PlcVarListHandle list = access.DefineVarList(ppszSymbols, ulNumOfSymbols, /*checkDataChange=*/false);
    if (list == nullptr)
        return trace.Null("CQuorvin: <-SyncReadVarsFromPlc(Result=NULL)");

    const PlcComResult result =
        access.Call([&](CPLCComBase& device) { return device.GetVarList(list, pppValues, pulNumOfValues); });
    if (result == PLCCOM_OK && m_impl->m_readHandles.Add(list, m_impl->SharedDevice()))
        return trace.Handle(list);

    if (result == PLCCOM_EXCEPTION)
        Log(QUORVIN_LOG_EXCEPTION, kFailureId,
            "CQuorvin::SyncReadVarsFromPlc(ppszSymbols=0x%p, ulNumOfSymbols=%ld, pppValues=0x%p, pulNumOfValues=0x%p) "
            "-> GetVarList()",
            ppszSymbols, ulNumOfSymbols, pppValues, pulNumOfValues);
    else
        access.Evaluate(result);
    access.Exchange([&](CPLCComBase& device) { return device.DeleteVarList(list, GetState() != STATE_RUNNING); });
    *pppValues = nullptr;
    *pulNumOfValues = 0;
    return trace.Null("CQuorvin: <-SyncReadVarsFromPlc(Result=NULL)");
}

QuorvinResult CQuorvin::SyncReadVarsFromPlc(RTS_HANDLE hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    const Trace trace(*this, "SyncReadVarsFromPlc");
    trace.Line("CQuorvin: ->SyncReadVarsFromPlc(hVarList=0x%p, pppValues=0x%p, pulNumOfValues=0x%p)", hVarList,
               pppValues, pulNumOfValues);
    if (hVarList == nullptr || pppValues == nullptr || pulNumOfValues == nullptr)
        return trace.Exit(RESULT_INVALID_PARAMETER);
    OnlineAccess access(*this, OnlineAccess::WhileRunning);
    if (m_impl->m_readHandles.IsStale(hVarList))
        return trace.Exit(RESULT_INVALID_PARAMETER);
    if (!access)
        return trace.Refused(access.Refusal());

    const PlcComResult result =
        access.Call([&](CPLCComBase& device) { return device.GetVarList(hVarList, pppValues, pulNumOfValues); });
    if (result == PLCCOM_EXCEPTION)
        return trace.Exit(RESULT_EXCEPTION);
    return trace.Exit(access.Evaluate(result) == PLCCOM_OK ? RESULT_OK : RESULT_ERROR);
}

QuorvinResult CQuorvin::SyncReadVarsFromPlcReleaseValues(RTS_HANDLE hSyncRead)
{
    const Trace trace(*this, "SyncReadVarsFromPlcReleaseValues");
    trace.Line("CQuorvin: ->SyncReadVarsFromPlcReleaseValues(hSyncRead=0x%p)", hSyncRead);
    if (hSyncRead == nullptr)
        return trace.Exit(RESULT_INVALID_PARAMETER);
    OnlineAccess access(*this, OnlineAccess::InAnyState);
    if (!access)
        return trace.NoLock();
    const std::optional<ReadHandles::Read> read = m_impl->m_readHandles.Take(hSyncRead);
    if (!read)
        return trace.Exit(RESULT_INVALID_PARAMETER);

    if (read->stale || GetState() != STATE_RUNNING)
    {
        ReadHandles::DeleteLocally(*read->device, hSyncRead);
        return trace.ExitWith(RESULT_OK, "CQuorvin: <-SyncReadVarsFromPlcReleaseValues offline (Result=%ld)");
    }
    const PlcComResult result =
        access.Exchange([&](CPLCComBase& device) { return device.DeleteVarList(hSyncRead, 0); });
    return trace.Exit(OnlineAccess::IsFailure(result) ? RESULT_ERROR : RESULT_OK);
}

QuorvinResult CQuorvin::SyncWriteVarsToPlc(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                           const RTS_UI8* const* ppbyValues, const RTS_UI32* pulValueSizes)
{
    const Trace trace(*this, "SyncWriteVarsToPlc");
    trace.Line("CQuorvin: ->SyncWriteVarsToPlc(ppszSymbols=0x%p, ulNumOfSymbols=%ld, ppbyValues=0x%p)", ppszSymbols,
               ulNumOfSymbols, ppbyValues);
    if (ppszSymbols == nullptr || ppbyValues == nullptr || ulNumOfSymbols == 0 ||
        HasNull(ppszSymbols, ulNumOfSymbols) || HasNull(ppbyValues, ulNumOfSymbols))
        return trace.Exit(RESULT_INVALID_PARAMETER);
    OnlineAccess access(*this, OnlineAccess::WhileRunning);
    if (!access)
        return trace.Refused(access.Refusal());

    const RTS_UI32 start = SysTimeGetMs();
    const PlcComResult result = access.Call(
        [&](CPLCComBase& device) { return device.WriteVars(ppszSymbols, ulNumOfSymbols, ppbyValues, pulValueSizes); });
    if (result == PLCCOM_OK)
    {
        if (m_impl->m_bWriteThroughReadCache)
            NoThrow([&] {
                m_impl->m_cyclicLists.WriteThrough({ppszSymbols, ulNumOfSymbols}, ppbyValues, pulValueSizes);
            });
        trace.Line("CQuorvin: SyncWriteVarsToPlc(%ld symbols): value[0]: %d, duration: %ld", ulNumOfSymbols,
                   ppbyValues[0][0], SysTimeGetMs() - start);
        return trace.Exit(RESULT_OK);
    }

    access.ReconnectAfter(result == PLCCOM_GATEWAY_ERROR ? result : EvaluateComResult(result));
    if (result != PLCCOM_EXCEPTION)
        return trace.Exit(result == PLCCOM_BAD_REPLY ? RESULT_REPLY_ERROR : RESULT_ERROR);
    Log(QUORVIN_LOG_EXCEPTION, kFailureId, "CQuorvin::Exception in SyncWriteVarsToPlc");
    return trace.Exit(RESULT_EXCEPTION);
}

QuorvinResult CQuorvin::SyncSendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                                        RTS_UI32* pulRecvSize)
{
    const Trace trace(*this, "SyncSendService");
    trace.Line("CQuorvin: ->SyncSendService(pbySend=0x%p, ulSendSize=%ld, ppbyRecv=0x%p, pulRecvSize=0x%p)", pbySend,
               ulSendSize, ppbyRecv, pulRecvSize);
    if (pbySend == nullptr || ulSendSize == 0)
        return trace.Exit(RESULT_INVALID_PARAMETER);
    OnlineAccess access(*this, OnlineAccess::WhileRunning);
    if (!access)
        return trace.Refused(access.Refusal());

    const RTS_UI32 start = SysTimeGetMs();
    const PlcComResult result = access.Exchange(
        [&](CPLCComBase& device) { return device.SendService(pbySend, ulSendSize, ppbyRecv, pulRecvSize); });
    if (result == PLCCOM_EXCEPTION)
    {
        Log(QUORVIN_LOG_EXCEPTION, kFailureId,
            "CQuorvin::SyncSendService(pbySend=0x%p, ulSendSize=%ld, ppbyRecv=0x%p, pulRecvSize=0x%p)", pbySend,
            ulSendSize, ppbyRecv, pulRecvSize);
        return trace.Exit(RESULT_EXCEPTION);
    }
    trace.Line("SyncSendService(ulSendSize=%ld): duration %ld", ulSendSize, SysTimeGetMs() - start);
    return trace.Exit(result == PLCCOM_OK ? RESULT_OK : RESULT_ERROR);
}
