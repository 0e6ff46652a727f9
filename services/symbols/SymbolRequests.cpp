#include "services/symbols/SymbolRequests.h"

#include <set>

#include "services/PLCComBase3.h"
#include "services/VariableTags.h"

namespace quorvin::online
{
namespace
{

// In kTagMode.
constexpr RTS_UI32 kModeAddresses = 1;
constexpr RTS_UI32 kModeBrowse = 2;

constexpr size_t kTypeKeySize = 8;

/// A leaf or a member, up to the fill behind its name.
SymbolNode ReadSymbol(Tag& tag)
{
    const RTS_UI16 nameSize = tag.U16();
    SymbolNode node;
    node.typeClass = static_cast<TypeClass>(tag.U32());
    node.access = static_cast<Access>(static_cast<RTS_UI16>(tag.U32()));
    node.size = tag.U32();
    node.name = tag.Text(nameSize);
    return node;
}

TypeKey ReadTypeKey(Tag& tag)
{
    tag.Skip(tag.FillSize());
    return {.typeInterface = tag.U32(), .typeNode = tag.U32()};
}

void AddTypeInterface(Tag& tag, SymbolConfiguration& configuration)
{
    TypeInterface record{.id = tag.U32()};
    std::ranges::copy(tag.Bytes(record.signature.size()), record.signature.begin());

    // An interface follows the root that it belongs to.
    if (configuration.roots.size() > configuration.interfaces.size())
        configuration.roots.back().typeInterface = record.id;
    configuration.interfaces.push_back(record);
}

/// Asks for the next children of `branch`. What is left to browse goes onto `pending`, the rest of the branch first.
bool BrowsePage(CPLCComBase3& device, const BranchNode& branch, RTS_UI32 mode, std::vector<BranchNode>& pending,
                std::vector<SymbolNode>& leaves)
{
    Request request = device.NewRequest(kBrowse);
    request.Number(kTagMode, mode).Number(kTagInterfaceId, branch.typeInterface).Number(kTagStart, branch.browsed);
    request.CountedText(kTagNode, branch.name);

    const size_t firstBranch = pending.size();
    const size_t firstLeaf = leaves.size();
    bool incomplete = false;
    const bool answered = device.Exchange(request).Walk([&](Tag& tag) {
        switch (tag.Id())
        {
        case TAG_IECVARACC_RESULT:
            incomplete = tag.U16() == kPlcMoreToCome;
            break;
        case kTagNode:
            pending.push_back({JoinNames(branch.name, tag.Text(tag.U16())), branch.typeInterface});
            break;
        case kTagLeaf: {
            SymbolNode& leaf = leaves.emplace_back(ReadSymbol(tag));
            leaf.name = JoinNames(branch.name, leaf.name);
            if (tag.Remaining() >= tag.FillSize() + kTypeKeySize)
                leaf.type = ReadTypeKey(tag);
            break;
        }
        case kTagArea:
            if (leaves.size() > firstLeaf)
                leaves.back().area = tag.U32();
            break;
        case kTagSymbolFlags:
            if (leaves.size() > firstLeaf)
                leaves.back().flags = tag.U32();
            break;
        default:
            break;
        }
    });
    if (!answered || !incomplete)
        return answered;

    const auto delivered = static_cast<RTS_UI32>(pending.size() - firstBranch + leaves.size() - firstLeaf);
    pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(firstBranch),
                   {branch.name, branch.typeInterface, branch.browsed + delivered});
    return delivered != 0;
}

/// Puts a type description together from one reply or several.
class TypeAssembly
{
public:
    explicit TypeAssembly(TypeDesc& type) : m_type(type) {}

    bool HasClass() const { return m_hasClass; }
    RTS_UI32 AnnouncedMembers() const { return m_announcedMembers; }

    /// Grows with everything new that a reply brings.
    size_t Progress() const { return size_t{m_hasClass} + size_t{m_hasBody} + m_type.members.size(); }

    /// A continuation may repeat class and body.
    void Take(Tag& tag)
    {
        if (tag.Id() == kTagTypeClass && !std::exchange(m_hasClass, true))
            m_type.typeClass = static_cast<TypeClass>(tag.U32());
        else if (tag.Id() == kTagTypeBody && m_hasClass && !std::exchange(m_hasBody, true))
            TakeBody(tag);
        else if (tag.Id() == kTagLeaf)
            TakeMember(tag);
        else if (tag.Id() == kTagArea && m_lastMember != nullptr)
            TakeArea(tag);
        else if (tag.Id() == kTagMemberOffset && m_lastMember != nullptr)
            m_lastMember->offset = tag.U32();
    }

private:
    void TakeBody(Tag& tag)
    {
        m_type.size = tag.U32();
        m_type.secondSize = tag.U32();
        if (m_type.typeClass == TypeClass::Structure)
        {
            m_announcedMembers = tag.U32();
        }
        else if (m_type.typeClass == TypeClass::Array)
        {
            m_type.elementNode = tag.U32();
            m_type.dimensions = tag.U16();
            for (TypeDesc::Bounds& bounds : m_type.bounds)
                bounds = {.lower = tag.I32(), .upper = tag.I32()};
        }
    }

