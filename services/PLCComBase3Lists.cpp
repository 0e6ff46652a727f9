// Defining, changing, reading and deleting variable lists.
#include "services/PLCComBase3.h"

#include "services/VariableTags.h"
#include "services/varlists/ListDefinition.h"
#include "services/varlists/ListRead.h"

using namespace quorvin::online;

namespace
{

/// Nothing when the PLC's answer does not come.
std::optional<RTS_UI16> ExchangeForResult(CPLCComBase3& device, Request& request, bool withErrorTag)
{
    RTS_UI16 result = kPlcOk;
    const bool answered = device.Exchange(request).Walk([&](Tag& tag) {
        if (tag.Id() != TAG_IECVARACC_RESULT && !(withErrorTag && tag.Id() == TAG_ERROR))
            return;
        if (const RTS_UI16 value = tag.U16(); value != kPlcOk)
            result = value;
    });
    return answered ? std::optional(result) : std::nullopt;
}

RTS_RESULT DeletePlcLists(CPLCComBase3& device, const IecVarList& list)
{
    RTS_RESULT outcome = ERR_OK;
    for (const PlcList& plcList : list.chain)
    {
        if (plcList.id == kNoListId)
            continue;
        Request request = device.NewRequest(kDeleteList);
        request.Number(kTagListId, plcList.id);
        KeepFirstFailure(outcome, ExchangeForResult(device, request, false).value_or(ERR_FAILED));
    }
    return outcome;
}

/// The last index goes first.
PlcComResult RemoveOnPlc(CPLCComBase3& device, const IecVarList& list, std::span<const RTS_UI32> indices)
{
    for (RTS_UI32 sent = 0; sent < indices.size();)
    {
        Request request = device.NewRequest(kRemoveFromList);
        ByteWriter count = request.Number(kTagListId, list.chain.front().id).NumberToFollow(kTagCount);
        const RTS_UI32 sentBefore = sent;
        const auto addNext = [&] {
            request.Number(kTagHandle, list.entries[indices[indices.size() - 1 - sent]].handle);
        };
        while (sent < indices.size() && request.TryAdd(addNext))
            ++sent;
        if (sent == sentBefore)
            return PLCCOM_FAILED;
        count.U32(sent);
        if (const RTS_UI16 result = ExchangeForResult(device, request, true).value_or(ERR_FAILED); result != kPlcOk)
            return ResultOfError(result);
    }
    return PLCCOM_OK;
}

PlcComResult ReadAll(CPLCComBase3& device, IecVarList& list, RTS_HANDLE valueLock, RTS_UI32* varFlags,
                     std::optional<RTS_UI32>& reachedOnly)
{
    ListRead read(device, list, ReadKind::All, valueLock, varFlags);
    const PlcComResult result = read.Run();
    if (result != PLCCOM_PROJECT_CHANGED && read.Reached() < list.Count())
        reachedOnly = read.Reached();
    return reachedOnly ? PLCCOM_FAILED : result;
}

PlcComResult ReadChanges(CPLCComBase3& device, IecVarList& list, RTS_HANDLE valueLock, RTS_UI32* varFlags)
{
    list.changed.clear();
    const PlcComResult result =
        varFlags != nullptr ? ListRead(device, list, ReadKind::Written, valueLock, varFlags).Run() : PLCCOM_OK;
    return result == PLCCOM_OK ? ListRead(device, list, ReadKind::Changed, valueLock, varFlags).Run() : result;
}

} // namespace

PlcVarListHandle CPLCComBase3::DefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                             RTS_I32 bCheckDataChange)
{
    PlcVarListHandle handle = nullptr;
    DefineVarListBase(&handle, ppszSymbols, ulNumOfSymbols, bCheckDataChange, nullptr);
    return handle;
}

PlcComResult CPLCComBase3::AddVarsToVarList(PlcVarListHandle hVarList, const char* const* ppszSymbols,
                                            RTS_UI32 ulNumOfSymbols, PlcVarValue*** pppValues)
{
    if (hVarList == nullptr)
        return PLCCOM_FAILED;
    return DefineVarListBase(&hVarList, ppszSymbols, ulNumOfSymbols, 0, pppValues);
}

