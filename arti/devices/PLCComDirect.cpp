#include "arti/devices/PLCComDirect.h"

#include <mutex>
#include <utility>

#include "Components/SysTimeRtc/SysTimeRtc.h"
#include "arti/devices/ValuesToWrite.h"
#include "support/Device.h"
#include "support/DirectAddress.h"
#include "support/LowBits.h"

using namespace quorvin::arti;
using device::Trace;

namespace
{

constexpr char kModuleName[] = "Drevon.dll";
constexpr RTS_UI32 kNoProject = 0;

/// Empty on failure. Needs the access lock.
std::span<const DrevonSymbol> SymbolsOf(const DrevonLibrary& runtime)
{
    const DrevonSymbol* records = nullptr;
    RTS_UI32 count = 0;
    if (runtime.SymGetAllSymbols(&records, &count) != 1 || records == nullptr)
        return {};
    return {records, count};
}

/// 0 for a name that is neither a symbol nor a direct address.
RTS_UI32 DeclaredSize(SymbolArray& symbols, const char* name)
{
    if (const PlcSymbolDesc* symbol = symbols.Find(name))
        return symbol->ulSize;
    const std::optional<DirectAddress> address = ParseDirectAddress(TextOrEmpty(name));
    return address ? address->size : 0;
}

} // namespace

/// Owns a list in the runtime.
struct CPLCComDirect::VarList
{
    VarList(const DrevonLibrary& library, const char* const* names, RTS_UI32 nameCount)
        : runtime(library), count(nameCount)
    {
        const std::lock_guard access(runtime);
        handle = runtime.SymDefineVarList(names, count);
    }

    ~VarList()
    {
        if (handle == nullptr)
            return;
        const std::lock_guard access(runtime);
        runtime.SymDeleteVarList(handle);
    }

    const DrevonLibrary& runtime;
    RTS_HANDLE handle;
    RTS_UI32 count;
    std::vector<RTS_UI32> declaredSizes; ///< what a host reads of each record, however short the present value is
    VarValues values;                    ///< sized by the first GetValues
};

CPLCComDirect::CPLCComDirect(const PlcConfig* pConfig, const PlcDeviceDesc* pDevice, RTS_HANDLE hLogger)
    : CPLCComBase(pConfig, pDevice, hLogger), m_runtime{LoadRuntime()}
{
    m_ulInitStatus = IsValidHandle(m_runtime.module) ? PLCCOMSTATUS_OK : PLCCOMSTATUS_NO_DLL_FOUND;
    CheckProjectIds(); // notes the project that is running
    Trace(*this, "CPLCComDirect: ->::CPLCComDirect(pConfig=0x%p, hLogger=0x%x)", pConfig, LowBits(hLogger));
    Trace(*this, "CPLCComDirect: <-::CPLCComDirect()");
}

CPLCComDirect::~CPLCComDirect()
{
    Trace(*this, "CPLCComDirect: ->::~CPLCComDirect");
    Trace(*this, "CPLCComDirect: <-::~CPLCComDirect");
}

SysModuleHandle CPLCComDirect::LoadRuntime()
{
    RTS_RESULT result = ERR_OK;
    SysModuleHandle module = LoadExternalModule(kModuleName, m_pszDllDirectory, &result);
    if (IsValidHandle(module))
        Trace(*this, "CPLCComDirect: RTS Symbol-Interface loaded successfully!");
    else
        device::TraceFailure(*this, "CPLCComDirect: Can not load RTS <%s>, LastError=%ld", kModuleName, result);
    return module;
}

PlcComResult CPLCComDirect::Open()
{
    const PlcComResult result = CheckProjectIds();
    return result == PLCCOM_PROJECT_CHANGED ? PLCCOM_OK : result;
}

PlcComResult CPLCComDirect::CheckProjectIds()
{
    return CompareProject(m_ulProjectId);
}

