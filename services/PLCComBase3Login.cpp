// Identification, login and logout.
#include "Components/CmpSettings/CmpSettings.h"
#include "services/LoginPassword.h"
#include "services/PLCComBase3.h"
#include "services/WideText.h"
#include "support/Format.h"

using namespace quorvin::online;
using namespace device;

namespace
{

// Identification.
constexpr RTS_UI32 kTagTarget = 1;
constexpr RTS_UI32 kTagDeviceName = 2;
constexpr RTS_UI32 kTagVendorName = 3;
constexpr RTS_UI32 kTagNodeName = 4;

// Login.
constexpr RTS_UI32 kTagScramblingType = 0x22;
constexpr RTS_UI32 kTagChallenge = 0x23;
constexpr RTS_UI32 kTagCredentials = 0x81;
constexpr RTS_UI32 kTagUser = 0x10;
constexpr RTS_UI32 kTagPassword = 0x11;
constexpr RTS_UI32 kTagLoginAnswer = 0x82;
constexpr RTS_UI32 kTagLoginResult = 0x20;
constexpr RTS_UI32 kTagSessionId = 0x21;

constexpr RTS_UI16 kWrongPassword = 1;
constexpr RTS_UI16 kUnknownUser = 2;

// Logout.
constexpr RTS_UI32 kTagEndingSession = 1;
constexpr RTS_UI32 kTagLogoutResult = 0;

/// Serves for PLCs that check no password.
constexpr std::string_view kPlaceholderKey = "Quorvin has no login key set up.";
static_assert(kPlaceholderKey.size() == LoginKey().size());

/// A count of bytes, then characters that are little-endian on every PLC.
const RTS_WCHAR* ReadName(Tag& tag, std::u16string& name)
{
    ByteReader characters(tag.Bytes(tag.U32()));
    name.clear();
    while (!characters.AtEnd())
        name.push_back(characters.Remaining() >= sizeof(RTS_WCHAR) ? characters.U16() : characters.U8());
    return name.c_str();
}

std::string VersionText(RTS_UI32 version)
{
    return Format("%lu.%lu.%lu.%lu", version >> 24, version >> 16 & 0xFF, version >> 8 & 0xFF, version & 0xFF);
}

PlcComResult LoginExchangeFailed(CPLCComBase& device, PlcComResult result)
{
    TraceFailure(device, "CPLCComBase3: <-Login() failed, Result = %ld", result);
    return PLCCOM_FAILED;
}

/// False, with the reason in the log, when the password cannot be sent.
bool WriteCredentials(CPLCComBase& device, Request& request, std::string_view keyText, const std::string& user,
                      const std::string& password)
{
    const std::optional<LoginKey> key = ParseLoginKey(keyText);
    if (!key)
    {
        LogError(device,
                 "Quorvin Error: LoginKey in section CmpQuorvin must be 32 characters or 64 hexadecimal digits");
        return false;
    }

    const RTS_UI32 challenge = LoginChallenge();
    RTS_UI8 scrambled[kScrambledPasswordCapacity];
    RTS_UI32 size = sizeof scrambled;
    if (ScrambleLoginPassword(password.c_str(), kScramblingType, challenge, *key, scrambled, &size) != ERR_OK)
    {
        LogError(device, "Quorvin Error: The online password is too long");
        return false;
    }

    request.Number(kTagScramblingType, kScramblingType).Number(kTagChallenge, challenge);
    request.Begin(kTagCredentials).Text(kTagUser, user).Begin(kTagPassword).Bytes(AsBytes(scrambled, size)).End().End();
    return true;
}

struct LoginAnswer
{
    void Read(Tag& tag)
    {
        if (tag.Id() == kTagLoginResult)
            result = tag.U16();
        else if (tag.Id() == kTagSessionId)
            sessionId = tag.U32();
    }

    RTS_UI16 result = kWrongPassword;
    RTS_UI32 sessionId = 0;
};

void LogRefusal(CPLCComBase& device, RTS_UI16 result, const std::string& user, bool hasKey)
{
    if (result == kUnknownUser)
        device.Log(QUORVIN_LOG_ERROR, ERR_PARAMETER, "Quorvin Error: Invalid Online User=%s!", user.c_str());
    else if (result == kWrongPassword)
        LogError(device, "Quorvin Error: Invalid Online Password=%s!", "");
    if (!hasKey)
        LogError(device, "Quorvin Error: No LoginKey is configured in section CmpQuorvin; a PLC that checks passwords "
                         "needs it");
}

} // namespace

PlcComResult CPLCComBase3::Login()
{
    Trace(*this, "CPLCComBase3: ->Login()");
    FreeDeviceInfo();
    m_ulSessionId = 0;
    return NoThrow(PLCCOM_FAILED, [&] {
        if (const PlcComResult result = Identify(); result != PLCCOM_OK)
            return LoginExchangeFailed(*this, result);

        const DeviceInfoBlock& info = m_DeviceInfo;
        Log(QUORVIN_LOG_INFO, ERR_OK, "CPLCComBase3: Login() to %s, Device: %s", Narrowed(info.pwszNodeName).c_str(),
            Narrowed(info.TargetName).c_str());
        Trace(*this, "CPLCComBase3: Login() AddInfo: ID: 0x%X, Vendor: %s, Version: %s, Type: 0x%X", info.TargetId,
              Narrowed(info.VendorName).c_str(), m_deviceTexts.targetVersion.c_str(), info.TargetType);
        return Authenticate();
    });
}

