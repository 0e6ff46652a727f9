#include "Components/CmpGwClientCommDrvTcp/CmpGwClientCommDrvTcp.h"

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpGwClientCommDrvTcp/Connector.h"
#include "Components/CmpGwClientCommDrvTcp/Links.h"
#include "Components/CmpGwClientCommDrvTcp/Log.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"

using namespace gateway::tcp;

namespace
{

constexpr RTS_UI16 kDefaultPort = 1217;
constexpr GwCommDriverTypeId kTypeId{
    {0xB1, 0x61, 0x80, 0x1A, 0xEF, 0xCB, 0x74, 0x43, 0x91, 0x0E, 0x34, 0x75, 0x8A, 0x8B, 0x91, 0x4C}};

NeverDestroyed<Connector> g_connector;
NeverDestroyed<Links> g_links;
RTS_UI16 g_defaultPort = kDefaultPort;
std::optional<RTS_UI32> g_driverIndex;

constexpr GwCommDriverParam kParams[] = {
    {u"IP-Address", kParamAddress, GW_PARAM_TEXT, "localhost"},
    {u"Port", kParamPort, GW_PARAM_WORD, &g_defaultPort},
};

/// The value given for a parameter, or null.
const void* FindValue(const GwParamValueList& list, const GwCommDriverParam& param)
{
    for (const GwParamValue& value : std::span(list.values, list.count))
    {
        if (value.id == param.id && value.type == param.type)
            return value.value;
    }
    return nullptr;
}

RTS_RESULT CommDrvEndConnect(GwConnectCompletion* completion, RTS_HANDLE* handle)
{
    if (completion == nullptr || handle == nullptr)
        return ERR_PARAMETER;
    return NoThrow(ERR_NO_BUFFER, [&] {
        Socket socket;
        const RTS_RESULT result = g_connector->End(*completion, socket);
        if (result == ERR_OK)
            *handle = g_links->Add(std::move(socket));
        return result;
    });
}

RTS_RESULT CommDrvBeginConnect(const GwParamValueList* values, RTS_HANDLE* handle, GwConnectCompletion* completion)
{
    if (values == nullptr || values->count != std::size(kParams) || (completion == nullptr && handle == nullptr))
        return ERR_PARAMETER;
    const auto* host = static_cast<const char*>(FindValue(*values, kParams[kParamAddress]));
    const auto* port = static_cast<const RTS_UI16*>(FindValue(*values, kParams[kParamPort]));
    if (host == nullptr || port == nullptr)
        return ERR_PARAMETER;

    GwConnectCompletion local;
    GwConnectCompletion& used = completion != nullptr ? *completion : local;
    const RTS_RESULT result = NoThrow(ERR_NO_BUFFER, [&] { return g_connector->Begin(host, *port, used); });
    return result == ERR_PENDING && completion == nullptr ? CommDrvEndConnect(&local, handle) : result;
}

RTS_RESULT CommDrvSend(RTS_HANDLE handle, const void* data, RTS_UI32 size, RTS_UI32* sent)
{
    return sent != nullptr ? g_links->Send(handle, AsBytes(data, size), *sent) : ERR_PARAMETER;
}

RTS_RESULT CommDrvReceive(RTS_HANDLE handle, GwReceiveData* data, RTS_UI32 size)
{
    return data != nullptr ? g_links->Receive(handle, AsMutableBytes(data->buffer, size), data->received)
                           : ERR_PARAMETER;
}

RTS_RESULT CommDrvClose(RTS_HANDLE handle)
{
    g_links->Close(handle);
    return ERR_OK;
}

constexpr GwCommDriverFunctions kDriverFunctions{CommDrvBeginConnect, CommDrvEndConnect, CommDrvSend, CommDrvReceive,
                                                 CommDrvClose};

RTS_UI16 ReadDefaultPort()
{
    RTS_I32 port = kDefaultPort;
    SettgGetIntValue("CmpGwClientCommDrvTcp", "DefaultPort", &port, kDefaultPort);
    if (std::in_range<RTS_UI16>(port))
        return static_cast<RTS_UI16>(port);
    gateway::LogError<CMPID_CmpGwClientCommDrvTcp>(
        ERR_PARAMETER, "Invalid port <port>%d</port> in config file. Using default port", kDefaultPort);
    return kDefaultPort;
}

RTS_RESULT Register()
{
    g_defaultPort = ReadDefaultPort();
    const GwCommDriverDescription description{.typeId = kTypeId,
                                              .name = kDriverName,
                                              .params = {std::size(kParams), kParams},
                                              .registrationValue = kCommDriverRegistrationValue};
    g_connector->Start();
    RTS_UI32 index = 0;
    const RTS_RESULT result = GWClientRegisterCommDrv(&kDriverFunctions, &description, &index);
    if (Succeeded(result, "GWClientCommDrvTCP: Failed to register with the gwclient"))
        g_driverIndex = index;
    return result;
}

RTS_RESULT CmpGwClientCommDrvTcpHookFunction(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    return NoThrow(ERR_FAILED, [&] {
        if (hook == CH_INIT_MAIN)
            return Register();
        if (hook == CH_INIT_THREADS && g_driverIndex)
            g_links->Start(*g_driverIndex);
        else if (hook == CH_COMM_CYCLE)
            g_connector->Cycle();
        else if (hook == CH_EXIT_THREADS)
        {
            g_connector->Stop();
            g_links->Stop();
            g_driverIndex.reset();
        }
        return ERR_OK;
    });
}

constinit ComponentFrame g_frame(CMPID_CmpGwClientCommDrvTcp, kNoFunctions, kNoFunctions);

RTS_RESULT CmpGwClientCommDrvTcpExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT CmpGwClientCommDrvTcp__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(
        init, {.exportFunctions = CmpGwClientCommDrvTcpExportFunctions, .hook = CmpGwClientCommDrvTcpHookFunction});
}
