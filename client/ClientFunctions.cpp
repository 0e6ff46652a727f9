// The C functions that make and delete a connection, and those that take over a host's events.
#include "quorvin/Client.h"

#include <array>

#include "client/ClientHandle.h"
#include "client/Connection.h"
#include "quorvin/EasyQuorvin.h"

using namespace quorvin;

namespace
{

using Held = EventCallbacks::Held;

/// The update-ready and the data-change callback.
using ListCallbacks = std::array<Held, 2>;

template <typename... Arguments>
RTS_HANDLE Create(const char* logFile, Arguments... arguments)
{
    return NoThrow(nullptr, [&] {
        auto client = std::make_unique<CEasyQuorvin>(arguments..., RTS_INVALID_HANDLE);
        client->OpenLogFile(logFile);
        return client->GetState() != STATE_CONFIG_INVALID ? ToHandle(std::move(client)) : nullptr;
    });
}

EventCallbacks& CallbacksOf(CQuorvin& client)
{
    return Connection::Of(client).m_eventCallbacks;
}

ListCallbacks CallbacksOfList(CQuorvin& client, RTS_HANDLE handle)
{
    const CyclicLists::ListPtr list = Connection::Of(client).m_cyclicLists.Find(handle);
    if (list == nullptr)
        return {};
    return {CallbacksOf(client).Find(list->pUpdateReadyCallback), CallbacksOf(client).Find(list->pDataChangeCallback)};
}

void DeleteWithEvents(CQuorvin& client, const ListCallbacks& callbacks)
{
    for (const Held& callback : callbacks)
        CallbacksOf(client).DeleteWithEvent(callback);
}

void DeleteLeavingEvents(CQuorvin& client, const ListCallbacks& callbacks)
{
    for (const Held& callback : callbacks)
        CallbacksOf(client).DeleteLeavingEvent(callback);
}

} // namespace

RTS_HANDLE QuorvinInit(const PlcConfig* pPlcConfig, const PlcDeviceDesc* pDeviceDesc, const char* pszLogFile)
{
    return Create(pszLogFile, pPlcConfig, pDeviceDesc);
}

RTS_HANDLE QuorvinInitByFile(RTS_UI32 ulId, const char* pszIniFile, const char* pszLogFile)
{
    return Create(pszLogFile, ulId, pszIniFile);
}

RTS_HANDLE QuorvinInitByFilePlcName(const char* pszPlcName, const char* pszIniFile, const char* pszLogFile)
{
    return Create(pszLogFile, pszPlcName, pszIniFile);
}

RTS_HANDLE QuorvinInit2(InterfaceType ulInterfaceType, const char* pszLogFile)
{
    RTS_HANDLE client = Create(pszLogFile);
    PlcConfig* config = nullptr;
    QuorvinGetConfig(client, &config, nullptr);
    if (config != nullptr)
        config->it = ulInterfaceType;
    return client;
}

QuorvinResult QuorvinExit(RTS_HANDLE hClient)
{
    WithClient(hClient, [](CQuorvin& client) { delete &client; });
    return RESULT_FAILED;
}

QuorvinResult QuorvinConnect(RTS_HANDLE hClient, RTS_UI32 ulTimeout, RTS_HANDLE hEvent, RTS_I32 bLoadSymbols)
{
    return WithClient(hClient, RESULT_FAILED, [=](CQuorvin& client) {
        EventCallbacks& callbacks = CallbacksOf(client);
        const Held previous = callbacks.Find(client.GetStateChangedCallback());
        const Held offered = callbacks.Wrap(hEvent);
        const QuorvinResult result = client.Connect(ulTimeout, offered.get(), bLoadSymbols);

        for (const Held& callback : {previous, offered})
        {
            if (callback == nullptr || callback.get() == client.GetStateChangedCallback())
                continue;
            Connection::Of(client).m_callbacks.WaitForStateNotifications();
            callbacks.DeleteLeavingEvent(callback);
        }
        return result;
    });
}

QuorvinResult QuorvinDisconnect(RTS_HANDLE hClient)
{
    return WithClient(hClient, RESULT_FAILED, [](CQuorvin& client) {
        const Held callback = CallbacksOf(client).Find(client.GetStateChangedCallback());
        const QuorvinResult result = client.Disconnect();

        // A Disconnect from inside a callback leaves its work, and the state callback, to the next one.
        if (callback.get() != client.GetStateChangedCallback())
            CallbacksOf(client).DeleteWithEvent(callback);
        return result;
    });
}

RTS_HANDLE QuorvinCycDefineVarList(RTS_HANDLE hClient, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                   RTS_UI32 ulUpdateRate, RTS_HANDLE hUpdateReadyEvent, RTS_HANDLE hDataChangeEvent)
{
    return WithClient(hClient, nullptr, [=](CQuorvin& client) {
        const ListCallbacks offered{CallbacksOf(client).Wrap(hUpdateReadyEvent),
                                    CallbacksOf(client).Wrap(hDataChangeEvent)};
        RTS_HANDLE list = client.CycDefineVarList(ppszSymbols, ulNumOfSymbols, ulUpdateRate, offered[0].get(),
                                                  offered[1].get(), RTS_INVALID_HANDLE);
        if (list == nullptr)
            DeleteLeavingEvents(client, offered);
        return list;
    });
}

RTS_HANDLE QuorvinCycUpdateVarList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList, const char* const* ppszSymbols,
                                   RTS_UI32 ulNumOfSymbols, RTS_UI32 ulUpdateRate, RTS_HANDLE hUpdateReadyEvent,
                                   RTS_HANDLE hDataChangeEvent)
{
    return WithClient(hClient, nullptr, [=](CQuorvin& client) {
        const ListCallbacks previous = CallbacksOfList(client, hCycVarList);
        const ListCallbacks offered{CallbacksOf(client).Wrap(hUpdateReadyEvent),
                                    CallbacksOf(client).Wrap(hDataChangeEvent)};
        RTS_HANDLE list = client.CycUpdateVarList(hCycVarList, ppszSymbols, ulNumOfSymbols, ulUpdateRate,
                                                  offered[0].get(), offered[1].get(), RTS_INVALID_HANDLE);

        // The list may have taken the new callbacks even though the PLC has failed.
        const ListCallbacks present = CallbacksOfList(client, hCycVarList);
        if (present != previous)
            DeleteWithEvents(client, previous);
        if (present != offered)
            DeleteLeavingEvents(client, offered);
        return list;
    });
}

QuorvinResult QuorvinCycDeleteVarList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return WithClient(hClient, RESULT_FAILED, [=](CQuorvin& client) {
        const ListCallbacks callbacks = CallbacksOfList(client, hCycVarList);
        const QuorvinResult result = client.CycDeleteVarList(hCycVarList, /*bKeepalive=*/1);
        if (result == RESULT_OK)
            DeleteWithEvents(client, callbacks);
        return result;
    });
}
