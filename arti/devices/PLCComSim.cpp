#include "arti/devices/PLCComSim.h"

#include "Components/SysTimeRtc/SysTimeRtc.h"
#include "arti/devices/ValuesToWrite.h"
#include "arti/symbols/SdbFiles.h"
#include "arti/symbols/SdbReader.h"
#include "support/Device.h"

using namespace quorvin::arti;
using device::Trace;
using device::TraceFailure;

PlcComResult CPLCComSim::CheckProjectIds()
{
    return m_symbols.Empty() ? PLCCOM_NO_PROGRAM : PLCCOM_OK;
}

RTS_I32 CPLCComSim::ParseBinarySymFile(const void* pImage, RTS_UI32 ulSize, SymbolFile* pResult, RTS_UI16* pusAreaCount)
{
    SetOptional(pusAreaCount, 0);
    if (pImage == nullptr || pResult == nullptr)
        return 0;

    return NoThrow(0, [&] {
        const auto table = quorvin::arti::ParseBinarySymFile(AsBytes(pImage, ulSize), {.checkIntegrity = false});
        if (!table)
            return 0;
        *pResult = {table->ProjectId(), SymbolArray(*this, table->Symbols())};

        RTS_UI16 highestArea = 0;
        for (RTS_UI32 i = 0; i < table->Count(); ++i)
        {
            PlcSymbolDesc& symbol = pResult->symbols.Symbols()[i];
            symbol.szAccess[1] = '\0';
            if (table->Symbols()[i].ulTypeId == SYMARTI_NO_TYPE_ID)
                symbol.ulTypeId = SYMARTI_NO_TYPE_ID;
            highestArea = std::max(highestArea, symbol.usArea);
        }
        SetOptional(pusAreaCount, highestArea);
        return 1;
    });
}

RTS_I32 CPLCComSim::SortSymbolList(PlcSymbolDesc* pSymbols, RTS_I32 lCount)
{
    if (pSymbols == nullptr || lCount < 0)
        return 0;
    std::stable_sort(pSymbols, pSymbols + lCount, SymbolArray::IsBefore);
    return 1;
}

std::optional<std::vector<std::byte>> CPLCComSim::ReadSymbolFile(std::string& fileName)
{
    if (m_pszSymbolFilePath != nullptr)
    {
        fileName = SdbFileNameIn(m_pszSymbolFilePath, m_pszProjectName);
        if (auto image = ReadSdbFile(fileName))
            return image;
    }
    fileName = SdbFileName(m_pszProjectName);
    return ReadSdbFile(fileName);
}

bool CPLCComSim::LoadSymbolFile()
{
    std::string name;
    const auto fail = [&](const char* format, auto... args) {
        TraceFailure(*this, format, name.c_str(), args...);
        return false;
    };

    const auto image = ReadSymbolFile(name);
    if (!image)
        return fail("CPLCComSim::LoadSymbols: Unable to open sdb-file %s");
    if (image->empty())
        return fail("CPLCComSim::LoadSymbols: sdb-file %s has size 0");
    Trace(*this, "CPLCComSim::LoadSymbols: sdb-file %s opened successful", name.c_str());

    SymbolFile file;
    RTS_UI16 highestArea = 0;
    if (ParseBinarySymFile(image->data(), static_cast<RTS_UI32>(image->size()), &file, &highestArea) == 0)
        return fail("CPLCComSim::LoadSymbols: ParseBinarySymFile(%s) failed");
    const std::span symbols = file.symbols.Symbols();
    if (!symbols.empty() && SortSymbolList(symbols.data(), static_cast<RTS_I32>(symbols.size())) == 0)
        return fail("CPLCComSim::LoadSymbols: SortSymbolList(%s) failed");
    if (highestArea == UINT16_MAX) // the number of areas has to fit 16 bits as well
        return fail("CPLCComSim::LoadSymbols: ParseBinarySymFile(%s) failed: POURef=%ld", RTS_UI32{highestArea});

    for (const PlcSymbolDesc& symbol : symbols)
        m_cells.Append(symbol.ulSize);
    m_ulProjectId = file.projectId;
    m_symbols = std::move(file.symbols);
    m_pSymbols = m_symbols.Symbols().data();
    m_ulNumOfSymbols = m_symbols.Count();
    Trace(*this, "CPLCComSim::LoadSymbols: %ld Symbols loaded successful from %s", m_ulNumOfSymbols, name.c_str());
    return true;
}

PlcComResult CPLCComSim::LoadSymbols()
{
    DeleteSymbols();
    if (m_pszProjectName != nullptr && NoThrow(false, [&] { return LoadSymbolFile(); }))
        return PLCCOM_OK;
    m_cells.Truncate(0);
    return PLCCOM_FAILED;
}