PlcComResult CPLCComDirect::CompareProject(RTS_UI32& projectId) const
{
    if (!m_runtime.SymGetAllSymbols)
        return PLCCOM_FAILED;
    if (const std::lock_guard access(m_runtime); SymbolsOf(m_runtime).empty())
        return PLCCOM_NO_PROGRAM;

    const auto& getIdentity = m_runtime.SymGetIdentity ? m_runtime.SymGetIdentity : m_runtime.CtrlGetIdentity;
    if (!getIdentity)
        return PLCCOM_FAILED;
    const RTS_UI32 previous = std::exchange(projectId, getIdentity());
    if (projectId == kNoProject)
        return PLCCOM_NO_PROGRAM;
    return projectId == previous ? PLCCOM_OK : PLCCOM_PROJECT_CHANGED;
}

PlcComResult CPLCComDirect::GetPlcStatus(RTS_UI32* pulPlcStatus)
{
    if (pulPlcStatus == nullptr || !m_runtime.CtrlControllerStatus)
        return PLCCOM_FAILED;
    *pulPlcStatus = m_runtime.CtrlControllerStatus();
    return PLCCOM_OK;
}

PlcComResult CPLCComDirect::DeleteSymbols()
{
    m_pSymbols = nullptr;
    m_ulNumOfSymbols = 0;
    m_symbols = {};
    return PLCCOM_OK;
}

PlcComResult CPLCComDirect::FetchSymbols()
{
    const std::lock_guard access(m_runtime);
    const std::span records = SymbolsOf(m_runtime);
    if (records.empty())
        return PLCCOM_NO_SYMBOLS;
    if (!m_symbols.Empty())
        return PLCCOM_OK;

    if (!NoThrow([&] { m_symbols = SymbolArray(*this, records); }))
        return PLCCOM_NO_MEMORY;
    m_pSymbols = m_symbols.Symbols().data();
    m_ulNumOfSymbols = m_symbols.Count();
    m_bSymbolsSorted = m_symbols.IsSorted();
    return PLCCOM_OK;
}

PlcComResult CPLCComDirect::GetSymbols(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols)
{
    // A failure here makes the connection reload nothing, so a change is left for its own check to find.
    RTS_UI32 projectId = m_ulProjectId;
    if (pulNumOfSymbols == nullptr || CompareProject(projectId) != PLCCOM_OK)
        return PLCCOM_FAILED;
    if (const PlcComResult result = FetchSymbols(); result != PLCCOM_OK)
        return result;
    *pulNumOfSymbols = m_ulNumOfSymbols;
    SetOptional(ppSymbolList, m_pSymbols);
    return PLCCOM_OK;
}

std::unique_ptr<CPLCComDirect::VarList> CPLCComDirect::Define(const char* const* names, RTS_UI32 count)
{
    if (names == nullptr || CheckProjectIds() != PLCCOM_OK)
        return nullptr;
    auto list = std::make_unique<VarList>(m_runtime, names, count);
    if (list->handle == nullptr)
        return nullptr;
    return list;
}

PlcVarListHandle CPLCComDirect::DefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                              RTS_I32 /*bCheckDataChange*/)
{
    return NoThrow(nullptr, [&]() -> PlcVarListHandle {
        std::unique_ptr<VarList> list = Define(ppszSymbols, ulNumOfSymbols);
        if (list == nullptr || FetchSymbols() != PLCCOM_OK)
            return nullptr;
        for (const char* name : std::span(ppszSymbols, ulNumOfSymbols))
            list->declaredSizes.push_back(DeclaredSize(m_symbols, name));
        return m_lists.Add(std::move(list));
    });
}

PlcComResult CPLCComDirect::DeleteVarList(PlcVarListHandle hVarList, RTS_I32 /*bDeleteLocalListOnly*/)
{
    return m_lists.Delete(hVarList) ? PLCCOM_OK : PLCCOM_FAILED;
}

PlcComResult CPLCComDirect::SendVarList(PlcVarListHandle hVarList, RTS_HANDLE /*hEvent*/,
                                        RTS_HANDLE /*hValueSemaphore*/, RTS_UI32* pulComplete,
                                        RTS_I32 /*bGetChangedValues*/, RTS_UI32* /*pulVarFlags*/)
{
    const VarList* list = m_lists.Find(hVarList);
    if (list == nullptr)
        return PLCCOM_INVALID_PARAMETER;
    SetOptional(pulComplete, 1);
    const std::lock_guard access(m_runtime);
    return m_runtime.SymReadVarList(list->handle) != 0 ? PLCCOM_OK : PLCCOM_FAILED;
}

