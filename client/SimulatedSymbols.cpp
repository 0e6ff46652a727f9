#include "client/SimulatedSymbols.h"

#include "support/VarValues.h"

namespace quorvin::sim3
{
namespace
{

/// Counts stop growing here, beyond any memory limit, so that neither a sum nor a product of two can wrap.
constexpr uint64_t kTooMany = 0xFFFFFFFF;

/// What a symbol costs a 32-bit process besides its name and its value.
constexpr uint64_t kSymbolOverhead = 96;

uint64_t Capped(uint64_t count)
{
    return std::min(count, kTooMany);
}

/// What a symbol needs together with all that it expands to.
struct Footprint
{
    uint64_t symbols = 0;
    uint64_t imageBytes = 0;
    uint64_t nameBytes = 0; ///< beyond the symbol's own name

    /// Adds `count` children whose names are longer by `suffixLength`.
    void Add(const Footprint& child, uint64_t suffixLength, uint64_t count = 1)
    {
        symbols = Capped(symbols + count * child.symbols);
        imageBytes = Capped(imageBytes + count * child.imageBytes);
        nameBytes = Capped(nameBytes + count * Capped(child.nameBytes + child.symbols * Capped(suffixLength)));
    }

    uint64_t Bytes() const { return symbols * kSymbolOverhead + imageBytes + nameBytes; }
};

uint64_t Extent(const IndexRange& range)
{
    return Capped(static_cast<uint64_t>(std::max<int64_t>(int64_t{range.maximum} - range.minimum + 1, 0)));
}

uint64_t ElementCount(std::span<const IndexRange> dimensions)
{
    uint64_t count = dimensions.empty() ? 0 : 1;
    for (const IndexRange& range : dimensions)
        count = Capped(count * Extent(range));
    return count;
}

/// Such as "[2,-1]", for the element at that position when the last dimension runs fastest.
std::string ElementSuffix(std::span<const IndexRange> dimensions, uint64_t position)
{
    std::string suffix = "]";
    for (size_t i = dimensions.size(); i-- > 0;)
    {
        const uint64_t extent = Extent(dimensions[i]);
        const int64_t index = dimensions[i].minimum + static_cast<int64_t>(position % extent);
        suffix.insert(0, (i == 0 ? "[" : ",") + std::to_string(index));
        position /= extent;
    }
    return suffix;
}

size_t LongestElementSuffix(std::span<const IndexRange> dimensions)
{
    size_t length = 1;
    for (const IndexRange& range : dimensions)
        length += 1 + std::max(std::to_string(range.minimum).size(), std::to_string(range.maximum).size());
    return length;
}

} // namespace

/// Measures the expansion before it makes a single symbol. Neither step recurses: types may nest to any depth.
class SimulatedSymbols::Builder
{
public:
    Builder(SimulatedSymbols& symbols, const ExpansionOptions& options, std::optional<std::string>& missingType)
        : m_symbols(symbols), m_config(symbols.m_config), m_options(options), m_missingType(missingType),
          m_typeIndex(m_config.types.size(), [&](size_t i) { return std::string_view(m_config.types[i].name); })
    {
        m_types.reserve(m_config.types.size());
        for (const TypeEntry& entry : m_config.types)
            m_types.push_back(Describe(entry));
    }

    bool Build()
    {
        std::ranges::reverse(m_config.nodes);
        Footprint total;
        for (const NodeEntry& node : m_config.nodes)
        {
            Type* type = FindType(node.type);
            if (type == nullptr || !Measure(*type))
                return false;
            total.Add(type->footprint, node.name.size());
        }
        if (total.Bytes() > m_options.memoryLimit)
            return false;

        // With their room reserved the entries never move, so their names can be pointed at.
        m_symbols.m_entries.reserve(static_cast<size_t>(total.symbols));
        m_symbols.m_descriptions.reserve(static_cast<size_t>(total.symbols));
        m_symbols.m_image.resize(static_cast<size_t>(total.imageBytes));
        for (NodeEntry& node : m_config.nodes)
            ExpandNode(node);
        return true;
    }

private:
    struct Type
    {
        enum class Progress
        {
            Unseen,
            Measuring,
            Measured,
        };

        const TypeEntry& entry;
        RTS_UI32 id;
        uint64_t childCount;
        std::vector<const Type*> childTypes; ///< of each member, or one for all elements; as far as they are measured
        Footprint footprint;
        Progress progress = Progress::Unseen;

        bool IsArray() const { return entry.typeClass == TypeClass::Array; }
        size_t ChildTypeCount() const { return IsArray() && childCount > 0 ? 1 : entry.members.size(); }
    };

    /// A symbol whose children are being made.
    struct Parent
    {
        const std::string& name;
        const Type& type;
        uint64_t childrenLeft;
    };

