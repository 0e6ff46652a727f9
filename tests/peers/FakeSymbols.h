// The symbols, types and variable lists of a fake PLC.
//
//     FakeSymbols symbols{plc, {{"App.Main.speed", plc::Int()}, {"App.Main.log", plc::ArrayOf(plc::Real(), {{1,
//     8}})}}}; symbols.Set<int16_t>("App.Main.speed", 1500);
#pragma once

#include <cstring>

#include "tests/peers/FakePlc.h"
#include "tests/peers/FakeProject.h"

namespace quorvin::test
{
struct FakeSymbolsOptions
{
    bool extensibleLists = true;

    /// The most children, members or defined variables in one reply.
    size_t pageSize = SIZE_MAX;

    /// The most bytes that it takes of a request's last value.
    size_t writeLimit = SIZE_MAX;
};

/// Any thread may call it. A restart ends the lists and keeps the values. Values are in the byte order of the host.
class FakeSymbols
{
public:
    static constexpr uint32_t kTimeStamp = 1700000000;

    /// The type interface of the first root; the others follow.
    static constexpr uint32_t kFirstInterface = 100;

    FakeSymbols(FakePlc& plc, const std::vector<plc::Variable>& variables, FakeSymbolsOptions options = {});

    /// Another project: it has a new id, all its values are zero, and the lists are gone.
    void Load(const std::vector<plc::Variable>& variables);
    void Configure(FakeSymbolsOptions options);

    /// Elements and members can be named too. A name that is not there throws.
    plc::Bytes GetBytes(const std::string& name) const;

    /// Zeros follow a value that is too short.
    void SetBytes(const std::string& name, const plc::Bytes& value);

    template <typename T>
    T Get(const std::string& name) const
    {
        T value{};
        const plc::Bytes bytes = GetBytes(name);
        std::memcpy(&value, bytes.data(), std::min(sizeof(T), bytes.size()));
        return value;
    }

    template <typename T>
    void Set(const std::string& name, T value)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        SetBytes(name, {bytes, bytes + sizeof(T)});
    }

    size_t ListCount() const;

private:
    struct Entry
    {
        uint32_t handle;
        std::span<uint8_t> value;
        plc::Bytes lastRead;
        bool reported = false; ///< the client has all of lastRead
    };

    struct List
    {
        uint32_t flags = 0;
        std::vector<Entry> entries;
    };

    static constexpr uint16_t kNoSuchObject = 0x10;

    using Request = plc::Request;
    using Reply = plc::Reply;

    static plc::Bytes Signature(uint32_t typeInterface);
    plc::Project::Root& RootOf(uint32_t typeInterface) const;

    void TellConfiguration(const Request& request, Reply& reply);
    void Browse(const Request& request, Reply& reply);
    void DescribeType(const Request& request, Reply& reply);
    void TellAddress(const Request& request, Reply& reply);

    /// Null, with the result in the reply, for a list that is not there.
    List* FindList(const Request& request, Reply& reply);
    std::optional<plc::Project::Place> FindVariable(const plc::Tag& tag, uint32_t typeInterface) const;
    void DefineList(const Request& request, Reply& reply);
    uint16_t AddVariables(const Request& request, Reply& reply, List& list);
    void DeleteList(const Request& request, Reply& reply);
    void RemoveFromList(const Request& request, Reply& reply);
    void ReadList(const Request& request, Reply& reply);
    void WriteList(const Request& request, Reply& reply);
    void WriteByName(const Request& request, Reply& reply);

    FakePlc& m_plc;
    FakeSymbolsOptions m_options;
    std::unique_ptr<plc::Project> m_project;
    uint32_t m_projectId = 0x50000001;
    std::map<uint32_t, List> m_lists;
    uint32_t m_nextListId = 0x1100;
    uint32_t m_nextHandle = 0x220000;
};
} // namespace quorvin::test