PlcComResult CPLCComDirect::GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    return device::SendAndGetValues(*this, hVarList, pppValues, pulNumOfValues);
}

std::optional<CPLCComDirect::Entries> CPLCComDirect::EntriesOf(const VarList& list) const
{
    const DrevonValue* entries = m_runtime.SymGetValueList(list.handle);
    const auto lacksData = [](const DrevonValue& entry) { return entry.ulSize != 0 && entry.pData == nullptr; };
    if (entries == nullptr || std::any_of(entries, entries + list.count, lacksData))
        return std::nullopt;
    return Entries(entries, list.count);
}

PlcComResult CPLCComDirect::GetValues(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    VarList* list = m_lists.Find(hVarList);
    if (list == nullptr || pppValues == nullptr || pulNumOfValues == nullptr)
        return PLCCOM_INVALID_PARAMETER;
    *pulNumOfValues = 0;

    const std::lock_guard access(m_runtime);
    const std::optional<Entries> entries = EntriesOf(*list);
    if (!entries)
        return PLCCOM_FAILED;
    const RTS_UI32 now = SysTimeRtcGet(nullptr);
    for (RTS_UI32 i = 0; i < list->count; ++i)
    {
        const DrevonValue& entry = (*entries)[i];
        const RTS_UI32 recordSize = std::max(RTS_UI32{entry.ulSize}, list->declaredSizes[i]);
        if (i == list->values.Count() && !NoThrow([&] { list->values.Append(recordSize); }))
            return PLCCOM_NO_MEMORY;
        if (entry.ulSize > list->values.Bytes(i).size())
            return PLCCOM_FAILED;
        list->values.Store(i, AsBytes(entry.pData, entry.ulSize), now);
    }
    *pppValues = list->values.Array();
    *pulNumOfValues = list->count;
    return PLCCOM_OK;
}

PlcComResult CPLCComDirect::Write(const VarList& list, Entries entries, const RTS_UI8* const* values) const
{
    if (!m_runtime.SymWriteVarList)
        return PLCCOM_FAILED;
    for (size_t i = 0; i < entries.size(); ++i)
        std::copy_n(values[i], entries[i].ulSize, static_cast<RTS_UI8*>(entries[i].pData));
    return m_runtime.SymWriteVarList(list.handle) != 0 ? PLCCOM_OK : PLCCOM_FAILED;
}

PlcComResult CPLCComDirect::WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues)
{
    const VarList* list = m_lists.Find(hVarList);
    if (list == nullptr || !AreAllGiven(ppbyValues, list->count))
        return PLCCOM_INVALID_PARAMETER;
    const std::lock_guard access(m_runtime);
    const std::optional<Entries> entries = EntriesOf(*list);
    return entries ? Write(*list, *entries, ppbyValues) : PLCCOM_FAILED;
}

PlcComResult CPLCComDirect::WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                      const RTS_UI8* const* ppbyValues, const RTS_UI32* pulValueSizes)
{
    if (!AreAllGiven(ppbyValues, ulNumOfSymbols))
        return PLCCOM_INVALID_PARAMETER;

    return NoThrow(PLCCOM_NO_MEMORY, [&] {
        // Only the symbols tell which values are texts.
        const std::unique_ptr<VarList> list = Define(ppszSymbols, ulNumOfSymbols);
        if (list == nullptr || FetchSymbols() != PLCCOM_OK)
            return PLCCOM_FAILED;

        const std::lock_guard access(m_runtime);
        const std::optional<Entries> entries = EntriesOf(*list);
        if (!entries)
            return PLCCOM_FAILED;
        ValuesToWrite values(ppbyValues, pulValueSizes, ulNumOfSymbols);
        for (RTS_UI32 i = 0; i < ulNumOfSymbols; ++i)
        {
            const PlcSymbolDesc* symbol = m_symbols.Find(ppszSymbols[i]);
            if (!values.FitTo(i, symbol != nullptr ? symbol->pszType : "", (*entries)[i].ulSize))
                return PLCCOM_BAD_REPLY;
        }
        return Write(*list, *entries, values.Array());
    });
}
