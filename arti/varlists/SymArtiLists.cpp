// The exported functions that define, lock and delete variable lists.
#include <algorithm>

#include "arti/varlists/VarList.h"
#include "support/Scope.h"

using namespace quorvin::arti;

namespace
{

constexpr RTS_UI32 kNoFlags = 0;

bool RequireUnchangedProject(const SymCall& call, RTS_UI32 timeout)
{
    const RTS_UI8 state = call.CheckProject(timeout);
    if (state == SYMARTI_SDD_NOPROJECT)
        call.TraceFailure("   SymARTIDefineVarListExtMP(): -> no project");
    else if (state == SYMARTI_SDD_CHANGED)
        call.TraceFailure("   SymARTIDefineVarListExtMP(): -> symbols changed");
    else if (state == SYMARTI_SDD_FAILED)
        call.TraceFailure("   SymARTIDefineVarListExtMP(): -> failed");
    return call.RequireUnchanged(state);
}

bool LookUp(const SymCall& call, RTS_UI32 timeout, std::span<const char* const> names, std::vector<RTS_UI32>& indices)
{
    if (!NoThrow([&] { indices.reserve(names.size()); }))
    {
        call.TraceFailure("   SymARTIDefineVarListExtMP(): -> memory for index array failed");
        return call.Fail(ARTI_ERR_MEMORYFATAL);
    }
    for (const char* name : names)
    {
        const std::optional<RTS_UI32> index = call.Record()->symbols.FindOrAddDirectAddress(name);
        if (!index)
        {
            // The name may be right and the table stale.
            if (!RequireUnchangedProject(call, timeout))
                return false;
            call.TraceFailure("   SymARTIDefineVarListExtMP(): -> symbol %s not found", name);
            return call.Fail(SYMARTI_NOT_FOUND);
        }
        indices.push_back(*index);
    }
    return true;
}

SymARTIVarList* Define(const SymCall& call, std::span<const RTS_UI32> indices, const SymARTISizedValue* pairs,
                       RTS_UI32 mode, RTS_UI32 flags)
{
    SymChannelRecord& record = *call.Record();
    const RTS_I32 bufferSize = ARTIGetCommBufferSize(call.Channel());
    if (!call.Check(bufferSize))
        return nullptr;
    record.bufferSize = std::min(record.bufferSize, bufferSize);

    std::shared_ptr<SymARTIVarList> list;
    const RTS_I32 result = NoThrow(ARTI_ERR_MEMORYFATAL, [&]() -> RTS_I32 {
        if (record.symbols.Count() == 0)
            return SYMARTI_NO_SYMBOLS;
        if (std::ranges::any_of(indices, [&](RTS_UI32 index) { return index >= record.symbols.Count(); }))
            return SYMARTI_EOT;
        list = std::make_shared<SymARTIVarList>(call.Record(), indices);
        return list->Prepare(pairs, mode, flags);
    });
    if (result != ARTI_OK)
    {
        call.TraceFailure("      SymARTIDefineVarListByIndexExtMP(): --> failed, returns NULL");
        return call.Fail(result, nullptr);
    }
    call.Manager().Lists().Add(list);
    return list.get();
}

SymARTIVarList* RefuseMissingPairs(ARTIChannel channel)
{
    return RunSymCall(channel, [](const SymCall& call) { return call.Fail(SYMARTI_BAD_COMM, nullptr); });
}

/// The lock works whatever has become of the channel, so that it can always be left.
template <typename Action>
RTS_RESULT WithValueLock(SymARTIVarList* handle, Action action)
{
    if (handle == nullptr)
        return ERR_OK;
    const auto body = [&](const SymCall& call) -> RTS_RESULT {
        const std::shared_ptr<SymARTIVarList> list = call.Manager().Lists().Find(handle);
        return list != nullptr ? action(list->ValueLock()) : ERR_PARAMETER;
    };
    return RunSymCall(SYMARTI_NO_CHANNEL, body, ERR_PARAMETER);
}

} // namespace

SymARTIVarList* SymARTIDefineVarListByIndexExtMP(ARTIChannel channel, const RTS_UI32* pulIndices, RTS_UI32 ulCount,
                                                 const SymARTISizedValue* pPairs, RTS_UI32 ulMode, RTS_UI32 ulFlags)
{
    return RunSymCall(channel, [&](const SymCall& call) -> SymARTIVarList* {
        if (pulIndices == nullptr)
            return call.Fail(SYMARTI_BAD_COMM, nullptr);
        return call.RequireRecord() != nullptr ? Define(call, {pulIndices, ulCount}, pPairs, ulMode, ulFlags) : nullptr;
    });
}

SymARTIVarList* SymARTIDefineVarListByIndexMP(ARTIChannel channel, const RTS_UI32* pulIndices, RTS_UI32 ulCount,
                                              RTS_UI32 ulMode, RTS_UI32 ulFlags)
{
    return SymARTIDefineVarListByIndexExtMP(channel, pulIndices, ulCount, nullptr, ulMode, ulFlags);
}

