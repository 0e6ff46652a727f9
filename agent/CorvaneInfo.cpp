// Copies what a PLC tells about itself, and its symbols, into the host's records.
#include "quorvin/Corvane.h"

#include "agent/Print.h"
#include "agent/RecordText.h"
#include "client/ClientHandle.h"

using quorvin::agent::FillText;
using quorvin::agent::Print;

static_assert(sizeof(CorvaneDeviceInfo) == 420 && sizeof(CorvaneProjectInfo) == 408 && sizeof(CorvaneAppInfo) == 404 &&
              sizeof(CorvaneAppName) == 80 && sizeof(CorvaneItem) == 180);

namespace
{

/// Gives what `body(client)` returns, during which no reconnect frees what the client hands out; or why that cannot be.
template <typename Body>
QuorvinResult WithItemAccess(RTS_HANDLE handle, Body body) noexcept
{
    return quorvin::WithClient(handle, RESULT_FAILED, [&](CQuorvin& client) -> QuorvinResult {
        if (const QuorvinResult result = client.EnterItemAccess(); result != RESULT_OK)
            return result;
        const ScopeExit leave([&] { client.LeaveItemAccess(); });
        return body(client);
    });
}

QuorvinResult ReportIfFailed(QuorvinResult result, const char* operation)
{
    if (result != RESULT_OK)
        Print(result == RESULT_NOT_SUPPORTED ? "*** %s not supported ***\n" : "*** %s failed ***\n", operation);
    return result;
}

void Fill(CorvaneDeviceInfo& record, const DeviceInfoBlock& info)
{
    FillText(record.szNodeAddress, info.NodeAddress);
    FillText(record.szNodeName, info.pwszNodeName);
    FillText(record.szTargetName, info.TargetName);
    FillText(record.szVendorName, info.VendorName);
    FillText(record.szTargetVersion, info.TargetVersion);
    record.ulTargetId = info.TargetId;
    record.ulTargetType = info.TargetType;
    record.ulCommBufferSize = info.CommBufferSize;
    record.ulDeviceSessionId = info.DeviceSessionId;
    record.ulByteOrder = info.ByteOrder;
}

void PrintFields(const CorvaneDeviceInfo& record)
{
    Print("NodeAddress: %s\nNodeName: %s\nTargetName: %s\nVendorName: %s\nTargetVersion: %s\n", record.szNodeAddress,
          record.szNodeName, record.szTargetName, record.szVendorName, record.szTargetVersion);
    Print("TargetId: %08X\nTargetType: %08X\nCommBufferSize: %u\nDeviceSessionId: %08X\nByteOrder: %u\n",
          record.ulTargetId, record.ulTargetType, record.ulCommBufferSize, record.ulDeviceSessionId,
          record.ulByteOrder);
}

template <typename Record, typename Info>
void FillTexts(Record& record, const Info& info)
{
    for (size_t i = 0; i < PLC_INFO_TEXT_COUNT; ++i)
        FillText(record.szTexts[i], info.pszTexts[i]);
}

void Fill(CorvaneItem& record, const PlcSymbolDesc& symbol)
{
    record = {
        .ulTypeId = symbol.ulTypeId, .usArea = symbol.usArea, .ulOffset = symbol.ulOffset, .ulSize = symbol.ulSize};
    FillText(record.szName, symbol.pszName);
    FillText(record.szType, symbol.pszType);
    std::ranges::copy(symbol.szAccess, record.szAccess);
}

/// Counts the applications, and hands their names to `store`, which tells whether it has a place for them.
template <typename Store>
QuorvinResult WithApplications(RTS_HANDLE hClient, RTS_UI32* pulCount, Store store)
{
    if (pulCount == nullptr)
        return RESULT_INVALID_PARAMETER;

    *pulCount = 0;
    const QuorvinResult result = WithItemAccess(hClient, [&](CQuorvin& client) -> QuorvinResult {
        char** names = nullptr;
        RTS_UI32 count = 0;
        if (const QuorvinResult fetched = client.GetApplicationList(&names, &count); fetched != RESULT_OK)
            return fetched;
        const std::span applications(names, names != nullptr ? count : 0);
        if (!store(applications))
            return RESULT_INVALID_PARAMETER;
        *pulCount = static_cast<RTS_UI32>(applications.size());
        return RESULT_OK;
    });
    return ReportIfFailed(result, "HandlerGetApplicationList");
}

} // namespace

