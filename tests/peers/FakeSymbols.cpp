#include "tests/peers/FakeSymbols.h"

#include <gtest/gtest.h>

namespace quorvin::test
{
using plc::Bytes;
using plc::Project;
using plc::Service;
using plc::Type;

namespace
{
/// More than a child or a member takes beside its name, and the tags that end a page.
constexpr size_t kItemRoom = 100;

bool HasRoomFor(const plc::Reply& reply, const std::string& name)
{
    return reply.Room() >= static_cast<ptrdiff_t>(name.size() + kItemRoom);
}

plc::Reply& AddName(plc::Reply& reply, uint32_t tag, const std::string& name)
{
    return reply.Add(tag, 2).U16(static_cast<uint16_t>(name.size() + 1)).Text(name);
}

void AddSymbol(plc::Reply& reply, const std::string& name, const Type& type, uint32_t access, uint32_t typeInterface,
               const Project::Root& root)
{
    reply.Add(0x31, 2).U16(static_cast<uint16_t>(name.size() + 1)).U32(type.typeClass).U32(access).U32(type.size);
    reply.Text(name).Fill().U32(typeInterface).U32(root.typeNodes.at(&type));
}

void AddBody(plc::Reply& reply, const Type& type, const Project::Root& root)
{
    reply.Add(0x35).U32(type.typeClass).Add(0x36).U32(type.size).U32(type.Stride());
    if (type.typeClass == Type::kStructure)
        reply.U32(static_cast<uint32_t>(type.members.size()));
    if (type.typeClass != Type::kArray)
        return;

    reply.U32(root.typeNodes.at(type.element.get())).U16(static_cast<uint16_t>(type.bounds.size()));
    auto bounds = type.bounds;
    bounds.resize(3);
    for (const auto& [lower, upper] : bounds)
        reply.U32(static_cast<uint32_t>(lower)).U32(static_cast<uint32_t>(upper));
}
} // namespace

FakeSymbols::FakeSymbols(FakePlc& plc, const std::vector<plc::Variable>& variables, FakeSymbolsOptions options)
    : m_plc(plc), m_options(options), m_project(std::make_unique<Project>(variables))
{
    plc.Handle(Service::SymbolConfiguration, std::bind_front(&FakeSymbols::TellConfiguration, this));
    plc.Handle(Service::Browse, std::bind_front(&FakeSymbols::Browse, this));
    plc.Handle(Service::TypeDescription, std::bind_front(&FakeSymbols::DescribeType, this));
    plc.Handle(Service::SymbolAddress, std::bind_front(&FakeSymbols::TellAddress, this));
    plc.Handle(Service::DefineList, std::bind_front(&FakeSymbols::DefineList, this));
    plc.Handle(Service::DeleteList, std::bind_front(&FakeSymbols::DeleteList, this));
    plc.Handle(Service::RemoveFromList, std::bind_front(&FakeSymbols::RemoveFromList, this));
    plc.Handle(Service::ReadList, std::bind_front(&FakeSymbols::ReadList, this));
    plc.Handle(Service::Write, [this](const Request& request, Reply& reply) {
        EXPECT_EQ(request.At(0x13).U32(), 0U) << "the host is little-endian";
        if (request.Find(0x10) != nullptr)
            WriteList(request, reply);
        else
            WriteByName(request, reply);
    });
    plc.OnRestart([this] { m_lists.clear(); });
}

void FakeSymbols::Load(const std::vector<plc::Variable>& variables)
{
    const auto lock = m_plc.Lock();
    m_lists.clear();
    m_project = std::make_unique<Project>(variables);
    ++m_projectId;
}

void FakeSymbols::Configure(FakeSymbolsOptions options)
{
    const auto lock = m_plc.Lock();
    m_options = options;
}

Bytes FakeSymbols::GetBytes(const std::string& name) const
{
    const auto lock = m_plc.Lock();
    const std::span<uint8_t> value = m_project->Find(name).value().value;
    return {value.begin(), value.end()};
}

void FakeSymbols::SetBytes(const std::string& name, const Bytes& value)
{
    const auto lock = m_plc.Lock();
    const std::span<uint8_t> memory = m_project->Find(name).value().value;
    ASSERT_LE(value.size(), memory.size()) << name;
    std::fill(std::ranges::copy(value, memory.begin()).out, memory.end(), 0);
}

size_t FakeSymbols::ListCount() const
{
    const auto lock = m_plc.Lock();
    return m_lists.size();
}

Bytes FakeSymbols::Signature(uint32_t typeInterface)
{
    Bytes signature(16);
    for (uint8_t& byte : signature)
        byte = static_cast<uint8_t>(typeInterface++);
    return signature;
}

Project::Root& FakeSymbols::RootOf(uint32_t typeInterface) const
{
    return m_project->Roots().at(typeInterface - kFirstInterface);
}

void FakeSymbols::TellConfiguration(const Request&, Reply& reply)
{
    reply.Add(0x14).U16(0).Add(0x3A).U32(m_projectId);
    uint32_t typeInterface = kFirstInterface;
    for (const Project::Root& root : m_project->Roots())
    {
        AddName(reply, 0x30, root.name).Add(0x38).U32(typeInterface).Raw(Signature(typeInterface));
        ++typeInterface;
    }
}

// A client that is still browsing an earlier project gets an empty answer.
void FakeSymbols::Browse(const Request& request, Reply& reply)
{
    const std::string name = request.At(0x30).Text(2);
    EXPECT_EQ(request.At(0x30).U16(), name.size() + 1);
    const Project::Branch* branch = m_project->FindBranch(name);
    const uint32_t typeInterface = request.At(0x39).U32();
    if (branch == nullptr)
        return;

    const size_t start = request.At(0x32).U32();
    const size_t count = branch->branches.size() + branch->leaves.size();
    size_t index = start;
    for (; index < count && index - start < m_options.pageSize; ++index)
    {
        if (index < branch->branches.size())
        {
            if (!HasRoomFor(reply, branch->branches[index]))
                break;
            AddName(reply, 0x30, branch->branches[index]);
            continue;
        }
        const auto& [variable, area, memory] = *branch->leaves[index - branch->branches.size()];
        const std::string leafName = variable.name.substr(name.size() + 1);
        if (!HasRoomFor(reply, leafName))
            break;
        AddSymbol(reply, leafName, *variable.type, variable.access, typeInterface, RootOf(typeInterface));
        if (request.At(0x40).U32() == 3)
            reply.Add(0x1F).U32(area);
        if (!variable.address.empty())
            reply.Add(0x44).U32(1);
    }
    reply.Add(0x14).U16(index < count ? plc::kMoreToCome : 0);
}

void FakeSymbols::DescribeType(const Request& request, Reply& reply)
{
    const uint32_t typeInterface = request.At(0x33).U32();
    const uint32_t typeNode = request.At(0x33).U32(4);
    if (typeInterface - kFirstInterface >= m_project->Roots().size() || typeNode >= RootOf(typeInterface).types.size())
    {
        reply.Add(0x37).U16(kNoSuchObject);
        return;
    }

    const Project::Root& root = RootOf(typeInterface);
    const Type& type = *root.types[typeNode];
    AddBody(reply.Add(0x37).U16(0).Open(0xB4), type, root);
    const size_t start = request.At(0x32).U32();
    size_t index = start;
    for (; index < type.members.size() && index - start < m_options.pageSize; ++index)
    {
        const Type::Member& member = type.members[index];
        if (!HasRoomFor(reply, member.name))
            break;
        AddSymbol(reply, member.name, *member.type, 3, typeInterface, root);
        if (request.Find(0x40) != nullptr)
            reply.Add(0x1F).U32(0).Add(0x42).U32(member.offset);
    }
    if (index < type.members.size())
        reply.Add(0x3D).U32(static_cast<uint32_t>(index));
    reply.Close();
}

void FakeSymbols::TellAddress(const Request& request, Reply& reply)
{
    if (const auto place = m_project->Find(request.At(0x21).Text()))
    {
        const std::string& address = place->leaf->variable.address;
        reply.Add(0x3B, 2).U16(static_cast<uint16_t>(address.size())).Raw(Bytes(address.begin(), address.end()));
    }
}
} // namespace quorvin::test
