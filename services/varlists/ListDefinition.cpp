#include "services/varlists/ListDefinition.h"

#include "services/PLCComBase3.h"
#include "services/VariableTags.h"
#include "support/Text.h"

namespace quorvin::online
{
namespace
{

/// The room that a name needs beside its characters and their terminator.
constexpr size_t kNameOverhead = 11;

} // namespace

ListDefinition::ListDefinition(CPLCComBase3& device, IecVarList& list, RTS_UI32 projectId,
                               std::span<const char* const> names, std::span<const VariableAddress> addresses)
    : m_device(device), m_list(list), m_projectId(projectId), m_names(names), m_addresses(addresses),
      m_countBefore(list.Count()), m_extending(list.IsExtensible())
{
}

DefinitionResult ListDefinition::Run()
{
    const RTS_UI32 idBefore = m_list.chain.back().id;
    m_list.Reserve(m_countBefore + m_names.size());
    m_list.fresh = true;

    DefineNext();
    while (m_result == ERR_OK && Answered() < m_names.size())
    {
        if (!m_list.IsExtensible())
            m_list.chain.push_back({.first = m_list.Count(), .end = m_list.Count()});
        DefineNext();
    }

    // A PLC that cannot extend may have made a list of its own for these names; it does not hold the earlier ones.
    if (m_extensionRefused)
        m_list.chain.back().id = idBefore;
    return {m_result, m_extensionRefused};
}

void ListDefinition::DefineNext()
{
    Request request = m_device.NewRequest(kDefineList);
    if (m_list.IsExtensible())
        request.Number(kTagListId, m_list.chain.back().id);
    else
        request.Number(TAG_IECVARACC_FLAGS, m_list.flags).Number(kTagProjectId, m_projectId);

    const size_t answeredBefore = Answered();
    AddVariables(request);
    m_moreToCome = false;
    const bool answered = m_sent > answeredBefore && m_device.Exchange(request).Walk([&](Tag& tag) { Take(tag); });
    const bool inStep = m_moreToCome ? Answered() > answeredBefore : Answered() == m_sent;
    if (!answered || !inStep || m_list.chain.back().id == kNoListId)
        KeepFirstFailure(m_result, ERR_FAILED);
}

void ListDefinition::AddVariables(Request& request)
{
    ByteWriter count = request.NumberToFollow(kTagCount);
    for (m_sent = Answered(); m_sent < m_names.size(); ++m_sent)
    {
        const bool fits = m_addresses.empty()
                              ? request.TryAdd([&] { return AddName(request, TextOrEmpty(m_names[m_sent])); })
                              : request.TryAdd([&] { AddAddress(request, m_sent); });
        if (!fits)
            break;
    }
    count.U32(static_cast<RTS_UI32>(m_sent));
}

bool ListDefinition::AddName(Request& request, std::string_view name) const
{
    return request.Available() >= name.size() + 1 + kNameOverhead && request.CountedText(kTagVariableName, name).Ok();
}

void ListDefinition::AddAddress(Request& request, size_t index) const
{
    const auto& [typeInterface, area, offset, size] = m_addresses[index];
    if (index == Answered() || typeInterface != m_addresses[index - 1].typeInterface)
        request.Begin(kTagTypeInterface).U32(typeInterface->id).Bytes(typeInterface->signature).End();
    request.Begin(kTagVariableAddress).U32(area).U32(offset).U32(size).End();
}

void ListDefinition::Take(Tag& tag)
{
    switch (tag.Id())
    {
    case kTagListId:
        if (const RTS_UI32 id = tag.U32(); tag.Ok())
            m_list.chain.back().id = id;
        break;
    case TAG_IECVARACC_FLAGS:
        if (const RTS_UI32 flags = tag.U32(); tag.Ok())
            TakeFlags(flags);
        break;
    case TAG_IECVARACC_RESULT:
        TakeResult(tag.U16());
        break;
    case kTagVariable:
        TakeVariable(tag);
        break;
    case TAG_IECVARACC_VAR_ERROR:
        TakeRefusal(tag);
        break;
    default:
        break;
    }
}

void ListDefinition::TakeFlags(RTS_UI32 flags)
{
    if (m_extending && (flags & kListExtensible) == 0)
    {
        device::TraceFailure(
            m_device, "CPLCComBase3: DefineVarListBase: AddVarsToVarList called, but this is not supported by the PLC");
        m_extensionRefused = true;
        m_result = ERR_NOT_SUPPORTED;
        return;
    }
    m_list.flags |= flags & kListExtensible;
    if (flags != m_list.flags)
    {
        device::Trace(m_device,
                      "CPLCComBase3: DefineVarListBase[TAG_IECVARACC_FLAGS] flags mismatch: OnlineFlags=%ld, Flags=%ld",
                      flags, m_list.flags);
    }
}

void ListDefinition::TakeResult(RTS_UI16 result)
{
    if (result == kPlcMoreToCome)
    {
        m_moreToCome = true;
    }
    else if (result != kPlcOk)
    {
        device::Trace(m_device, "CPLCComBase3: DefineVarListBase[TAG_IECVARACC_RESULT] failed: Result=%d", result);
        m_result = result;
    }
}

void ListDefinition::TakeVariable(Tag& tag)
{
    const IecVarEntry entry{.typeClass = static_cast<TypeClass>(tag.U32()), .size = tag.U32(), .handle = tag.U32()};
    if (tag.Require(Answered() < m_sent && !entry.IsRefused()))
        m_list.Append(entry);
}

void ListDefinition::TakeRefusal(Tag& tag)
{
    const RTS_UI16 error = tag.U16();
    if (error == kPlcOk || !tag.Require(Answered() < m_sent))
        return;

    if (error == kPlcSizeMismatch)
    {
        device::Trace(m_device, "CPLCComBase3: DefineVarListBase: sizeof(Variable) > ChannelBufferSize, Result=%d",
                      error);
    }
    else
    {
        device::Trace(m_device, "CPLCComBase3: DefineVarListBase[TAG_IECVARACC_VAR_ERROR] failed: Result=%d", error);
        m_result = error;
    }
    m_list.Append(IecVarEntry());
}

} // namespace quorvin::online