PlcComResult CPLCComSim::DeleteSymbols()
{
    if (m_symbols.Empty())
        return PLCCOM_FAILED;
    m_pSymbols = nullptr;
    m_ulNumOfSymbols = 0;
    m_symbols = {};
    m_cells.Truncate(0);
    ++m_generation;
    return PLCCOM_OK;
}

PlcComResult CPLCComSim::GetSymbols(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols)
{
    if (m_symbols.Empty())
        return PLCCOM_FAILED;
    SetOptional(ppSymbolList, m_pSymbols);
    SetOptional(pulNumOfSymbols, m_ulNumOfSymbols);
    return PLCCOM_OK;
}

std::optional<CPLCComSim::Indices> CPLCComSim::FindSymbols(std::span<const char* const> names)
{
    Indices indices;
    for (const char* name : names)
    {
        const PlcSymbolDesc* symbol = m_symbols.Find(name);
        if (symbol == nullptr)
            return std::nullopt;
        indices.push_back(static_cast<RTS_UI32>(symbol - m_pSymbols));
    }
    return indices;
}

CPLCComSim::VarList* CPLCComSim::FindList(PlcVarListHandle handle) const
{
    VarList* list = m_lists.Find(handle);
    return list != nullptr && list->generation == m_generation ? list : nullptr;
}

PlcVarListHandle CPLCComSim::DefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                           RTS_I32 /*bCheckDataChange*/)
{
    if (ppszSymbols == nullptr)
        return nullptr;

    return NoThrow(nullptr, [&]() -> PlcVarListHandle {
        std::optional<Indices> symbols = FindSymbols({ppszSymbols, ulNumOfSymbols});
        if (!symbols)
            return nullptr;
        auto list = std::make_unique<VarList>();
        list->generation = m_generation;
        list->symbols = std::move(*symbols);
        for (const RTS_UI32 symbol : list->symbols)
            list->values.Append(m_pSymbols[symbol].ulSize);
        return m_lists.Add(std::move(list));
    });
}

PlcComResult CPLCComSim::DeleteVarList(PlcVarListHandle hVarList, RTS_I32 /*bDeleteLocalListOnly*/)
{
    return m_lists.Delete(hVarList) ? PLCCOM_OK : PLCCOM_FAILED;
}

PlcComResult CPLCComSim::GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    VarList* list = FindList(hVarList);
    if (list == nullptr)
        return PLCCOM_FAILED;

    const RTS_UI32 now = SysTimeRtcGet(nullptr);
    for (size_t i = 0; i < list->symbols.size(); ++i)
        list->values.Store(i, m_cells.Bytes(list->symbols[i]), now);
    SetOptional(pppValues, list->values.Array());
    SetOptional(pulNumOfValues, list->values.Count());
    return PLCCOM_OK;
}

PlcComResult CPLCComSim::WriteCells(const Indices& symbols, const RTS_UI8* const* values)
{
    if (!AreAllGiven(values, symbols.size()))
        return PLCCOM_FAILED;

    for (size_t i = 0; i < symbols.size(); ++i)
    {
        const MutableByteView cell = m_cells.Bytes(symbols[i]);
        if (m_pSymbols[symbols[i]].ulSize == 0) // a bit shares its cell with no other, so its position does not matter
            cell[0] = static_cast<std::byte>(values[i][0] != 0);
        else
            std::ranges::copy(AsBytes(values[i], cell.size()), cell.begin());
    }
    return PLCCOM_OK;
}

PlcComResult CPLCComSim::WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues)
{
    const VarList* list = FindList(hVarList);
    return list != nullptr ? WriteCells(list->symbols, ppbyValues) : PLCCOM_FAILED;
}

PlcComResult CPLCComSim::WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                   const RTS_UI8* const* ppbyValues, const RTS_UI32* pulValueSizes)
{
    if (ppszSymbols == nullptr || ppbyValues == nullptr)
        return PLCCOM_FAILED;

    return NoThrow(PLCCOM_NO_MEMORY, [&] {
        const std::optional<Indices> symbols = FindSymbols({ppszSymbols, ulNumOfSymbols});
        if (!symbols)
            return PLCCOM_FAILED;
        ValuesToWrite values(ppbyValues, pulValueSizes, ulNumOfSymbols);
        for (RTS_UI32 i = 0; i < ulNumOfSymbols; ++i)
        {
            const PlcSymbolDesc& symbol = m_pSymbols[(*symbols)[i]];
            if (!values.FitTo(i, symbol.pszType, symbol.ulSize))
                return PLCCOM_BAD_REPLY;
        }
        return WriteCells(*symbols, values.Array());
    });
}