    Type Describe(const TypeEntry& entry) const
    {
        const bool isStructure = entry.typeClass == TypeClass::UserDefined;
        const auto size = static_cast<RTS_UI32>(entry.size);
        const RTS_UI32 id = m_options.typeIdByName(isStructure ? "DATA" : entry.iecName.c_str(), size);
        const bool isComplexArray = id == (IEC_KIND_ARRAY | IEC_TYPE_USER_DEFINED);
        const bool hasElements = isComplexArray ? m_options.expandComplexArrays : m_options.expandSimpleArrays;
        return {.entry = entry,
                .id = id,
                .childCount = entry.members.size() + (hasElements ? ElementCount(entry.dimensions) : 0),
                .footprint = {.symbols = 1, .imageBytes = StoredSize(size)}};
    }

    Type* FindType(const std::string& name)
    {
        if (const std::optional<uint32_t> position = m_typeIndex.Find(name))
            return &m_types[*position];
        m_missingType = name;
        return nullptr;
    }

    /// Fills in the child types and the footprint of the type and of all that it contains.
    bool Measure(Type& root)
    {
        if (root.progress == Type::Progress::Measured)
            return true;

        for (std::vector<Type*> path{&root}; !path.empty();)
        {
            Type& type = *path.back();
            type.progress = Type::Progress::Measuring;
            if (type.entry.size < 0)
                return false;

            const size_t next = type.childTypes.size();
            if (next == type.ChildTypeCount())
            {
                type.progress = Type::Progress::Measured;
                path.pop_back();
                continue;
            }

            Type* child = FindType(type.IsArray() ? type.entry.baseType : type.entry.members[next].type);
            if (child == nullptr || child->progress == Type::Progress::Measuring)
                return false;
            if (child->progress == Type::Progress::Measured)
                AddChildType(type, *child);
            else
                path.push_back(child);
        }
        return true;
    }

    static void AddChildType(Type& type, const Type& child)
    {
        if (type.IsArray())
            type.footprint.Add(child.footprint, LongestElementSuffix(type.entry.dimensions), type.childCount);
        else
            type.footprint.Add(child.footprint, 1 + type.entry.members[type.childTypes.size()].name.size());
        type.childTypes.push_back(&child);
    }

    void ExpandNode(NodeEntry& node)
    {
        AddSymbol(std::move(node.name), *FindType(node.type), node.access, node.address.c_str());
        while (!m_parents.empty())
        {
            Parent& parent = m_parents.back();
            if (parent.childrenLeft == 0)
            {
                m_parents.pop_back();
                continue;
            }

            const auto child = static_cast<size_t>(--parent.childrenLeft);
            const Type& type = parent.type;
            if (type.IsArray())
                AddSymbol(parent.name + ElementSuffix(type.entry.dimensions, child), *type.childTypes[0], node.access);
            else
                AddSymbol(parent.name + "." + type.entry.members[child].name, *type.childTypes[child], node.access);
        }
    }

    void AddSymbol(std::string name, const Type& type, char access, const char* address = "")
    {
        const auto size = static_cast<RTS_UI32>(type.entry.size);
        m_symbols.m_entries.push_back({std::move(name), address, m_offset, size});
        m_offset += static_cast<RTS_UI32>(StoredSize(size));

        const std::string& storedName = m_symbols.m_entries.back().name;
        PlcSymbolDesc& description = m_symbols.m_descriptions.emplace_back();
        description.pszName = storedName.c_str();
        description.ulTypeId = type.id;
        description.pszType = type.entry.iecName.c_str();
        description.ulSize = size;
        description.szAccess[0] = access;
        m_parents.push_back({storedName, type, type.childCount});
    }

    SimulatedSymbols& m_symbols;
    SymbolConfig& m_config;
    const ExpansionOptions& m_options;
    std::optional<std::string>& m_missingType;
    NameIndex m_typeIndex;
    std::vector<Type> m_types;
    std::vector<Parent> m_parents;
    RTS_UI32 m_offset = 0;
};

std::unique_ptr<SimulatedSymbols> SimulatedSymbols::Expand(SymbolConfig config, const ExpansionOptions& options,
                                                           std::optional<std::string>& missingType)
{
    auto symbols = std::make_unique<SimulatedSymbols>();
    symbols->m_config = std::move(config);
    if (!Builder(*symbols, options, missingType).Build())
        return nullptr;

    const std::vector<Entry>& entries = symbols->m_entries;
    symbols->m_index = NameIndex(entries.size(), [&](size_t i) { return std::string_view(entries[i].name); });
    return symbols;
}

std::optional<RTS_UI32> SimulatedSymbols::Find(const char* name) const
{
    return name != nullptr ? m_index.Find(name) : std::nullopt;
}

MutableByteView SimulatedSymbols::Memory(RTS_UI32 symbol)
{
    const Entry& entry = m_entries[symbol];
    return std::span(m_image).subspan(entry.offset, StoredSize(entry.size));
}

} // namespace quorvin::sim3
