// Logging in, the project, the status and raw services.
#include "arti/gateway/PLCComGateway.h"
#include "support/Device.h"
#include "support/HostMemory.h"

using namespace quorvin::arti;
using device::Trace;

PlcComResult CPLCComGateway::Login()
{
    if (!m_library.PelmSymLoginResultEx && !m_library.PelmSymLoginResult)
        return PLCCOM_FAILED;

    RTS_UI32 size = 0;
    bool sized = false;
    bool plain = false;
    const auto fetch = [&] {
        sized = m_library.PelmSymLoginResultEx(m_ulChannel, &size) > 0;
        plain = !sized && m_library.PelmSymLoginResult(m_ulChannel) > 0;
        return sized || plain;
    };
    const PlcComResult result = Transact([&] { return m_library.PelmSymLogin(m_ulChannel) > 0; }, fetch);
    if (sized && size != 0 && (m_ulBufferSize == 0 || m_ulBufferSize > size))
    {
        m_ulBufferSize = size;
        m_library.PelmSymSetTargetBufferSize(m_ulChannel, size);
        Trace(*this, "CPLCComGateway: Target buffer size adapted to plc = %ld", size);
    }
    return plain ? PLCCOM_OK : result;
}

PlcComResult CPLCComGateway::Logout()
{
    bool loggedOut = false;
    const PlcComResult result = Transact([&] { return m_library.PelmSymLogout(m_ulChannel) > 0; },
                                         [&] { return loggedOut = m_library.PelmSymLogoutResult(m_ulChannel) > 0; });
    return loggedOut ? PLCCOM_OK : result;
}

bool CPLCComGateway::LinkToProject(const char* name) const
{
    const auto& link =
        m_library.PelmClientLinkToProjectEx ? m_library.PelmClientLinkToProjectEx : m_library.PelmClientLinkToProject;
    link(m_ulChannel, name);
    return static_cast<bool>(link);
}

PlcComResult CPLCComGateway::SetProjectName(const char* pszProjectName)
{
    m_library.PelmSymSetSDBName(m_ulChannel, pszProjectName);
    return m_library.PelmSymSetSDBName || LinkToProject(pszProjectName) ? PLCCOM_OK : PLCCOM_FAILED;
}

PlcComResult CPLCComGateway::GetProjectName(char* pszBuffer, RTS_UI32 ulBufferLen)
{
    if (pszBuffer == nullptr || ulBufferLen == 0)
        return PLCCOM_INVALID_PARAMETER;
    PlcProjectInfo* info = nullptr;
    if (m_library.PelmClientGetProjectName(m_ulChannel, pszBuffer, ulBufferLen) == 0 ||
        GetProjectInfo(&info) != PLCCOM_OK)
        return PLCCOM_FAILED;
    pszBuffer[ulBufferLen - 1] = '\0';

    // The gateway may still be linked to an earlier project than the one that runs.
    const char* running = info != nullptr ? info->pszTexts[0] : nullptr;
    if (running == nullptr || Contains(pszBuffer, running))
        return PLCCOM_OK;
    if (!LinkToProject(running))
        return PLCCOM_FAILED;
    CopyText({pszBuffer, ulBufferLen}, running);
    return PLCCOM_OK;
}

PlcComResult CPLCComGateway::CheckProjectIds()
{
    if (!HasChannel())
        return COMM_FATAL;
    if (!m_library.PelmSymGetProjectId)
        return PLCCOM_FAILED;

    m_ulProjectId = m_library.PelmSymGetProjectId(m_ulChannel);
    RTS_UI32 running = 0;
    bool known = false;
    const PlcComResult result =
        Transact([&] { return m_library.PelmSymPLCProjectId(m_ulChannel) > 0; },
                 [&] { return known = m_library.PelmSymPLCProjectIdResult(m_ulChannel, &running) != 0; });
    return known && running != m_ulProjectId ? PLCCOM_PROJECT_CHANGED : result;
}

PlcComResult CPLCComGateway::CheckConnection()
{
    RTS_UI32 status = 0;
    return GetPlcStatus(&status);
}

PlcComResult CPLCComGateway::GetPlcStatus(RTS_UI32* pulPlcStatus)
{
    if (!HasChannel() || !m_library.PelmSymPLCState || !m_library.PelmSymPLCStateResult)
        return CPLCComBase::GetPlcStatus(pulPlcStatus);

    const auto fetch = [&] {
        RTS_UI8 state = 0;
        if (m_library.PelmSymPLCStateResult(m_ulChannel, &state) <= 0)
            return false;
        SetOptional(pulPlcStatus, state);
        return true;
    };
    return Transact([&] { return m_library.PelmSymPLCState(m_ulChannel) > 0; }, fetch);
}

PlcComResult CPLCComGateway::GetLastError()
{
    return m_library.PelmClientGetLastError() == kPelmWriteRefused ? PLCCOM_GATEWAY_ERROR : PLCCOM_FAILED;
}

PlcComResult CPLCComGateway::SendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                                         RTS_UI32* pulRecvSize)
{
    const ReplyOutput output(ppbyRecv, pulRecvSize);
    if (!output.IsValid())
        return PLCCOM_INVALID_PARAMETER;
    if (!m_library.PelmClientRead)
        return PLCCOM_FAILED;

    return NoThrow(PLCCOM_NO_MEMORY, [&] {
        RTS_UI32 size = 0;
        std::vector<std::byte> reply;
        const auto send = [&] { return m_library.PelmClientWrite(m_ulChannel, pbySend, ulSendSize) != 0; };
        const auto fetch = [&] {
            reply.resize(size);
            return size == 0 || m_library.PelmClientRead(m_ulChannel, reply.data(), size) == size;
        };

        // Callers free a reply only when the exchange has succeeded.
        const PlcComResult result = Transact(send, fetch, &size);
        return result == PLCCOM_OK ? output.Deliver(reply) : result;
    });
}