SymARTIVarList* SymARTIDefineVarListByIndexExt(ARTIChannel channel, const RTS_UI32* pulIndices, RTS_UI32 ulCount,
                                               const SymARTISizedValue* pPairs)
{
    if (pPairs == nullptr)
        return RefuseMissingPairs(channel);
    return SymARTIDefineVarListByIndexExtMP(channel, pulIndices, ulCount, pPairs, SYMARTI_MODE_READ_WRITE, kNoFlags);
}

SymARTIVarList* SymARTIDefineVarListByIndex(ARTIChannel channel, const RTS_UI32* pulIndices, RTS_UI32 ulCount)
{
    return SymARTIDefineVarListByIndexMP(channel, pulIndices, ulCount, SYMARTI_MODE_READ_WRITE, kNoFlags);
}

SymARTIVarList* SymARTIDefineVarListExtMP(ARTIChannel channel, RTS_UI32 ulTimeout, const char* const* ppszNames,
                                          RTS_UI32 ulCount, const SymARTISizedValue* pPairs, RTS_UI32 ulMode,
                                          RTS_UI32 ulFlags)
{
    return RunSymCall(channel, [&](const SymCall& call) -> SymARTIVarList* {
        if (ppszNames == nullptr || std::count(ppszNames, ppszNames + ulCount, nullptr) != 0)
            return call.Fail(SYMARTI_BAD_COMM, nullptr);
        if (call.RequireRecord() == nullptr)
        {
            call.TraceFailure("   SymARTIDefineVarListExtMP(): -> pSymTableMan->GetSymbolList() failed");
            return nullptr;
        }
        std::vector<RTS_UI32> indices;
        if (!RequireUnchangedProject(call, ulTimeout) || !LookUp(call, ulTimeout, {ppszNames, ulCount}, indices))
            return nullptr;
        SymARTIVarList* list = Define(call, indices, pPairs, ulMode, ulFlags);
        if (list == nullptr)
            call.TraceFailure("   SymARTIDefineVarListExtMP(): -> SymARTIDefineVarListByIndexExtMP() failed");
        return list;
    });
}

SymARTIVarList* SymARTIDefineVarListMP(ARTIChannel channel, RTS_UI32 ulTimeout, const char* const* ppszNames,
                                       RTS_UI32 ulCount, RTS_UI32 ulMode, RTS_UI32 ulFlags)
{
    return SymARTIDefineVarListExtMP(channel, ulTimeout, ppszNames, ulCount, nullptr, ulMode, ulFlags);
}

SymARTIVarList* SymARTIDefineVarListExt(ARTIChannel channel, RTS_UI32 ulTimeout, const char* const* ppszNames,
                                        RTS_UI32 ulCount, const SymARTISizedValue* pPairs)
{
    if (pPairs == nullptr)
        return RefuseMissingPairs(channel);
    return SymARTIDefineVarListExtMP(channel, ulTimeout, ppszNames, ulCount, pPairs, SYMARTI_MODE_READ_WRITE, kNoFlags);
}

SymARTIVarList* SymARTIDefineVarList(ARTIChannel channel, RTS_UI32 ulTimeout, const char* const* ppszNames,
                                     RTS_UI32 ulCount)
{
    return SymARTIDefineVarListMP(channel, ulTimeout, ppszNames, ulCount, SYMARTI_MODE_READ_WRITE, kNoFlags);
}

RTS_UI8 SymARTIDeleteVarList(ARTIChannel channel, SymARTIVarList* hVarList)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        const std::shared_ptr<SymARTIVarList> list = call.Manager().Lists().Find(hVarList);
        if (list == nullptr || !(list->IsOrphan() || list->IsOn(call)))
            return call.Fail(SYMARTI_BAD_COMM);
        list->Detach();
        call.Manager().Lists().Remove(hVarList);
        return true;
    });
}

RTS_UI32 SymARTIGetNumOfVars(ARTIChannel channel, SymARTIVarList* hVarList)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        const std::shared_ptr<SymARTIVarList> list = SymARTIVarList::Find(call, hVarList);
        return list != nullptr ? list->Count() : 0;
    });
}

RTS_RESULT SymARTIEnterVarListAccess(ARTIChannel /*channel*/, SymARTIVarList* hVarList)
{
    return WithValueLock(hVarList, [](RecursiveMutex& lock) {
        lock.lock();
        return ERR_OK;
    });
}

RTS_RESULT SymARTILeaveVarListAccess(ARTIChannel /*channel*/, SymARTIVarList* hVarList)
{
    return WithValueLock(hVarList, [](RecursiveMutex& lock) {
        if (!lock.HeldByThisThread())
            return ERR_FAILED;
        lock.unlock();
        return ERR_OK;
    });
}