PlcComResult CPLCComBase3::DefineVarListBase(PlcVarListHandle* phVarlist, const char* const* pszSymbols,
                                             RTS_UI32 ulNumOfSymbols, RTS_I32 bDataChange, PlcVarValue*** pppValues)
{
    device::Trace(*this,
                  "CPLCComBase3: ->DefineVarListBase() phVarlist = 0x%p pszSymbols = 0x%p, ulNumOfSymbols = %ld, "
                  "bDataChange = %d, pppValues = 0x%p",
                  phVarlist, pszSymbols, ulNumOfSymbols, bDataChange, pppValues);
    const bool isNew = *phVarlist == nullptr;
    IecVarList* list = m_lists.Find(*phVarlist);
    if (pszSymbols == nullptr || ulNumOfSymbols == 0 || (!isNew && list == nullptr))
    {
        device::TraceFailure(
            *this, "CPLCComBase3: <-DefineVarListBase() Invalid Parameters, pszSymbols = 0x%p, ulNumOfSymbols = 0x%ld",
            pszSymbols, ulNumOfSymbols);
        *phVarlist = nullptr;
        return PLCCOM_FAILED;
    }
    if (!isNew && !list->CanChangeLength())
    {
        device::TraceFailure(
            *this,
            "CPLCComBase3: <-DefineVarListBase(): AddVarsToVarList called, but this is not supported by the PLC");
        return PLCCOM_NOT_SUPPORTED;
    }

    const RTS_UI32 countBefore = isNew ? 0 : list->Count();
    const DefinitionResult result = NoThrow(DefinitionResult{ERR_NO_MEMORY}, [&] {
        if (isNew)
        {
            *phVarlist = m_lists.Add(std::make_unique<IecVarList>(m_bHostMotorola != 0, bDataChange != 0));
            list = m_lists.Find(*phVarlist);
        }
        return DefineVariables(*list, {pszSymbols, ulNumOfSymbols});
    });
    if (result.code == ERR_OK)
    {
        device::Trace(*this, "CPLCComBase3: <-DefineVarListBase() successfull, hVarlist = 0x%p", *phVarlist);
        SetOptional(pppValues, list->values.Array());
        return PLCCOM_OK;
    }

    device::TraceFailure(*this, "CPLCComBase3: <-DefineVarListBase() failed, iResult = %ld", result.code);
    if (isNew)
        DeleteVarList(std::exchange(*phVarlist, nullptr), 0);
    else
        list->Truncate(countBefore);
    SetOptional(pppValues, isNew ? nullptr : list->values.Array());
    return result.extensionRefused ? PLCCOM_NOT_SUPPORTED : PLCCOM_FAILED;
}

DefinitionResult CPLCComBase3::DefineVariables(IecVarList& list, std::span<const char* const> names)
{
    std::vector<VariableAddress> addresses;
    for (size_t i = 0; m_bClientAddressResolution && i < names.size(); ++i)
    {
        // Were a symbol left out, the PLC's answers would slip to the wrong variables.
        const SymbolNode* node = FindNode(names[i]);
        if (node == nullptr)
            return {ERR_FAILED};
        const auto typeInterface = std::ranges::find(m_pTypeInterfaces, node->type.typeInterface, &TypeInterface::id);
        if (typeInterface == m_pTypeInterfaces.end())
            return {ERR_FAILED};
        addresses.push_back({&*typeInterface, node->area, node->offset, node->size});
    }
    return ListDefinition(*this, list, m_ulProjectIdV3, names, addresses).Run();
}

PlcComResult CPLCComBase3::DeleteVarList(PlcVarListHandle hVarList, RTS_I32 bDeleteLocalListOnly)
{
    device::Trace(*this, "CPLCComBase3: ->DeleteVarList() hVarList = 0x%p, bDeleteLocalListOnly = %d", hVarList,
                  bDeleteLocalListOnly);
    const IecVarList* list = m_lists.Find(hVarList);
    RTS_RESULT outcome = list != nullptr || hVarList == nullptr ? ERR_OK : ERR_PARAMETER;
    if (list != nullptr && bDeleteLocalListOnly == 0)
        outcome = DeletePlcLists(*this, *list);
    m_lists.Delete(hVarList);

    if (outcome != ERR_OK)
    {
        device::Trace(*this, "CPLCComBase3: <-DeleteVarList() iResult = %ld", outcome);
        return PLCCOM_FAILED;
    }
    device::Trace(*this, "CPLCComBase3: <-DeleteVarList() successfull");
    return PLCCOM_OK;
}

PlcComResult CPLCComBase3::RemoveVarsFromVarList(PlcVarListHandle hVarList, const RTS_UI32* pulIndexList,
                                                 RTS_UI32 ulNumOfSymbols, PlcVarValue*** pppValues)
{
    device::Trace(*this,
                  "CPLCComBase3: ->RemoveVarsFromVarList() hVarlist = %p pulIndexList = %p, ulNumOfSymbols = %ld, "
                  "pppValues = 0x%p",
                  hVarList, pulIndexList, ulNumOfSymbols, pppValues);
    IecVarList* list = m_lists.Find(hVarList);
    const std::span indices(pulIndexList, pulIndexList != nullptr ? ulNumOfSymbols : 0);
    if (list == nullptr || indices.empty() || !AreAscendingIndices(indices, list->Count()))
    {
        device::TraceFailure(*this,
                             "CPLCComBase3: <-RemoveVarsFromVarList() Invalid Parameters, hVarlist = %p, "
                             "pszSymbols = %p, ulNumOfSymbols = %ld",
                             hVarList, pulIndexList, ulNumOfSymbols);
        return PLCCOM_FAILED;
    }
    if (!list->CanChangeLength())
    {
        device::Trace(*this, "CPLCComBase3: <-RemoveVarsFromVarList(): RemoveVarsFromVarList called, but this is not "
                             "supported by the PLC");
        return PLCCOM_NOT_SUPPORTED;
    }
    if (const PlcComResult result = RemoveOnPlc(*this, *list, indices); result != PLCCOM_OK)
    {
        return device::TraceFailedExit(
            *this, "CPLCComBase3: <-RemoveVarsFromVarList(): RemoveVarsFromVarList failed with result %ld", result);
    }

    list->Remove(indices);
    SetOptional(pppValues, list->values.Array());
    device::Trace(*this, "CPLCComBase3: <-RemoveVarsFromVarList(): RemoveVarsFromVarList successfully done");
    return PLCCOM_OK;
}