QuorvinResult CorvaneHandlerGetDeviceInfo(RTS_HANDLE hClient, CorvaneDeviceInfo* pDeviceInfo)
{
    const QuorvinResult result = WithItemAccess(hClient, [=](CQuorvin& client) -> QuorvinResult {
        DeviceInfoBlock* info = nullptr;
        if (const QuorvinResult fetched = client.GetDeviceInfo(&info); fetched != RESULT_OK)
            return fetched;
        if (info == nullptr)
        {
            Print("--- not valid ---\n");
            return RESULT_OK;
        }
        if (pDeviceInfo == nullptr)
            return RESULT_INVALID_PARAMETER;
        Fill(*pDeviceInfo, *info);
        PrintFields(*pDeviceInfo);
        return RESULT_OK;
    });
    return ReportIfFailed(result, "GetDeviceInfo");
}

QuorvinResult CorvaneHandlerGetApplicationCount(RTS_HANDLE hClient, RTS_UI32* pulCount)
{
    return WithApplications(hClient, pulCount, [](std::span<char*>) { return true; });
}

QuorvinResult CorvaneHandlerGetApplicationList(RTS_HANDLE hClient, CorvaneAppName* pNames, RTS_UI32* pulCount)
{
    return WithApplications(hClient, pulCount, [=](std::span<char*> names) {
        if (pNames == nullptr)
            return names.empty();
        for (size_t i = 0; i < names.size(); ++i)
        {
            FillText(pNames[i].szName, names[i]);
            Print("[%d] appName=%s\n", static_cast<int>(i), pNames[i].szName);
        }
        return true;
    });
}

QuorvinResult CorvaneHandlerGetApplicationInfo(RTS_HANDLE hClient, const char* pszApplication,
                                               CorvaneProjectInfo* pPrjInfo, CorvaneAppInfo* pAppInfo)
{
    return WithItemAccess(hClient, [=](CQuorvin& client) -> QuorvinResult {
        // The name may lie in one of the client's own records, which the request frees.
        const std::string name(TextOrEmpty(pszApplication));
        PlcProjectInfo* project = nullptr;
        PlcAppInfo* application = nullptr;
        const QuorvinResult result =
            client.GetApplicationInfo(pszApplication != nullptr ? name.c_str() : nullptr, &project, &application);
        if (result != RESULT_OK)
            return result;
        if ((project != nullptr && pPrjInfo == nullptr) || (application != nullptr && pAppInfo == nullptr))
            return RESULT_INVALID_PARAMETER;

        if (project != nullptr)
        {
            std::ranges::copy(project->ulNumbers, pPrjInfo->ulNumbers);
            FillTexts(*pPrjInfo, *project);
        }
        if (application != nullptr)
        {
            pAppInfo->ulNumber = application->ulNumber;
            FillTexts(*pAppInfo, *application);
        }
        return RESULT_OK;
    });
}

QuorvinResult CorvaneHandlerGetAllItems(RTS_HANDLE hClient, RTS_UI32 ulMaxCount, CorvaneItem* pItems,
                                        RTS_UI32* pulCount)
{
    if (pulCount == nullptr)
        return RESULT_INVALID_PARAMETER;

    *pulCount = 0;
    return WithItemAccess(hClient, [=](CQuorvin& client) -> QuorvinResult {
        PlcSymbolDesc* symbols = nullptr;
        RTS_UI32 count = 0;
        if (const QuorvinResult result = client.GetAllItems(&symbols, &count); result != RESULT_OK)
            return result;

        count = std::min(count, ulMaxCount);
        if (pItems == nullptr && count > 0)
            return RESULT_INVALID_PARAMETER;
        for (RTS_UI32 i = 0; i < count; ++i)
            Fill(pItems[i], symbols[i]);
        *pulCount = count;
        return RESULT_OK;
    });
}
