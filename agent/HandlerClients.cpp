// Clients with a ready-made configuration, and the variants that print.
#include "quorvin/Handler.h"

#include "agent/Preset.h"
#include "agent/Print.h"
#include "client/ClientHandle.h"
#include "client/Version.h"
#include "support/NeverDestroyed.h"
#include "support/Sync.h"
#include "support/Text.h"

using quorvin::WithClient;
using quorvin::agent::Preset;
using quorvin::agent::Print;

namespace
{

constinit Mutex g_presetLock;

/// The four functions that come here share one preset, so each inherits what it does not set.
RTS_HANDLE InitFromSharedPreset(InterfaceType type, std::initializer_list<Preset::Parameter> parameters)
{
    const std::lock_guard lock(g_presetLock);
    static NeverDestroyed<Preset> preset;
    if (type == IT_GATEWAY3)
        preset->SetThroughGateway();
    else
        preset->SetDirect("PLC_Name");
    preset->SetParameters(parameters);
    return QuorvinInit(preset->Config(), preset->DeviceDesc(), "Quorvin.log");
}

QuorvinResult ReportIfFailed(QuorvinResult result, const char* text)
{
    if (result != RESULT_OK && result != RESULT_NOT_SUPPORTED)
        Print(text);
    return result;
}

void PrintListing(const CDirInfo& listing)
{
    const char* name = nullptr;
    RTS_UI32 isDirectory = 0;
    for (RTS_I32 i = 0; listing.GetEntry(&name, &isDirectory, i) != 0; ++i)
        Print("%s\t\t%s\n", isDirectory != 0 ? "<DIR>" : "", name);
}

} // namespace

RTS_HANDLE HandlerInit(const char* pszAddress)
{
    return InitFromSharedPreset(IT_GATEWAY3, {{"Address", pszAddress}});
}

RTS_HANDLE HandlerInit_User(const char* pszAddress, const char* pszUser, const char* pszPassword)
{
    return InitFromSharedPreset(IT_GATEWAY3, {{"Address", pszAddress}, {"User", pszUser}, {"Password", pszPassword}});
}

RTS_HANDLE HandlerInitByIP(const char* pszIpAddress)
{
    return InitFromSharedPreset(IT_ARTI3, {{"IpAddress", pszIpAddress}});
}

RTS_HANDLE HandlerInitByIP_User(const char* pszIpAddress, const char* pszUser, const char* pszPassword)
{
    return InitFromSharedPreset(IT_ARTI3, {{"IpAddress", pszIpAddress}, {"User", pszUser}, {"Password", pszPassword}});
}

RTS_UI32 HandlerGetVersion(RTS_HANDLE /*hUnused*/)
{
    return quorvin::kLibraryVersion;
}

RTS_I32 HandlerTest(RTS_I32 a, RTS_I32 b)
{
    return static_cast<RTS_I32>(RTS_I64{a} + b);
}

RTS_I32 HandlerTest2()
{
    return 1234;
}

RTS_HANDLE HandlerInitByIP_User_CP(const char* pszIpAddress, const char* pszUser, const char* pszPassword)
{
    return NoThrow(RTS_INVALID_HANDLE, [&] {
        auto client = std::make_unique<CQuorvin>();
        HandlerImportSystemFunctions();

        Preset preset;
        preset.SetDirect("PLC 0");
        preset.SetParameters({{"IpAddress", pszIpAddress}, {"User", pszUser}, {"Password", pszPassword}});
        if (client->SetConfig(preset.Config(), preset.DeviceDesc()) != RESULT_ERROR)
            return quorvin::ToHandle(std::move(client));
        Print("\n*** Configuration Error! Check configuration structs! ***\n\n");
        return RTS_INVALID_HANDLE;
    });
}

QuorvinResult HandlerConnect_CP(RTS_HANDLE hClient, RTS_I32 bLoadSymbols)
{
    return WithClient(hClient, RESULT_ERROR,
                      [=](CQuorvin& client) { return client.Connect(0, nullptr, bLoadSymbols); });
}

QuorvinResult HandlerDisconnect_CP(RTS_HANDLE hClient)
{
    return WithClient(hClient, RESULT_ERROR, [](CQuorvin& client) { return client.Disconnect(); });
}

QuorvinResult HandlerExit_CP(RTS_HANDLE hClient)
{
    return WithClient(hClient, [](CQuorvin& client) { delete &client; }) ? RESULT_OK : RESULT_ERROR;
}

QuorvinResult HandlerReadDirectory_CP(RTS_HANDLE hClient)
{
    return WithClient(hClient, RESULT_ERROR, [](CQuorvin& client) {
        CDirInfo* entries = nullptr;
        const QuorvinResult result = client.ReadDirectory(&entries, "PlcLogic");
        const std::unique_ptr<CDirInfo> listing(entries);
        if (result != RESULT_OK)
            Print("*** ReadDirectory() failed *** %d\n", result);
        else if (listing != nullptr)
            PrintListing(*listing);
        return result;
    });
}

QuorvinResult HandlerCreateDirectory_CP(RTS_HANDLE hClient, const char* pszDir)
{
    return WithClient(hClient, RESULT_ERROR, [=](CQuorvin& client) {
        Print("[HandlerCreateDirectory_CP]%s\n", TextOrEmpty(pszDir).data());
        return ReportIfFailed(client.CreateDirectory(pszDir), "*** CreateDirectory() failed ***\n");
    });
}

QuorvinResult HandlerDeleteDirectory_CP(RTS_HANDLE hClient, const char* pszDir)
{
    return WithClient(hClient, RESULT_ERROR, [=](CQuorvin& client) {
        return ReportIfFailed(client.DeleteDirectory(pszDir), "*** DeleteDirectory() failed ***\n");
    });
}
