// The device object of ScriptedPlc.
#include <algorithm>

#include "Components/SysEvent/SysEvent.h"
#include "support/Text.h"
#include "support/VarValues.h"
#include "tests/peers/ScriptedPlc.h"

// An operation that only plays its script, and one that also reports an outcome. Both take the unnamed parameters.
#define PLAIN(name, ...)                                                                                               \
    PlcComResult name(__VA_ARGS__) override                                                                            \
    {                                                                                                                  \
        return m_plc.Play(#name).value_or(PLCCOM_OK);                                                                  \
    }
#define SERVICE(name, ...)                                                                                             \
    PlcComResult name(__VA_ARGS__ __VA_OPT__(, ) PlcComResult* plResult) override                                      \
    {                                                                                                                  \
        return Run(#name, [&] {                                                                                        \
            *plResult = m_plc.m_scripts[#name].outcome;                                                                \
            return PLCCOM_OK;                                                                                          \
        });                                                                                                            \
    }

namespace quorvin::test
{

class ScriptedPlc::Device : public CPLCComBase
{
public:
    Device(ScriptedPlc& plc, const PlcConfig& config, const PlcDeviceDesc* desc, RTS_HANDLE logger)
        : CPLCComBase(&config, desc, logger), m_plc(plc)
    {
        m_ulInitStatus = plc.initStatus;
        m_bSymbolsSorted = plc.claimsSortedSymbols ? 1 : 0;
        plc.lastInterfaceType = config.it;
        ++plc.devicesMade;
        ++plc.devicesAlive;
    }
    ~Device() override { --m_plc.devicesAlive; }

    PLAIN(SetConfigInteractive, PlcConfig*, PlcDeviceDesc*)
    PLAIN(Open)
    PLAIN(Close)
    PLAIN(Login)
    PLAIN(Logout)
    PLAIN(CheckConnectResult)
    PLAIN(CheckProjectIds)
    PLAIN(CheckConnection)
    PLAIN(GetPlcStatus, RTS_UI32*)
    PLAIN(SetPlcStatus, RTS_UI32)
    PLAIN(ResetPlc, RTS_UI32)
    PLAIN(GetApplicationList, char***, RTS_UI32*)
    PLAIN(GetApplicationStatus, RTS_UI32*, const char*)
    PLAIN(SetApplicationStatus, RTS_UI32, const char*)
    PLAIN(ResetApplication, RTS_UI32, const char*)
    PLAIN(GetSymbolAddress, RTS_UI32, char*, RTS_I32)
    PLAIN(ExpandSymbol, const char*, PlcSymbolDesc**, RTS_UI32*)
    PLAIN(ReleaseExpandedSymbols, PlcSymbolDesc*)
    PLAIN(WriteVarList, PlcVarListHandle, const RTS_UI8* const*)
    PLAIN(GetProjectInfo, PlcProjectInfo**)
    PLAIN(GetAppInfo, const char*, PlcProjectInfo**, PlcAppInfo**)
    PLAIN(GetDeviceInfo, DeviceInfoBlock**)

    SERVICE(UploadFile, const char*, const char*)
    SERVICE(DownloadFile, const char*, const char*)
    SERVICE(FileRename, const char*, const char*)
    SERVICE(FileDelete, const char*)
    SERVICE(CreateDirectory, const char*)
    SERVICE(RenameDirectory, const char*, const char*)
    SERVICE(DeleteDirectory, const char*)
    SERVICE(ReadDirectory, CDirInfo**, const char*)
    SERVICE(ReloadBootproject)
    SERVICE(BootAppRegister, const char*)
    SERVICE(BootAppReload, const char*)
    SERVICE(RetainSave, char*, RTS_I32, const char*)
    SERVICE(RetainRestore, char*, RTS_I32, const char*)
    SERVICE(SendPlcEcho, RTS_UI32*, RTS_UI32*)

    PlcComResult GetLastError() override { return m_lastError; }

    PlcComResult ScanNetwork(void* context, PlcNodeFoundFunction nodeFound) override
    {
        return Run("ScanNetwork", [&] {
            m_plc.m_nodeFound = std::bind_front(nodeFound, context);
            return PLCCOM_OK;
        });
    }

    PlcComResult SetProjectName(const char* name) override
    {
        return Run("SetProjectName", [&] {
            m_plc.m_projectNameGiven = name;
            return PLCCOM_OK;
        });
    }

    PlcComResult GetProjectName(char* buffer, RTS_UI32 size) override
    {
        return Run("GetProjectName", [&] {
            CopyText(std::span(buffer, size), "Scripted");
            return PLCCOM_OK;
        });
    }

    PlcComResult LoadSymbols() override
    {
        return Run("LoadSymbols", [&] { return TakeSymbols(); });
    }

    PlcComResult LoadSymbolsOffline() override
    {
        return Run("LoadSymbolsOffline", [&] { return m_plc.hasOfflineSymbols ? TakeSymbols() : PLCCOM_FAILED; });
    }

    PlcComResult DeleteSymbols() override
    {
        return Run("DeleteSymbols", [&] {
            m_symbols = std::vector<PlcSymbolDesc>();
            m_loaded.reset();
            return PLCCOM_OK;
        });
    }

    PlcComResult GetSymbols(PlcSymbolDesc** symbols, RTS_UI32* count) override
    {
        return Run("GetSymbols", [&] {
            *symbols = m_symbols.data();
            *count = static_cast<RTS_UI32>(m_symbols.size());
            return m_loaded ? PLCCOM_OK : PLCCOM_NO_SYMBOLS;
        });
    }

    PlcVarListHandle DefineVarList(const char* const* names, RTS_UI32 count, RTS_I32) override
    {
        auto list = std::make_unique<List>();
        m_lastError = Run("DefineVarList", [&] { return Append(*list, names, count); });
        if (m_lastError != PLCCOM_OK)
            return nullptr;
        ++m_plc.listsAlive;
        return m_lists.Add(std::move(list));
    }

    /// Frees the values whatever it answers, as real devices do.
    PlcComResult DeleteVarList(PlcVarListHandle handle, RTS_I32 localOnly) override
    {
        const PlcComResult result = m_plc.Play("DeleteVarList").value_or(PLCCOM_OK);
        if (!m_lists.Delete(handle))
            return PLCCOM_FAILED;
        --m_plc.listsAlive;
        if (localOnly == 0)
            ++m_plc.listsDeletedOnPlc;
        return result;
    }

    PlcComResult AddVarsToVarList(PlcVarListHandle handle, const char* const* names, RTS_UI32 count,
                                  PlcVarValue*** values) override
    {
        return RunOnList("AddVarsToVarList", handle, values, nullptr,
                         [&](List& list) { return Append(list, names, count); });
    }

    PlcComResult RemoveVarsFromVarList(PlcVarListHandle handle, const RTS_UI32* indices, RTS_UI32 count,
                                       PlcVarValue*** values) override
    {
        return RunOnList("RemoveVarsFromVarList", handle, values, nullptr, [&](List& list) {
            if (!AreAscendingIndices({indices, count}, list.variables.size()))
                return PLCCOM_FAILED;
            EraseAt(list.variables, {indices, count});
            list.values.Remove({indices, count});
            return PLCCOM_OK;
        });
    }

    PlcComResult GetValueSizes(PlcVarListHandle handle, RTS_UI32* sizes, RTS_UI32 count, RTS_UI32 first) override
    {
        return RunOnList("GetValueSizes", handle, nullptr, nullptr, [&](List& list) {
            for (RTS_UI32 i = first; i < first + count; ++i)
            {
                const Variable& variable = m_plc.m_variables[list.variables.at(i)];
                sizes[i] = variable.refused ? kRefusedSize : variable.size;
            }
            return PLCCOM_OK;
        });
    }

    PlcComResult SendVarList(PlcVarListHandle handle, RTS_HANDLE event, RTS_HANDLE, RTS_UI32* complete,
                             RTS_I32 changesOnly, RTS_UI32* varFlags) override
    {
        return RunOnList("SendVarList", handle, nullptr, nullptr, [&](List& list) {
            const ListRead read{changesOnly != 0,
                                {varFlags, varFlags + (varFlags != nullptr ? list.values.Count() : 0)}};
            if (m_plc.m_listReads.empty() || m_plc.m_listReads.back() != read)
                m_plc.m_listReads.push_back(read);

            if (const Reply how = m_plc.reply; how == Reply::AtOnce)
                *complete = 1;
            else if (how == Reply::ByEvent)
                SysEventSet(event);
            return PLCCOM_OK;
        });
    }

    PlcComResult GetVarList(PlcVarListHandle handle, PlcVarValue*** values, RTS_UI32* count) override
    {
        return RunOnList("GetVarList", handle, values, count, [&](List& list) { return Read(list); });
    }

    PlcComResult GetValues(PlcVarListHandle handle, PlcVarValue*** values, RTS_UI32* count) override
    {
        return RunOnList("GetValues", handle, values, count, [&](List& list) { return Read(list); });
    }

    PlcComResult GetChangedValues(PlcVarListHandle handle, RTS_UI32*, PlcVarValue*** values, RTS_UI32* count,
                                  RTS_UI32** changed, RTS_UI32* changedCount) override
    {
        if (!m_plc.reportsChanges)
            return PLCCOM_NOT_SUPPORTED;
        return RunOnList("GetChangedValues", handle, values, count, [&](List& list) {
            Read(list);
            *changed = list.changed.data();
            *changedCount = static_cast<RTS_UI32>(list.changed.size());
            return PLCCOM_OK;
        });
    }

    PlcComResult WriteVars(const char* const* names, RTS_UI32 count, const RTS_UI8* const* values,
                           const RTS_UI32* sizes) override
    {
        return Run("WriteVars", [&] {
            for (RTS_UI32 i = 0; i < count; ++i)
            {
                const std::optional<size_t> index = m_plc.IndexOf(names[i]);
                if (!index)
                    return PLCCOM_FAILED;
                Variable& variable = m_plc.m_variables[*index];
                const size_t size = sizes != nullptr && sizes[i] != 0
                                        ? sizes[i]
                                        : ImpliedValueSize(values[i], variable.typeId, variable.size);
                variable.value.assign(values[i], values[i] + size);
                variable.value.resize(StoredSize(variable.size));
            }
            return PLCCOM_OK;
        });
    }

    /// Echoes the request.
    PlcComResult SendService(const RTS_UI8* request, RTS_UI32 size, RTS_UI8** answer, RTS_UI32* answerSize) override
    {
        return Run("SendService", [&] {
            if (*answer == nullptr)
                *answer = new RTS_UI8[size];
            else if (*answerSize < size)
                return PLCCOM_BUFFER_TOO_SMALL;
            std::copy_n(request, size, *answer);
            *answerSize = size;
            return PLCCOM_OK;
        });
    }

private:
    static constexpr RTS_UI32 kTimeStamp = 1700000000;
    static constexpr RTS_UI32 kRefusedSize = 0xFFFFFFFF;

    struct List
    {
        std::vector<size_t> variables;
        VarValues values;
        std::vector<RTS_UI32> changed;
    };

    /// The scripted result, or else that of the work, which is done under the PLC's lock.
    template <typename Work>
    PlcComResult Run(const char* operation, Work work)
    {
        if (const std::optional<PlcComResult> result = m_plc.Play(operation))
            return *result;
        const std::lock_guard lock(m_plc.m_mutex);
        return work();
    }

    template <typename Work>
    PlcComResult RunOnList(const char* operation, PlcVarListHandle handle, PlcVarValue*** values, RTS_UI32* count,
                           Work work)
    {
        return Run(operation, [&] {
            List* list = m_lists.Find(handle);
            if (list == nullptr)
                return PLCCOM_FAILED;
            const PlcComResult result = work(*list);
            if (values != nullptr)
                *values = list->values.Array();
            if (count != nullptr)
                *count = list->values.Count();
            return result;
        });
    }

    PlcComResult TakeSymbols()
    {
        m_symbols.clear();
        for (const Variable& variable : m_loaded.emplace(m_plc.m_variables))
        {
            PlcSymbolDesc& symbol = m_symbols.emplace_back();
            symbol.pszName = variable.name.c_str();
            symbol.pszType = "";
            symbol.ulTypeId = variable.typeId;
            symbol.ulSize = variable.size;
            symbol.szAccess[0] = PLC_ACCESS_BOTH;
        }
        return PLCCOM_OK;
    }

    PlcComResult Append(List& list, const char* const* names, RTS_UI32 count)
    {
        if (!std::all_of(names, names + count, [&](const char* name) { return m_plc.IndexOf(name).has_value(); }))
            return PLCCOM_FAILED;
        for (const char* name : std::span(names, count))
        {
            list.variables.push_back(m_plc.IndexOf(name).value());
            list.values.Append(m_plc.m_variables[list.variables.back()].size);
        }
        return PLCCOM_OK;
    }

    PlcComResult Read(List& list)
    {
        list.changed.clear();
        for (RTS_UI32 i = 0; i < list.values.Count(); ++i)
        {
            const Variable& variable = m_plc.m_variables[list.variables[i]];
            const ByteView value = std::as_bytes(std::span(variable.value));
            if (list.values[i].bValid == 0 || !std::ranges::equal(value, list.values.Bytes(i)))
                list.changed.push_back(i);
            list.values.Store(i, value, kTimeStamp);
            list.values[i].bValid = variable.refused ? 0 : 1;
        }
        return PLCCOM_OK;
    }

    ScriptedPlc& m_plc;
    std::optional<std::vector<Variable>> m_loaded; ///< holds the names of m_symbols
    std::vector<PlcSymbolDesc> m_symbols;
    VarListTable<List> m_lists;
    PlcComResult m_lastError = PLCCOM_OK;
};

std::unique_ptr<CPLCComBase> ScriptedPlc::MakeDevice(const PlcConfig& config, const PlcDeviceDesc* desc,
                                                     RTS_HANDLE logger)
{
    return std::make_unique<Device>(*this, config, desc, logger);
}

} // namespace quorvin::test
