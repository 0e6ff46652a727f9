// Reads variables into the host's records, and writes them from its slots.
#include "quorvin/Corvane.h"

#include <array>

#include "client/ClientHandle.h"
#include "client/OnlineAccess.h"
#include "support/VarValues.h"

using namespace quorvin;

static_assert(sizeof(CorvaneValue) == 264);

namespace
{

constexpr size_t kSlotSize = 4;

/// Where the value's own size is unknown, the host's has to be trusted.
void Fill(CorvaneValue& record, const PlcVarValue& value, size_t wanted, ValueSize ownSize)
{
    record.ulTimeStamp = value.ulTimeStamp;
    record.bValid = value.bValid;
    const ByteView bytes = ValueBytes(value, ownSize.value_or(wanted));
    const MutableByteView field = AsMutableBytes(record.byData, sizeof record.byData);
    std::ranges::copy(bytes.first(std::min({wanted, bytes.size(), field.size()})), field.begin());
}

} // namespace

QuorvinResult CorvaneHandlerSyncReadVarsFromPlc(RTS_HANDLE hClient, const char* const* ppszSymbols,
                                                const RTS_UI32* pulSizes, RTS_UI32 ulNumOfSymbols,
                                                CorvaneValue* pValues, RTS_UI32* pulNumOfValues)
{
    SetOptional(pulNumOfValues, 0);
    if (pulSizes == nullptr || pValues == nullptr || pulNumOfValues == nullptr)
        return RESULT_ERROR;

    return WithClient(hClient, RESULT_ERROR, [=](CQuorvin& client) {
        // Held throughout, so that the sizes are those of the symbols that were read.
        const OnlineAccess access(client, OnlineAccess::WhileRunning);
        if (!access)
            return RESULT_ERROR;
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        RTS_HANDLE read = client.SyncReadVarsFromPlc(ppszSymbols, ulNumOfSymbols, &values, &count);
        if (read == nullptr)
            return RESULT_ERROR;
        const ScopeExit release([&] { client.SyncReadVarsFromPlcReleaseValues(read); });

        count = std::min(count, ulNumOfSymbols);
        const std::vector<ValueSize> sizes = QueryValueSizes(client, access, read, {ppszSymbols, count});
        // Disconnect changes the state without the lock, and from then on no symbol tells its size.
        if (client.GetState() != STATE_RUNNING)
            return RESULT_ERROR;
        for (RTS_UI32 i = 0; i < count; ++i)
            Fill(pValues[i], *values[i], StoredSize(pulSizes[i]), sizes[i]);
        *pulNumOfValues = count;
        return RESULT_OK;
    });
}

QuorvinResult CorvaneQuorvinCycReadVars(RTS_HANDLE hClient, RTS_HANDLE hCycVarList, const RTS_UI32* pulSizes,
                                        CorvaneValue* pValues, RTS_UI32* pulNumOfValues)
{
    SetOptional(pulNumOfValues, 0);
    if (hCycVarList == nullptr)
        return RESULT_ERROR;
    if (pulSizes == nullptr || pValues == nullptr || pulNumOfValues == nullptr)
        return RESULT_INVALID_PARAMETER;

    return WithClient(hClient, RESULT_FAILED, [=](CQuorvin& client) -> QuorvinResult {
        // A list that cannot be entered cannot be read either, and the read tells why.
        const bool entered = client.CycEnterVarAccess(hCycVarList) != 0;
        const ScopeExit leave([&] {
            if (entered)
                client.CycLeaveVarAccess(hCycVarList);
        });
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        if (const QuorvinResult result = client.CycReadVars(hCycVarList, &values, &count); result != RESULT_OK)
            return result;
        const CyclicLists::ListPtr list = Connection::Of(client).m_cyclicLists.Find(hCycVarList);
        if (!entered || list == nullptr)
            return RESULT_INVALID_CYCLIST;

        for (RTS_UI32 i = 0; i < count; ++i)
        {
            std::ranges::fill(pValues[i].byData, 0);
            Fill(pValues[i], *values[i], pulSizes[i], list->entries[i].size);
        }
        *pulNumOfValues = count;
        return RESULT_OK;
    });
}

QuorvinResult CorvaneHandlerSyncWriteVarsToPlc(RTS_HANDLE hClient, const char* const* ppszSymbols,
                                               RTS_UI32 ulNumOfSymbols, const void* pSlots)
{
    if (ulNumOfSymbols > CORVANE_MAX_WRITE_COUNT || pSlots == nullptr)
        return RESULT_ERROR;

    std::array<const RTS_UI8*, CORVANE_MAX_WRITE_COUNT> values{};
    for (size_t i = 0; i < ulNumOfSymbols; ++i)
        values[i] = static_cast<const RTS_UI8*>(pSlots) + i * kSlotSize;
    const QuorvinResult result =
        HandlerSyncWriteVarsToPlc2(hClient, ppszSymbols, ulNumOfSymbols, values.data(), nullptr);
    return result == RESULT_OK ? RESULT_OK : RESULT_ERROR;
}

QuorvinResult CorvaneHandlerSyncWriteVarToPlc2(RTS_HANDLE hClient, const char* pszSymbol, const void* pValue)
{
    return pszSymbol != nullptr ? CorvaneHandlerSyncWriteVarsToPlc(hClient, &pszSymbol, 1, pValue) : RESULT_ERROR;
}
