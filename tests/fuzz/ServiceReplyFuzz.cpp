// Input: a byte that chooses the login, a listing or another service, then the PLC's replies. See ScriptedReplies.
#include <cstdlib>

#include "tests/fuzz/ScriptedReplies.h"

namespace
{

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void Login(CPLCComBase& plc)
{
    // A failed login must leave no session id behind. The two calls after it run either way, so
    // they also meet a client without a session.
    Require(plc.Login() == PLCCOM_OK || plc.GetSessionId() == 0);
    plc.CheckProjectIds();
    plc.Logout();
}

void List(CPLCComBase& plc)
{
    CDirInfo* listing = nullptr;
    PlcComResult outcome = PLCCOM_OK;
    const PlcComResult result = plc.ReadDirectory(&listing, "logs", &outcome);
    // The call has a result and a separate outcome, and there must be a listing exactly when both
    // are good. Otherwise the pointer is null, which delete accepts.
    Require((listing != nullptr) == (result == PLCCOM_OK && outcome == PLCCOM_OK));
    delete listing;
}

void Echo(CPLCComBase& plc)
{
    RTS_UI32 send = 8;
    RTS_UI32 receive = 8;
    plc.SendPlcEcho(&send, &receive, nullptr);
}

void Status(CPLCComBase& plc)
{
    RTS_UI32 status = 0;
    Require(plc.GetPlcStatus(&status) == PLCCOM_OK || status == PLC_STATUS_UNKNOWN);
    plc.ResetPlc(2);
}

void Retains(CPLCComBase& plc)
{
    char file[8] = "";
    plc.RetainRestore(file, sizeof file, "App", nullptr);
}

void Information(CPLCComBase& plc)
{
    PlcProjectInfo* project = nullptr;
    PlcAppInfo* application = nullptr;
    Require(plc.GetAppInfo("App", &project, &application) == PLCCOM_OK || application == nullptr);
}

constexpr void (*kOperations[])(CPLCComBase&) = {Login, List, Echo, Status, Retains, Information};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader input(AsBytes(data, size));
    // This byte must be taken before plc is built, since its constructor reads the next one for
    // the byte order. A byte of 8 gives 8 % 6 = 2, which is Echo.
    const auto operation = kOperations[input.U8() % std::size(kOperations)];
    ScriptedReplies plc(input);
    operation(plc);
    return 0;
}
