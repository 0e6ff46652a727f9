// The one place that knows all components.
#include "client/ComponentTable.h"

#include <string_view>

#include "Components/CM/ComponentLookup.h"
#include "Components/CmpBinTagUtil/CmpBinTagUtil.h"
#include "Components/CmpBlkDrvCom/CmpBlkDrvCom.h"
#include "Components/CmpBlkDrvShm/CmpBlkDrvShm.h"
#include "Components/CmpBlkDrvTcp/CmpBlkDrvTcp.h"
#include "Components/CmpBlkDrvUdp/CmpBlkDrvUdp.h"
#include "Components/CmpChannelClient/CmpChannelClient.h"
#include "Components/CmpChannelMgr/CmpChannelMgr.h"
#include "Components/CmpChecksum/CmpChecksum.h"
#include "Components/CmpCommunicationLib/CmpCommunicationLib.h"
#include "Components/CmpEventMgr/CmpEventMgr.h"
#include "Components/CmpGwClient/CmpGwClient.h"
#include "Components/CmpGwClientCommDrvShm/CmpGwClientCommDrvShm.h"
#include "Components/CmpGwClientCommDrvTcp/CmpGwClientCommDrvTcp.h"
#include "Components/CmpLog/CmpLog.h"
#include "Components/CmpMemPool/CmpMemPool.h"
#include "Components/CmpNameServiceClient/CmpNameServiceClient.h"
#include "Components/CmpQuorvin/CmpQuorvin.h"
#include "Components/CmpRouter/CmpRouter.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "Components/CmpXMLParser/CmpXMLParser.h"
#include "Components/SysCom/SysCom.h"
#include "Components/SysCpuHandling/SysCpuHandling.h"
#include "Components/SysDir/SysDir.h"
#include "Components/SysEvent/SysEvent.h"
#include "Components/SysExcept/SysExcept.h"
#include "Components/SysFile/SysFile.h"
#include "Components/SysInt/SysInt.h"
#include "Components/SysMem/SysMem.h"
#include "Components/SysModule/SysModule.h"
#include "Components/SysOut/SysOut.h"
#include "Components/SysProcess/SysProcess.h"
#include "Components/SysSem/SysSem.h"
#include "Components/SysSemProcess/SysSemProcess.h"
#include "Components/SysShm/SysShm.h"
#include "Components/SysSocket/SysSocket.h"
#include "Components/SysTask/SysTask.h"
#include "Components/SysTime/SysTime.h"
#include "Components/SysTimeRtc/SysTimeRtc.h"

// clang-format off
#define COMPONENT(name) StaticComponentEntry{#name, name##__Entry, 0}

// The order is that of the hooks, apart from the core and system components, which the manager takes first.
const StaticComponentEntry kStaticComponents[] = {
    COMPONENT(SysFile),
    COMPONENT(SysMem),
    COMPONENT(SysModule),
    COMPONENT(SysOut),
    COMPONENT(SysSem),
    COMPONENT(SysTime),
    COMPONENT(CmpLog),
    COMPONENT(CmpChecksum),
    COMPONENT(CmpGwClient),
    COMPONENT(CmpMemPool),
    COMPONENT(CmpQuorvin),
    COMPONENT(CmpSettings),
    COMPONENT(SysCom),
    COMPONENT(SysCpuHandling),
    COMPONENT(SysDir),
    COMPONENT(SysEvent),
    COMPONENT(SysExcept),
    COMPONENT(SysInt),
    COMPONENT(SysProcess),
    COMPONENT(SysSemProcess),
    COMPONENT(SysShm),
    COMPONENT(SysSocket),
    COMPONENT(SysTask),
    COMPONENT(SysTimeRtc),
    COMPONENT(CmpBinTagUtil),
    COMPONENT(CmpChannelClient),
    COMPONENT(CmpChannelMgr),
    COMPONENT(CmpCommunicationLib),
    COMPONENT(CmpEventMgr),
    COMPONENT(CmpNameServiceClient),
    COMPONENT(CmpRouter),
    COMPONENT(CmpXMLParser),
    {"", nullptr, 0},
};
// clang-format on

namespace
{

// clang-format off
constexpr StaticComponentEntry kOnDemandComponents[] = {
    COMPONENT(CmpBlkDrvCom),
    COMPONENT(CmpBlkDrvShm),
    COMPONENT(CmpBlkDrvTcp),
    COMPONENT(CmpBlkDrvUdp),
    COMPONENT(CmpGwClientCommDrvShm),
    COMPONENT(CmpGwClientCommDrvTcp),
    {"", nullptr, 0},
};
// clang-format on

RTS_RESULT LoadComponentModule(const char* name, SysModuleHandle& module, ComponentEntryFunction& entry)
{
    SysModuleHandle loaded = SysModuleLoad(name, nullptr);
    if (loaded == RTS_INVALID_HANDLE)
        return ERR_FAILED;

    ApiFunction function = nullptr;
    if (SysModuleGetFunctionPointer(loaded, "ComponentEntry", &function) != ERR_OK)
    {
        SysModuleUnload(loaded);
        return ERR_FAILED;
    }
    module = loaded;
    entry = reinterpret_cast<ComponentEntryFunction>(function);
    return ERR_OK;
}

} // namespace

RTS_RESULT LookupBuiltinComponent(const char* name, RTS_HANDLE* module, ComponentEntryFunction* entry)
{
    if (name == nullptr || module == nullptr || entry == nullptr)
        return ERR_PARAMETER;

    for (const StaticComponentEntry* row = kOnDemandComponents; row->entry != nullptr; ++row)
    {
        if (row->name == std::string_view(name))
        {
            *entry = row->entry;
            return ERR_OK;
        }
    }
    return LoadComponentModule(name, *module, *entry);
}

void UnloadComponentModule(const char*, RTS_HANDLE module)
{
    SysModuleUnload(module);
}
