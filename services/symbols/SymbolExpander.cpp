#include "services/symbols/SymbolExpander.h"

#include <algorithm>
#include <span>

#include "support/Format.h"

namespace quorvin::online
{
namespace
{

/// Far beyond any real project; it bounds the stack, and a PLC that invents types without end.
constexpr size_t kMaxNesting = 256;

/// Counts stop growing here: above every limit, and low enough for a product of two.
constexpr uint64_t kTooMany = uint64_t{1} << 31;

uint64_t Capped(uint64_t count)
{
    return std::min(count, kTooMany);
}

/// None for a number of dimensions that cannot be expanded.
std::span<const TypeDesc::Bounds> UsedBounds(const TypeDesc& array)
{
    return std::span(array.bounds).first(array.dimensions <= array.bounds.size() ? array.dimensions : 0);
}

uint64_t ElementCount(const TypeDesc& array)
{
    uint64_t count = UsedBounds(array).empty() ? 0 : 1;
    for (const auto& [lower, upper] : UsedBounds(array))
        count = Capped(count * static_cast<uint64_t>(std::max<int64_t>(int64_t{upper} - lower + 1, 0)));
    return count;
}

using Indices = std::array<RTS_I32, 3>;

std::string ElementName(const std::string& array, size_t dimensions, const Indices& at)
{
    if (dimensions == 1)
        return Format("%s[%ld]", array.c_str(), at[0]);
    if (dimensions == 2)
        return Format("%s[%ld,%ld]", array.c_str(), at[0], at[1]);
    return Format("%s[%ld,%ld,%ld]", array.c_str(), at[0], at[1], at[2]);
}

/// Steps to the next element, the last dimension running fastest; false behind the last one.
bool Advance(Indices& at, std::span<const TypeDesc::Bounds> bounds)
{
    for (size_t dimension = bounds.size(); dimension-- > 0;)
    {
        if (at[dimension] < bounds[dimension].upper)
        {
            ++at[dimension];
            return true;
        }
        at[dimension] = bounds[dimension].lower;
    }
    return false;
}

void AppendElements(const SymbolNode& parent, const TypeDesc& array, const TypeDesc& element,
                    std::vector<SymbolNode>& nodes)
{
    const RTS_UI32 size = element.typeClass == TypeClass::Structure ? element.secondSize : element.size;
    Indices at{array.bounds[0].lower, array.bounds[1].lower, array.bounds[2].lower};
    RTS_UI32 offset = parent.offset;
    do
    {
        nodes.push_back({.typeClass = element.typeClass,
                         .access = parent.access,
                         .size = size,
                         .type = array.ElementType(),
                         .name = ElementName(parent.name, array.dimensions, at),
                         .area = parent.area,
                         .offset = offset,
                         .flags = parent.flags});
        offset += size;
    } while (Advance(at, UsedBounds(array)));
}

void AppendMembers(const SymbolNode& parent, const TypeDesc& structure, std::vector<SymbolNode>& nodes)
{
    for (const SymbolNode& member : structure.members)
    {
        nodes.push_back({.typeClass = member.typeClass,
                         .access = member.access,
                         .size = member.size,
                         .type = member.type,
                         .name = JoinNames(parent.name, member.name),
                         .area = parent.area,
                         .offset = parent.offset + member.offset,
                         .flags = parent.flags});
    }
}

void PushComposites(const std::vector<SymbolNode>& nodes, size_t from, std::vector<size_t>& pending)
{
    for (size_t i = from; i < nodes.size(); ++i)
    {
        if (IsComposite(nodes[i].typeClass))
            pending.push_back(i);
    }
}

} // namespace

bool SymbolExpander::Expand(std::vector<SymbolNode>& nodes)
{
    std::vector<size_t> pending;
    PushComposites(nodes, 0, pending);

    uint64_t total = nodes.size();
    for (const size_t index : pending)
        total = Capped(total + Survey(nodes[index].typeClass, nodes[index].type, 0).descendants);
    if (m_failed || total > std::min<uint64_t>(m_options.maxNodes, nodes.max_size()))
        return false;

    // From here on no node moves, so a parent can be read while its children are appended.
    nodes.reserve(static_cast<size_t>(total));
    while (!pending.empty())
    {
        const SymbolNode& parent = nodes[pending.back()];
        pending.pop_back();
        const Layout& layout = m_layouts.at({parent.typeClass, parent.type});
        if (layout.descendants == 0)
            continue;

        const size_t firstChild = nodes.size();
        if (layout.element != nullptr)
            AppendElements(parent, *layout.type, *layout.element, nodes);
        else
            AppendMembers(parent, *layout.type, nodes);
        if (layout.element == nullptr || layout.element->typeClass == TypeClass::Structure)
            PushComposites(nodes, firstChild, pending);
    }
    return true;
}

const TypeDesc* SymbolExpander::Describe(TypeKey key)
{
    const auto [entry, isNew] = m_types.try_emplace(key);
    if (isNew && !m_failed)
    {
        const TypeLookup lookup = m_source(key);
        entry->second = lookup.type;
        m_failed = lookup.exchangeFailed;
    }
    return entry->second;
}

void SymbolExpander::DescribeLayout(Layout& layout, TypeClass typeClass, TypeKey key)
{
    const TypeDesc* type = Describe(key);
    if (type == nullptr || type->typeClass != typeClass)
        return;

    if (typeClass == TypeClass::Array)
    {
        const TypeDesc* element = Describe(type->ElementType());
        if (element == nullptr ||
            !(element->typeClass == TypeClass::Structure ? m_options.arraysOfStructures : m_options.simpleArrays))
            return;
        layout.element = element;
    }
    layout.type = type;
}

// Tarjan's search for strongly connected components: a type stays open until the whole cycle that it lies on has been
// seen, so a type contains itself exactly when one of its parts is still open after the visit.
const SymbolExpander::Layout& SymbolExpander::Survey(TypeClass typeClass, TypeKey key, size_t depth)
{
    const auto [entry, isNew] = m_layouts.try_emplace({typeClass, key});
    Layout& layout = entry->second;
    m_failed = m_failed || depth > kMaxNesting;
    if (!isNew || m_failed)
        return layout;

    layout.order = layout.lowestReached = m_layouts.size();
    layout.open = true;
    m_open.push_back(&layout);
    DescribeLayout(layout, typeClass, key);

    bool containsItself = false;
    const auto countBelow = [&](TypeClass partClass, TypeKey partKey) {
        const Layout& part = Survey(partClass, partKey, depth + 1);
        if (part.open)
        {
            containsItself = true;
            layout.lowestReached = std::min(layout.lowestReached, part.lowestReached);
        }
        return part.descendants;
    };

    uint64_t count = 0;
    if (layout.element != nullptr)
    {
        const bool nested = layout.element->typeClass == TypeClass::Structure;
        const uint64_t below = nested ? countBelow(TypeClass::Structure, layout.type->ElementType()) : 0;
        count = Capped(ElementCount(*layout.type) * (1 + below));
    }
    else if (layout.type != nullptr)
    {
        for (const SymbolNode& member : layout.type->members)
            count = Capped(count + 1 + (IsComposite(member.typeClass) ? countBelow(member.typeClass, member.type) : 0));
    }

    layout.descendants = containsItself ? 0 : count;
    if (layout.lowestReached == layout.order)
        CloseCycle(layout);
    return layout;
}

void SymbolExpander::CloseCycle(const Layout& root)
{
    for (; root.open; m_open.pop_back())
        m_open.back()->open = false;
}

} // namespace quorvin::online