PlcComResult CPLCComBase3::GetValueSizes(PlcVarListHandle hVarList, RTS_UI32* pulSizes, RTS_UI32 ulCount,
                                         RTS_UI32 ulFirst)
{
    const IecVarList* list = m_lists.Find(hVarList);
    if (list == nullptr || pulSizes == nullptr || uint64_t{ulFirst} + ulCount > list->Count())
        return PLCCOM_FAILED;
    for (RTS_UI32 i = ulFirst; i < ulFirst + ulCount; ++i)
        pulSizes[i] = list->entries[i].ValueSize();
    return PLCCOM_OK;
}

PlcComResult CPLCComBase3::SendVarList(PlcVarListHandle hVarList, RTS_HANDLE /*hEvent*/, RTS_HANDLE hValueSemaphore,
                                       RTS_UI32* pulComplete, RTS_I32 bGetChangedValues, RTS_UI32* pulVarFlags)
{
    constexpr const char* kFailed = "CPLCComBase3: <-SendVarList failed: Result=%ld";
    device::Trace(*this, "CPLCComBase3: ->SendVarList() hVarList = 0x%p, bGetChangedValues = %d, pulVarFlags = 0x%p",
                  hVarList, bGetChangedValues, pulVarFlags);
    SetOptional(pulComplete, 1);
    IecVarList* list = m_lists.Find(hVarList);
    if (list == nullptr)
        return device::TraceFailedExit(*this, kFailed, PLCCOM_FAILED);

    const bool full = list->fresh || bGetChangedValues == 0;
    if (!full && !list->WatchesChanges())
    {
        return device::TraceFailedExit(
            *this, "CPLCComBase3: <-SendVarList failed: (No memory for ChangedVarIndexList) Result=%ld",
            PLCCOM_NO_MEMORY);
    }

    std::optional<RTS_UI32> reachedOnly;
    const PlcComResult result = NoThrow(PLCCOM_FAILED, [&] {
        return full ? ReadAll(*this, *list, hValueSemaphore, pulVarFlags, reachedOnly)
                    : ReadChanges(*this, *list, hValueSemaphore, pulVarFlags);
    });
    list->allChanged = full;

    // The PLC reports a change once, so what a failed read has lost comes back only with a full one.
    list->fresh = result != PLCCOM_OK;

    if (result == PLCCOM_OK)
        return device::TraceExit(*this, "CPLCComBase3: <-SendVarList successful=%ld", result);
    if (!reachedOnly)
        return device::TraceFailedExit(*this, kFailed, result);
    device::TraceFailure(*this, "CPLCComBase3: <-SendVarList failed, only %d of %d symbols read: Result=%ld",
                         *reachedOnly, list->Count(), result);
    return result;
}

PlcComResult CPLCComBase3::GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    return device::SendAndGetValues(*this, hVarList, pppValues, pulNumOfValues);
}

PlcComResult CPLCComBase3::GetValues(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    IecVarList* list = m_lists.Find(hVarList);
    if (list == nullptr || pppValues == nullptr || pulNumOfValues == nullptr)
        return PLCCOM_FAILED;
    *pppValues = list->values.Array();
    *pulNumOfValues = list->Count();
    return PLCCOM_OK;
}

PlcComResult CPLCComBase3::GetChangedValues(PlcVarListHandle hVarList, RTS_UI32* pulVarFlags, PlcVarValue*** pppValues,
                                            RTS_UI32* pulNumOfValues, RTS_UI32** ppulChangedIndices,
                                            RTS_UI32* pulNumOfChanged)
{
    IecVarList* list = m_lists.Find(hVarList);
    if (list == nullptr || !list->WatchesChanges() || ppulChangedIndices == nullptr || pulNumOfChanged == nullptr ||
        GetValues(hVarList, pppValues, pulNumOfValues) != PLCCOM_OK)
        return PLCCOM_FAILED;

    list->CollectChanges(pulVarFlags);
    *ppulChangedIndices = list->changed.data();
    *pulNumOfChanged = static_cast<RTS_UI32>(list->changed.size());
    return PLCCOM_OK;
}