PlcComResult CPLCComBase3::Identify()
{
    m_DeviceInfo.CommBufferSize = m_ulBufferSize;
    m_DeviceInfo.ByteOrder = static_cast<RTS_UI32>(m_bMotorola);
    m_deviceTexts.nodeAddress = NodeAddressText();
    m_DeviceInfo.NodeAddress = m_deviceTexts.nodeAddress.c_str();

    // A PLC that does not identify itself may still let us in.
    Request request = NewRequest(kIdentify);
    Reply reply = Exchange(request);
    std::ignore = reply.Walk([&](Tag& tag) {
        switch (tag.Id())
        {
        case kTagTarget:
            m_DeviceInfo.TargetType = tag.U32();
            m_DeviceInfo.TargetId = tag.U32();
            m_deviceTexts.targetVersion = VersionText(tag.U32());
            m_DeviceInfo.TargetVersion = m_deviceTexts.targetVersion.c_str();
            break;
        case kTagDeviceName:
            m_DeviceInfo.TargetName = ReadName(tag, m_deviceTexts.targetName);
            break;
        case kTagVendorName:
            m_DeviceInfo.VendorName = ReadName(tag, m_deviceTexts.vendorName);
            break;
        case kTagNodeName:
            m_DeviceInfo.pwszNodeName = ReadName(tag, m_deviceTexts.nodeName);
            break;
        default:
            break;
        }
    });
    return reply.Result();
}

PlcComResult CPLCComBase3::Authenticate()
{
    const std::string keyText = SettgFindString("CmpQuorvin", "LoginKey").value_or("");
    Request request = NewRequest(kLogin);
    if (!WriteCredentials(*this, request, keyText.empty() ? kPlaceholderKey : keyText, m_pszUser, m_pszPassword))
        return LoginExchangeFailed(*this, PLCCOM_FAILED);

    LoginAnswer answer;
    Reply reply = Exchange(request);
    const bool answered = reply.Walk([&](Tag& tag) {
        if (tag.Id() == kTagScramblingType || tag.Id() == kTagChallenge)
            tag.U32();
        else if (tag.Id() == kTagLoginAnswer)
            tag.Walk([&](Tag& field) { answer.Read(field); });
    });
    if (reply.Failed())
        return LoginExchangeFailed(*this, reply.Result());
    if (answer.result != kPlcOk)
    {
        if (answered)
            LogRefusal(*this, answer.result, m_pszUser, !keyText.empty());
        TraceFailure(*this, "CPLCComBase3: <-Login() failed, Result = %d", static_cast<RTS_I16>(answer.result));
        return PLCCOM_FAILED;
    }

    m_ulSessionId = answer.sessionId;
    m_DeviceInfo.DeviceSessionId = answer.sessionId;
    Trace(*this, "CPLCComBase3: <-Login() successfull, SessionId = %ld, Result = %d", m_ulSessionId, kPlcOk);
    return PLCCOM_OK;
}

PlcComResult CPLCComBase3::Logout()
{
    Trace(*this, "CPLCComBase3: ->Logout()");
    const PlcComResult result = m_ulSessionId != 0 ? EndSession() : PLCCOM_OK;
    m_ulSessionId = 0;
    FreeDeviceInfo();
    return TraceExit(*this, "CPLCComBase3: <-Logout() Result = %ld", result);
}

PlcComResult CPLCComBase3::EndSession()
{
    Request request = NewRequest(kLogout);
    request.Number(kTagEndingSession, m_ulSessionId);
    Reply reply = Exchange(request);
    const RTS_UI16 result = reply.FindResult(kTagLogoutResult).value_or(kPlcOk);
    if (reply.Failed())
        return reply.Result();

    if (result != kPlcOk)
        TraceFailure(*this, "CPLCComBase3: Logout() from Device failed, SessionId = %ld, Result = %d", m_ulSessionId,
                     result);
    else
        Trace(*this, "CPLCComBase3: Logout() from Device successfull, SessionId = %ld, Result = %d", m_ulSessionId,
              result);
    return PLCCOM_OK;
}

RTS_UI32 CPLCComBase3::GetSessionId()
{
    return m_ulSessionId;
}

PlcComResult CPLCComBase3::GetDeviceInfo(DeviceInfoBlock** ppDeviceInfo)
{
    SetOptional(ppDeviceInfo, &m_DeviceInfo);
    return PLCCOM_OK;
}

void CPLCComBase3::FreeDeviceInfo()
{
    m_DeviceInfo = {};
    m_deviceTexts = {};
}
