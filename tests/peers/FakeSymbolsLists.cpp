// The fake PLC's variable lists, reads and writes.
#include "tests/peers/FakeSymbols.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvin::test
{
using plc::Bytes;
using plc::Project;
using plc::Tag;

namespace
{
constexpr uint16_t kWrongSize = 0x0F;
constexpr uint16_t kOtherProject = 0x14;
constexpr uint16_t kNoAccess = 0x19;

constexpr uint32_t kChangesOnly = 0x4;
constexpr uint32_t kExtensible = 0x10;
constexpr uint32_t kSelected = 0x20;
constexpr uint32_t kWithTime = 0x10000;

/// More than a variable takes in a reply beside its value, and the result behind it.
constexpr ptrdiff_t kVariableRoom = 40;

std::vector<const Tag*> All(const Tag& request, uint32_t id)
{
    std::vector<const Tag*> tags;
    for (const Tag& tag : request.children)
    {
        if (tag.id == id)
            tags.push_back(&tag);
    }
    return tags;
}

/// Sends the value from `offset` on. False when it has not all fitted; only a value that goes first is split.
bool AddValue(plc::Reply& reply, std::optional<uint32_t> handle, std::span<const uint8_t> value, size_t offset,
              bool goesFirst)
{
    const auto room = static_cast<size_t>(std::max<ptrdiff_t>(reply.Room() - kVariableRoom, 0));
    const std::span<const uint8_t> piece = value.subspan(offset, std::min(value.size() - offset, room));
    const bool complete = room != 0 && offset + piece.size() == value.size();
    if (!complete && !goesFirst)
        return false;

    if (handle)
        reply.Add(0x1F).U32(*handle);
    if (piece.size() != value.size())
        reply.Add(0x46).U32(static_cast<uint32_t>(piece.size()));
    reply.Add(0x1D).U32(0).Raw(piece);
    return complete;
}
} // namespace

FakeSymbols::List* FakeSymbols::FindList(const Request& request, Reply& reply)
{
    const auto list = m_lists.find(request.At(0x10).U32());
    if (list != m_lists.end())
        return &list->second;
    reply.Add(0x14).U16(kNoSuchObject);
    return nullptr;
}

// An area is a whole variable, and offsets count within it.
std::optional<Project::Place> FakeSymbols::FindVariable(const Tag& tag, uint32_t typeInterface) const
{
    if (tag.id == 0x19)
    {
        const std::string name = tag.Text(2);
        EXPECT_EQ(tag.U16(), name.size() + 1);
        return m_project->Find(name);
    }
    Project::Leaf& leaf = m_project->LeafAt(tag.U32());
    EXPECT_TRUE(leaf.variable.name.starts_with(RootOf(typeInterface).name + "."));
    if (uint64_t{tag.U32(4)} + tag.U32(8) > leaf.memory.size())
        return std::nullopt;
    return Project::Place{&leaf, 2, std::span(leaf.memory).subspan(tag.U32(4), tag.U32(8))};
}

void FakeSymbols::DefineList(const Request& request, Reply& reply)
{
    const bool extends = request.Find(0x10) != nullptr;
    if (!extends && request.At(0x3A).U32() != m_projectId && request.At(0x3A).U32() != UINT32_MAX)
    {
        reply.Add(0x14).U16(kOtherProject);
        return;
    }
    const uint32_t id = extends ? request.At(0x10).U32() : m_nextListId++;
    if (!extends)
        m_lists[id].flags = request.At(0x13).U32() | (m_options.extensibleLists ? kExtensible : 0);
    else if (FindList(request, reply) == nullptr)
        return;

    List& list = m_lists[id];
    EXPECT_TRUE(!extends || (list.flags & kExtensible) != 0);
    reply.Add(0x10).U32(id).Add(0x13).U32(list.flags);
    const size_t countBefore = list.entries.size();
    const uint16_t result = AddVariables(request, reply, list);
    if (result == kNoSuchObject)
        list.entries.resize(countBefore);
    reply.Add(0x14).U16(result);
}

uint16_t FakeSymbols::AddVariables(const Request& request, Reply& reply, List& list)
{
    uint32_t typeInterface = 0;
    size_t answered = 0;
    for (const Tag& tag : request.children)
    {
        if (tag.id == 0x38)
        {
            typeInterface = tag.U32();
            EXPECT_EQ(tag.Slice(4, 16), Signature(typeInterface));
        }
        if (tag.id != 0x19 && tag.id != 0x41)
            continue;
        if (answered++ == m_options.pageSize || reply.Room() < kVariableRoom)
            return plc::kMoreToCome;

        const std::optional<Project::Place> place = FindVariable(tag, typeInterface);
        if (!place)
        {
            reply.Add(0x1C).U16(kNoSuchObject);
            return kNoSuchObject;
        }
        if (place->leaf->variable.tooLarge)
        {
            reply.Add(0x1C).U16(kWrongSize);
            continue;
        }
        reply.Add(0x1B).U32(place->typeClass).U32(static_cast<uint32_t>(place->value.size())).U32(m_nextHandle);
        list.entries.push_back({m_nextHandle++, place->value});
    }
    return 0;
}

void FakeSymbols::DeleteList(const Request& request, Reply& reply)
{
    reply.Add(0x14).U16(m_lists.erase(request.At(0x10).U32()) == 1 ? 0 : kNoSuchObject);
}

void FakeSymbols::RemoveFromList(const Request& request, Reply& reply)
{
    List* list = FindList(request, reply);
    if (list == nullptr)
        return;
    for (const Tag* handle : All(request, 0x1F))
        std::erase_if(list->entries, [&](const Entry& entry) { return entry.handle == handle->U32(); });
    reply.Add(0x14).U16(0);
}

void FakeSymbols::ReadList(const Request& request, Reply& reply)
{
    List* list = FindList(request, reply);
    if (list == nullptr)
        return;
    const uint32_t flags = request.Find(0x13) != nullptr ? request.At(0x13).U32() : list->flags;
    const std::vector<const Tag*> selected = All(request, 0x1F);
    size_t offset = request.Find(0x45) != nullptr ? request.At(0x45).U32() : 0;
    auto entry = list->entries.begin();
    if (const Tag* start = request.Find(0x25))
    {
        entry = std::ranges::find(list->entries, start->U32(), &Entry::handle);
        EXPECT_NE(entry, list->entries.end()) << "a start handle of another list";
    }

    const auto isWanted = [&] {
        if ((flags & kSelected) != 0)
            return std::ranges::any_of(selected, [&](const Tag* tag) { return tag->U32() == entry->handle; });
        return (flags & kChangesOnly) == 0 || offset != 0 || !entry->reported ||
               !std::ranges::equal(entry->lastRead, entry->value);
    };
    reply.Add(0x22).U32(kWithTime).U32(kTimeStamp);
    for (bool goesFirst = true; entry != list->entries.end(); ++entry)
    {
        if (!isWanted())
            continue;
        if (offset == 0)
            entry->lastRead.assign(entry->value.begin(), entry->value.end());
        const auto handle = (flags & kChangesOnly) != 0 ? std::optional(entry->handle) : std::nullopt;
        entry->reported = AddValue(reply, handle, entry->lastRead, std::exchange(offset, 0), goesFirst);
        if (!entry->reported)
            break;
        goesFirst = false;
    }
    reply.Add(0x14).U16(entry != list->entries.end() ? plc::kMoreToCome : 0);
}

void FakeSymbols::WriteList(const Request& request, Reply& reply)
{
    const List* list = FindList(request, reply);
    if (list == nullptr)
        return;
    const std::vector<const Tag*> values = All(request, 0x1E);
    ASSERT_EQ(values.size(), list->entries.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        ASSERT_EQ(values[i]->U32(), list->entries[i].value.size());
        std::ranges::copy(values[i]->Slice(4, values[i]->U32()), list->entries[i].value.begin());
    }
    reply.Add(0x14).U16(0);
}

void FakeSymbols::WriteByName(const Request& request, Reply& reply)
{
    std::optional<Project::Place> place;
    const Tag* offsetTag = nullptr;
    uint16_t result = 0;
    for (const Tag& tag : request.children)
    {
        if (tag.id == 0x21)
        {
            place = m_project->Find(tag.Text());
            offsetTag = nullptr;
        }
        if (tag.id == 0x45)
            offsetTag = &tag;
        if (tag.id != 0x1E)
            continue;

        const size_t offset = offsetTag != nullptr ? offsetTag->U32() : 0;
        const size_t length = tag.U32();
        if (!place || (place->leaf->variable.access & 2) == 0)
            result = place ? kNoAccess : kNoSuchObject;
        else if (offsetTag != nullptr ? offset + length > place->value.size() : length != place->value.size())
            result = kWrongSize;
        if (result != 0)
        {
            reply.Add(0x20).U16(result);
            return;
        }

        const size_t taken = &tag == &request.children.back() ? std::min(length, m_options.writeLimit) : length;
        std::ranges::copy(tag.Slice(4, taken), place->value.subspan(offset).begin());
        if (offset + taken < place->value.size())
        {
            reply.Add(0x46).U32(static_cast<uint32_t>(taken));
            result = plc::kMoreToCome;
        }
    }
    reply.Add(0x14).U16(result);
}
} // namespace quorvin::test
