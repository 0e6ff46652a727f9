// What the application services share.
#pragma once

#include "services/Operation.h"
#include "services/PLCComBase3.h"

namespace quorvin::online
{

inline constexpr RTS_UI32 kTagApplication = 0x81;
inline constexpr RTS_UI32 kTagApplicationName = 0x10;
inline constexpr RTS_UI32 kTagAppSession = 0x11;
inline constexpr RTS_UI32 kTagAppResult = 1;

inline constexpr RTS_UI16 kPlcAccessDenied = 0x19;

/// Names the application that a request is about, unless the name is null.
inline void WriteApplicationName(Request& request, const char* name)
{
    if (name != nullptr)
        request.Begin(kTagApplication).Text(kTagApplicationName, name).End();
}

/// A login to one application, for a scope.
class AppSession
{
public:
    AppSession(CPLCComBase3& plc, const char* name) : m_plc(plc), m_result(plc.AppLogin(name, &m_id)) {}
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;
    ~AppSession()
    {
        if (m_result == PLCCOM_OK)
            m_plc.AppLogout(m_id);
    }

    /// Of the login.
    PlcComResult Result() const { return m_result; }
    RTS_UI32 Id() const { return m_id; }

    /// Says that a request is about this application.
    void WriteTo(Request& request) const { request.Begin(kTagApplication).Number(kTagAppSession, m_id).End(); }

private:
    CPLCComBase3& m_plc;
    RTS_UI32 m_id = 0;
    PlcComResult m_result;
};

/// Asks the PLC for its applications. Those without a name are left out, for an empty name stands for all of them.
PlcComResult ListApplications(CPLCComBase3& plc, std::vector<std::string>& names);

} // namespace quorvin::online
