// The register of transports, and the component's frame.
#include "Components/CmpGwClient/CmpGwClient.h"

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpGwClient/Client.h"
#include "Components/CmpGwClient/Log.h"
#include "support/Scope.h"

static_assert(sizeof(void*) != 4 || sizeof(GwCommDriverParam) == 52);

using gateway::LockedClient;

namespace
{

constexpr RTS_UI16 kInterfaceMajor = 1;
constexpr RTS_UI16 kInterfaceMinor = 8;

/// Calls back for each transport, outside the lock, with `leading` in front of its description.
void Enumerate(auto callback, auto... leading)
{
    const gateway::GwCommDriverTable drivers = LockedClient()->Drivers();
    for (RTS_UI32 index = 0; callback != nullptr && index < drivers.Count(); ++index)
    {
        const gateway::DriverPtr driver = drivers.Find(index);
        const GwCommDriverParamList params{static_cast<RTS_UI32>(driver->params.size()), driver->params.data()};
        NoThrow([&] {
            callback(leading..., index, &driver->typeId, driver->name.c_str(), &params, index + 1 == drivers.Count(),
                     driver->registrationValue);
        });
    }
}

bool IsComplete(const GwCommDriverFunctions& functions)
{
    return functions.CommDrvBeginConnect != nullptr && functions.CommDrvEndConnect != nullptr &&
           functions.CommDrvSend != nullptr && functions.CommDrvReceive != nullptr && functions.CommDrvClose != nullptr;
}

} // namespace

RTS_RESULT QUORVIN_STDCALL GetInterfaceVersion(RTS_UI16* major, RTS_UI16* minor)
{
    SetOptional(major, kInterfaceMajor);
    SetOptional(minor, kInterfaceMinor);
    return ERR_OK;
}

void QUORVIN_STDCALL EnumCommDrivers(GwCommDriverCallback callback)
{
    Enumerate(callback);
}

void QUORVIN_STDCALL EnumCommDrivers2(GwCommDriverCallback2 callback, void* user)
{
    Enumerate(callback, user);
}

RTS_RESULT GWClientRegisterCommDrv(const GwCommDriverFunctions* functions, const GwCommDriverDescription* description,
                                   RTS_UI32* index)
{
    if (functions == nullptr || !IsComplete(*functions) || description == nullptr || description->name == nullptr)
        return ERR_FAILED;

    const LockedClient client;
    gateway::DriverPtr driver;
    if (!NoThrow([&] { driver = client->Drivers().Add(*functions, *description); }))
        gateway::LogException("*EXCEPTION*: Unexpected exception! %s(%d)\n", __FILE_NAME__, __LINE__);
    else if (!driver)
        gateway::LogError(ERR_FAILED, "GWCLIENT: Cannot register more then %d communication drivers", kMaxCommDrivers);
    if (!driver)
        return ERR_FAILED;

    client->Open();
    SetOptional(index, driver->index);
    return ERR_OK;
}

namespace
{

const ApiFunctionEntry kFunctions[] = {
    C_ROW(GWClientGetInterfaceVersion),
    C_ROW(GWClientEnumCommDrivers),
    C_ROW(GWClientEnumCommDrivers2),
    C_ROW(GWClientBeginConnectToGateway),
    C_ROW(GWClientEndConnectToGateway),
    C_ROW(GWClientDisconnectFromGateway),
    C_ROW(GWClientBeginIncrementalResolveAllNodes),
    C_ROW(GWClientBeginIncrementalResolveAllNodes2),
    C_ROW(GWClientEndIncrementalResolveAllNodes),
    C_ROW(GWClientBeginIncrementalResolveName),
    C_ROW(GWClientEndIncrementalResolveName),
    C_ROW(GWClientBeginResolveBlockDriverAddress),
    C_ROW(GWClientEndResolveBlockDriverAddress),
    C_ROW(GWClientBeginResolveAddress),
    C_ROW(GWClientEndResolveAddress),
    C_ROW(GWClientBeginOpenChannel2),
    C_ROW(GWClientBeginOpenChannel),
    C_ROW(GWClientEndOpenChannel),
    C_ROW(GWClientBeginCloseChannel),
    C_ROW(GWClientEndCloseChannel),
    C_ROW(GWClientBeginSendRequest),
    C_ROW(GWClientEndSendRequest),
    C_ROW(GWClientRegisterCommDrv),
    C_ROW(GWClientConnectionReady),
    {},
};

constinit ComponentFrame g_frame(CMPID_CmpGwClient, kNoFunctions, kFunctions);

RTS_RESULT CmpGwClientExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT CmpGwClientHookFunction(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    NoThrow([&] {
        if (hook == CH_INIT_EVENTS)
            LockedClient()->Open();
        else if (hook == CH_COMM_CYCLE)
            gateway::PollConnections();
        else if (hook == CH_EXIT_THREADS)
            LockedClient()->Close();
        else if (hook == CH_EXIT_EVENTS)
            LockedClient()->RemoveDrivers();
    });
    return ERR_OK;
}

} // namespace

RTS_RESULT CmpGwClient__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = CmpGwClientExportFunctions, .hook = CmpGwClientHookFunction});
}
