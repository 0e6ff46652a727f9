#include "tests/peers/FakeApplications.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvin::test
{
using plc::Reply;
using plc::Request;
using plc::Service;

namespace
{
constexpr uint16_t kNoSuchFile = 0x32;
constexpr uint16_t kNoSuchApplication = 0x500;
constexpr uint16_t kOtherRetains = 0x50A;

std::string NameIn(const Request& request)
{
    return request.children.empty() ? "" : request.At(0x81).At(0x10).Text();
}

/// Each text tells its tag: "<subject> 7".
void AddTexts(Reply& reply, const std::string& subject, std::initializer_list<uint32_t> tags)
{
    for (const uint32_t tag : tags)
        reply.Add(tag, 2).Text(subject + " " + std::to_string(tag));
}
} // namespace

FakeApplications::FakeApplications(FakePlc& plc, const std::vector<std::string>& names) : m_plc(plc)
{
    for (const std::string& name : names)
        m_applications.push_back({name});

    plc.Handle(Service::AppList, [this](const Request& request, Reply& reply) {
        EXPECT_EQ(request.At(1).U32(4), 25U);
        reply.Open(0x81).Add(1).U16(0);
        for (const Application& application : m_applications)
            reply.Add(3, 2).Text(application.name);
    });
    plc.Handle(Service::AppLogin, std::bind_front(&FakeApplications::Login, this));
    plc.Handle(Service::AppLogout, [this](const Request& request, Reply& reply) {
        reply.Add(1).U16(m_sessions.erase(request.At(0).U32()) == 1 ? 0 : 1);
    });
    for (const Service service : {Service::Start, Service::Stop})
        plc.Handle(service, [this](const Request& request, Reply& reply) {
            Addressed(request).running = request.service == Service::Start;
            reply.Add(0x75).U16(0);
        });
    plc.Handle(Service::AppState, [this](const Request& request, Reply& reply) {
        reply.Open(0x82).Add(0x13, 2).U16(0).U32(Addressed(request).running ? 1 : 2);
    });
    plc.Handle(Service::Reset, std::bind_front(&FakeApplications::Reset, this));
    for (const Service service : {Service::RegisterBootApp, Service::ReloadBootApp})
        plc.Handle(service, std::bind_front(&FakeApplications::Boot, this));
    for (const Service service : {Service::SaveRetains, Service::RestoreRetains})
        plc.Handle(service, std::bind_front(&FakeApplications::Retains, this));
    plc.Handle(Service::ProjectInfo, [](const Request& request, Reply& reply) {
        AddTexts(reply.Open(0x88), NameIn(request) + "Project", {1, 2, 3, 4, 5, 7});
    });
    plc.Handle(Service::AppInfo, [](const Request& request, Reply& reply) {
        AddTexts(reply.Open(0x87).Add(3).U32(0x01020304), NameIn(request), {1, 2, 4, 5, 6});
    });
    plc.OnRestart([this] { m_sessions.clear(); });
}

FakeApplications::Application* FakeApplications::Find(const std::string& name)
{
    const auto found = std::ranges::find(m_applications, name, &Application::name);
    return found != m_applications.end() ? &*found : nullptr;
}

FakeApplications::Application FakeApplications::Get(const std::string& name)
{
    const auto lock = m_plc.Lock();
    if (Find(name) == nullptr)
        throw std::out_of_range("no application " + name);
    return *Find(name);
}

void FakeApplications::Set(const Application& application)
{
    const auto lock = m_plc.Lock();
    if (Application* existing = Find(application.name))
        *existing = application;
    else
        m_applications.push_back(application);
}

size_t FakeApplications::OpenSessions() const
{
    const auto lock = m_plc.Lock();
    return m_sessions.size();
}

FakeApplications::Application& FakeApplications::Addressed(const Request& request)
{
    return *Find(Get(m_sessions.at(request.At(0x81).At(0x11).U32())).name);
}

void FakeApplications::Login(const Request& request, Reply& reply)
{
    const std::string name = request.At(1).Text();
    reply.Open(0x81).Add(0x10, 2);
    if (Find(name) == nullptr)
    {
        reply.U16(kNoSuchApplication);
        return;
    }
    m_sessions[++m_lastSession] = name;
    reply.U16(0).U32(m_lastSession).Close().Open(0x82).Add(0x20).U16(0);
}

void FakeApplications::Reset(const Request& request, Reply& reply)
{
    const plc::Tag& command = request.At(0x81).At(0x10);
    EXPECT_EQ(command.offset % 4, 2U);
    Application& application = Addressed(request);
    application.running = false;
    ++application.resets;
    if (command.U16() == 1)
        application.retained = 0;
    else if (command.U16() == 2)
        m_applications.erase(m_applications.begin() + (&application - m_applications.data()));
    reply.Add(1).U16(0);
}

void FakeApplications::Boot(const Request& request, Reply& reply)
{
    const std::string name = NameIn(request);
    bool done = false;
    for (Application& application : m_applications)
    {
        if (!name.empty() && name != application.name)
            continue;
        if (request.service == Service::RegisterBootApp)
            application.bootable = true;
        else if (application.bootable)
            ++application.reloads;
        done = done || application.bootable;
    }
    reply.Add(1).U16(done ? 0 : kNoSuchApplication);
}

void FakeApplications::Retains(const Request& request, Reply& reply)
{
    Application& application = Addressed(request);
    const std::string file = request.Find(0x13) != nullptr ? request.At(0x13).Text() : application.name + ".ret";
    uint16_t result = 0;
    if (request.service == Service::SaveRetains)
        m_retainFiles[file] = application;
    else if (!m_retainFiles.contains(file))
        result = kNoSuchFile;
    else if (m_retainFiles[file].name != application.name)
        result = kOtherRetains;
    else
        application.retained = m_retainFiles[file].retained;
    reply.Add(1).U16(result).Add(0x13, 2).Text(file);
}
} // namespace quorvin::test
