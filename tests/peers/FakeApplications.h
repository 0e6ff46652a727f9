#pragma once

#include "tests/peers/FakePlc.h"

namespace quorvin::test
{
/// The applications of a fake PLC, with their boot applications and retains.
class FakeApplications
{
public:
    struct Application
    {
        std::string name;
        bool running = true;
        int resets = 0;
        bool bootable = false;
        int reloads = 0;
        uint32_t retained = 0; ///< all its retain data
    };

    FakeApplications(FakePlc& plc, const std::vector<std::string>& names);

    /// A copy; throws when there is no such application.
    Application Get(const std::string& name);
    void Set(const Application& application);

    size_t OpenSessions() const;

private:
    Application* Find(const std::string& name);

    /// The one whose session the request brings.
    Application& Addressed(const plc::Request& request);

    void Login(const plc::Request& request, plc::Reply& reply);
    void Reset(const plc::Request& request, plc::Reply& reply);
    void Boot(const plc::Request& request, plc::Reply& reply);
    void Retains(const plc::Request& request, plc::Reply& reply);

    FakePlc& m_plc;
    std::vector<Application> m_applications;
    std::map<uint32_t, std::string> m_sessions;
    uint32_t m_lastSession = 0x0A0B0C00;
    std::map<std::string, Application> m_retainFiles;
};
} // namespace quorvin::test
