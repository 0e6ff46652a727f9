// Variable lists, reads and writes.
#include <cstring>
#include <utility>

#include "Components/SysSem/SysSem.h"
#include "arti/devices/ValuesToWrite.h"
#include "arti/gateway/PLCComGateway.h"
#include "support/Device.h"
#include "support/DirectAddress.h"

using namespace quorvin::arti;

std::vector<std::optional<CPLCComGateway::VariableType>> CPLCComGateway::TypesOf(std::span<const char* const> names)
{
    if (m_symbols.Empty())
        FetchSymbols();

    std::vector<std::optional<VariableType>> types(names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (const PlcSymbolDesc* symbol = m_symbols.Find(names[i]))
            types[i] = {symbol->pszType, symbol->ulSize};
        else if (const std::optional<DirectAddress> address = ParseDirectAddress(TextOrEmpty(names[i])))
            types[i] = {address->typeName, address->size};
    }
    return types;
}

CPLCComGateway::VarList* CPLCComGateway::FindList(PlcVarListHandle handle) const
{
    VarList* list = m_lists.Find(handle);
    return list != nullptr && list->handle != nullptr ? list : nullptr;
}

PlcVarListHandle CPLCComGateway::DefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                               RTS_I32 /*bCheckDataChange*/)
{
    if (!HasChannel() || ppszSymbols == nullptr)
        return nullptr;
    RTS_HANDLE handle = m_library.PelmSymDefineVarListEx(m_ulChannel, ppszSymbols, ulNumOfSymbols, 1, 0);
    if (handle == nullptr)
        return nullptr;

    PlcVarListHandle defined = NoThrow(nullptr, [&] {
        auto list = std::make_unique<VarList>();
        list->handle = handle;
        for (const std::optional<VariableType>& type : TypesOf({ppszSymbols, ulNumOfSymbols}))
        {
            list->copies.Append(type ? type->size : 0);
            list->sizeKnown.push_back(type.has_value());
        }
        list->values.assign(list->copies.Array(), list->copies.Array() + ulNumOfSymbols);
        return m_lists.Add(std::move(list));
    });
    if (defined == nullptr)
        m_library.PelmSymDeleteVarList(m_ulChannel, handle);
    return defined;
}

bool CPLCComGateway::Release(VarList& list) const
{
    if (list.handle == nullptr)
        return true;
    for (size_t i = 0; i < list.values.size(); ++i)
    {
        if (!list.sizeKnown[i])
            list.values[i] = &list.copies[i];
    }
    return m_library.PelmSymDeleteVarList(m_ulChannel, std::exchange(list.handle, nullptr)) != 0;
}

PlcComResult CPLCComGateway::DeleteVarList(PlcVarListHandle hVarList, RTS_I32 /*bDeleteLocalListOnly*/)
{
    VarList* list = m_lists.Find(hVarList);
    const bool released = list != nullptr && Release(*list);
    m_lists.Delete(hVarList);
    return released ? PLCCOM_OK : PLCCOM_FAILED;
}

PlcComResult CPLCComGateway::SendVarList(PlcVarListHandle hVarList, RTS_HANDLE hEvent, RTS_HANDLE hValueSemaphore,
                                         RTS_UI32* pulComplete, RTS_I32 /*bGetChangedValues*/,
                                         RTS_UI32* /*pulVarFlags*/)
{
    const VarList* list = FindList(hVarList);
    if (list == nullptr)
        return PLCCOM_FAILED;
    SetOptional(pulComplete, 0);

    const auto send = [&] {
        const SysSemGuard values(hValueSemaphore);
        return m_library.PelmSymSendVarListEx(m_ulChannel, list->handle, 0) != 0;
    };
    return Transact(send, [&] {
        SysEventSet(hEvent);
        return true;
    });
}

PlcComResult CPLCComGateway::GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    return device::SendAndGetValues(*this, hVarList, pppValues, pulNumOfValues);
}

PlcComResult CPLCComGateway::GetValues(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    VarList* list = FindList(hVarList);
    PlcVarValue** records = nullptr;
    RTS_UI32 count = 0;
    if (list == nullptr || m_library.PelmSymGetValues(m_ulChannel, list->handle, &records, &count) == 0 ||
        records == nullptr || count != list->copies.Count())
        return PLCCOM_FAILED;

    for (RTS_UI32 i = 0; i < count; ++i)
    {
        PlcVarValue* record = records[i];
        if (record == nullptr)
            list->copies[i].bValid = 0;
        else if (list->sizeKnown[i])
            std::memcpy(&list->copies[i], record, kValueHeaderSize + list->copies.Bytes(i).size());
        list->values[i] = record == nullptr || list->sizeKnown[i] ? &list->copies[i] : record;
    }
    SetOptional(pppValues, list->values.data());
    SetOptional(pulNumOfValues, count);
    return PLCCOM_OK;
}

PlcComResult CPLCComGateway::WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues)
{
    const VarList* list = FindList(hVarList);
    if (list == nullptr || !AreAllGiven(ppbyValues, list->values.size()) || !m_library.PelmSymWriteResultEx)
        return PLCCOM_FAILED;
    return Transact([&] { return m_library.PelmSymWriteVarListEx(m_ulChannel, list->handle, ppbyValues, 0) != 0; },
                    [&] { return m_library.PelmSymWriteResultEx(m_ulChannel, list->handle) != 0; });
}

PlcComResult CPLCComGateway::WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                       const RTS_UI8* const* ppbyValues, const RTS_UI32* pulValueSizes)
{
    if (ppszSymbols == nullptr || !AreAllGiven(ppbyValues, ulNumOfSymbols) || !m_library.PelmSymWriteResult)
        return PLCCOM_FAILED;

    return NoThrow(PLCCOM_NO_MEMORY, [&] {
        const auto types = TypesOf({ppszSymbols, ulNumOfSymbols});
        ValuesToWrite values(ppbyValues, pulValueSizes, ulNumOfSymbols);
        for (RTS_UI32 i = 0; i < ulNumOfSymbols; ++i)
        {
            if (const auto& type = types[i]; type && !values.FitTo(i, type->text, type->size))
                return PLCCOM_BAD_REPLY;
        }

        bool refused = false;
        const auto send = [&] {
            refused = m_library.PelmSymWriteVarsEx(m_ulChannel, ppszSymbols, ulNumOfSymbols, values.Array(), 0) == 0;
            return !refused;
        };
        const PlcComResult result = Transact(send, [&] { return m_library.PelmSymWriteResult(m_ulChannel) != 0; });
        return refused ? GetLastError() : result;
    });
}