    void TakeMember(Tag& tag)
    {
        m_lastMember = nullptr;
        if (m_type.members.size() == m_announcedMembers)
            return;
        m_lastMember = &m_type.members.emplace_back(ReadSymbol(tag));
        m_lastMember->type = ReadTypeKey(tag);
    }

    void TakeArea(Tag& tag)
    {
        m_lastMember->area = tag.U32();
        m_lastMember->offset = 0;
    }

    TypeDesc& m_type;
    bool m_hasClass = false;
    bool m_hasBody = false;
    RTS_UI32 m_announcedMembers = 0;
    SymbolNode* m_lastMember = nullptr;
};

/// Repeats the request for as long as the PLC has more to tell. Gives its result, or nothing when an exchange fails.
std::optional<RTS_UI16> AssembleType(CPLCComBase3& device, TypeKey key, bool withOffsets, TypeAssembly& assembly)
{
    std::set<RTS_UI32> fruitless;
    RTS_UI32 continuation = 0;
    RTS_UI16 result = kPlcOk;
    do
    {
        Request request = device.NewRequest(kTypeDescription);
        if (withOffsets)
            request.Number(kTagMode, kModeAddresses);
        request.Number(kTagStart, continuation).Begin(kTagTypeKey).U32(key.typeInterface).U32(key.typeNode).End();

        const RTS_UI32 asked = std::exchange(continuation, 0);
        const size_t progress = assembly.Progress();
        const auto takePart = [&](Tag& part) {
            if (part.Id() == kTagContinuation)
                continuation = part.U32();
            else
                assembly.Take(part);
        };
        Reply reply = device.Exchange(request);
        const bool answered = reply.Walk([&](Tag& tag) {
            if (tag.Id() == kTagTypeResult)
                result = tag.U16();
            else if (tag.Id() == kTagTypeDescription)
                tag.Walk(takePart);
        });
        if (!answered)
            return reply.Failed() ? std::nullopt : std::optional(result);

        if (assembly.Progress() == progress && result == kPlcOk && continuation != 0)
        {
            fruitless.insert(asked);
            if (fruitless.contains(continuation))
                return std::nullopt;
        }
    } while (continuation != 0 && result == kPlcOk);
    return result;
}

} // namespace

std::optional<SymbolConfiguration> RequestSymbolConfiguration(CPLCComBase3& device, std::string_view deviceName)
{
    Request request = device.NewRequest(kSymbolConfiguration);
    if (!deviceName.empty())
        request.Text(kTagDeviceName, deviceName, kBTagAlign42);

    SymbolConfiguration configuration;
    Reply reply = device.Exchange(request);
    const bool answered = reply.Walk([&](Tag& tag) {
        if (tag.Id() == TAG_IECVARACC_RESULT)
            configuration.result = tag.U16();
        else if (tag.Id() == kTagNode)
            configuration.roots.push_back({std::string(tag.Text(tag.U16()))});
        else if (tag.Id() == kTagTypeInterface)
            AddTypeInterface(tag, configuration);
        else if (tag.Id() == kTagProjectId)
            configuration.projectId = tag.U32();
    });
    if (!answered && reply.Failed())
        return std::nullopt;
    return configuration;
}

std::optional<std::vector<SymbolNode>> BrowseLeaves(CPLCComBase3& device, std::vector<BranchNode> pending,
                                                    bool withAddresses)
{
    std::vector<SymbolNode> leaves;
    while (!pending.empty())
    {
        const BranchNode branch = std::move(pending.back());
        pending.pop_back();
        if (!BrowsePage(device, branch, kModeBrowse | (withAddresses ? kModeAddresses : 0), pending, leaves))
            return std::nullopt;
    }
    return leaves;
}

TypeLookup RequestTypeDescription(CPLCComBase3& device, TypeDesc& type, bool withOffsets)
{
    TypeAssembly assembly(type);
    const std::optional<RTS_UI16> result = AssembleType(device, type.key, withOffsets, assembly);
    if (type.members.size() < assembly.AnnouncedMembers())
    {
        device::LogError(device, "CPLCComBase3:GetTypeDesc(): struct elemensts are missig: Expected:%d, Read:%d",
                         assembly.AnnouncedMembers(), static_cast<RTS_UI32>(type.members.size()));
        return {.result = ERR_FAILED, .exchangeFailed = !result};
    }
    if (!result)
        return {.result = ERR_FAILED, .exchangeFailed = true};
    if (*result != kPlcOk)
        return {.result = *result};
    return assembly.HasClass() ? TypeLookup{.type = &type} : TypeLookup{.result = ERR_FAILED};
}

} // namespace quorvin::online
