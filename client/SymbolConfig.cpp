#include "client/SymbolConfig.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "Components/CmpXMLParser/CmpXMLParser.h"
#include "quorvin/Symbols.h"
#include "support/Result.h"
#include "support/Scope.h"
#include "support/Sync.h"

namespace quorvin::sim3
{
namespace
{

constexpr size_t kMaxPathLength = 252;
constexpr size_t kMaxNumberLength = 49;

class Attributes
{
public:
    explicit Attributes(const RTS_WCHAR** pairs) : m_pairs(pairs) {}

    bool IsSingle() const { return m_pairs[0] != nullptr && m_pairs[2] == nullptr; }

    template <typename... Names>
    bool Has(Names... names) const
    {
        return ((Find(names) != nullptr) && ...);
    }

    /// One byte for each character; empty when the attribute is missing.
    std::string Text(std::u16string_view name) const
    {
        std::string text;
        for (const RTS_WCHAR* c = Find(name); c != nullptr && static_cast<char>(*c) != '\0'; ++c)
            text += static_cast<char>(*c);
        return text;
    }

    int32_t Number(std::u16string_view name) const
    {
        using Limits = std::numeric_limits<int32_t>;
        const long long number = std::strtoll(Text(name).substr(0, kMaxNumberLength).c_str(), nullptr, 10);
        return static_cast<int32_t>(std::clamp<long long>(number, Limits::min(), Limits::max()));
    }

private:
    const RTS_WCHAR* Find(std::u16string_view name) const
    {
        for (const RTS_WCHAR** pair = m_pairs; *pair != nullptr; pair += 2)
        {
            if (pair[0] == name)
                return pair[1];
        }
        return nullptr;
    }

    const RTS_WCHAR** m_pairs;
};

char AccessLetter(std::string_view access)
{
    if (access == "ReadWrite")
        return PLC_ACCESS_BOTH;
    if (access == "Read")
        return PLC_ACCESS_READ;
    return access == "Write" ? PLC_ACCESS_WRITE : PLC_ACCESS_NONE;
}

class Reader
{
public:
    void OnStart(std::u16string_view element, const Attributes& attributes)
    {
        const Level outer{m_state, m_path.size()};
        m_state = Enter(element, attributes);
        if (m_state != State::Error)
            m_levels.push_back(outer);
    }

    void OnEnd()
    {
        if (m_state == State::Error)
            return;
        const Level outer = m_levels.back();
        m_levels.pop_back();
        m_state = m_levels.empty() ? State::Final : outer.state;
        m_path.resize(outer.pathLength);
    }

    std::optional<SymbolConfig> TakeConfig()
    {
        return m_state == State::Final ? std::optional(std::move(m_config)) : std::nullopt;
    }

private:
    enum class State
    {
        Start,
        Root,
        Header,
        TypeList,
        TypeSimple,
        TypeUserDef,
        TypeArray,
        NodeList,
        Node,
        Final,
        Error,
    };

    /// What the end of an open element goes back to.
    struct Level
    {
        State state;
        size_t pathLength;
    };

    State Enter(std::u16string_view element, const Attributes& attributes)
    {
        const auto is = [&](State state, std::u16string_view name) { return m_state == state && element == name; };

        if (is(State::Node, u"Node") || is(State::NodeList, u"Node"))
            return attributes.IsSingle() ? EnterFolder(attributes) : AddNode(attributes);
        if (is(State::Node, u"Comment") || is(State::Node, u"Attribute"))
            return State::Node;
        if (is(State::TypeList, u"TypeSimple"))
            return AddType(TypeClass::Simple, attributes) ? State::TypeSimple : State::Error;
        if (is(State::TypeList, u"TypeUserDef"))
            return AddType(TypeClass::UserDefined, attributes) ? State::TypeUserDef : State::Error;
        if (is(State::TypeList, u"TypeArray"))
            return AddType(TypeClass::Array, attributes) ? State::TypeArray : State::Error;
        if (is(State::TypeUserDef, u"UserDefElement"))
            return AddMember(attributes);
        if (is(State::TypeArray, u"ArrayDim"))
            return AddDimension(attributes);
        if (is(State::Start, u"Symbolconfiguration"))
            return State::Root;
        if (is(State::Root, u"TypeList"))
            return State::TypeList;
        if (is(State::Root, u"NodeList"))
            return State::NodeList;
        if (is(State::Root, u"Header") || m_state == State::Header)
            return State::Header;
        return State::Error;
    }

    bool AddType(TypeClass typeClass, const Attributes& attributes)
    {
        m_config.types.push_back({.typeClass = typeClass,
                                  .name = attributes.Text(u"name"),
                                  .iecName = attributes.Text(u"iecname"),
                                  .size = attributes.Number(u"size"),
                                  .baseType = attributes.Text(u"basetype")});
        return attributes.Has(u"name", u"iecname") && (typeClass != TypeClass::Array || attributes.Has(u"basetype"));
    }

    State AddMember(const Attributes& attributes)
    {
        m_config.types.back().members.push_back({attributes.Text(u"iecname"), attributes.Text(u"type")});
        return attributes.Has(u"type", u"iecname") ? State::TypeUserDef : State::Error;
    }

    State AddDimension(const Attributes& attributes)
    {
        std::vector<IndexRange>& dimensions = m_config.types.back().dimensions;
        dimensions.push_back({attributes.Number(u"minrange"), attributes.Number(u"maxrange")});
        return dimensions.size() <= kMaxDimensions ? State::TypeArray : State::Error;
    }

    State EnterFolder(const Attributes& attributes)
    {
        m_path.append(attributes.Text(u"name")).append(".");
        return attributes.Has(u"name") && m_path.size() <= kMaxPathLength ? State::Node : State::Error;
    }

    State AddNode(const Attributes& attributes)
    {
        m_config.nodes.push_back({.name = m_path + attributes.Text(u"name"),
                                  .type = attributes.Text(u"type"),
                                  .address = attributes.Text(u"directaddress"),
                                  .access = AccessLetter(attributes.Text(u"access"))});
        return attributes.Has(u"name", u"type", u"access") ? State::Node : State::Error;
    }

    State m_state = State::Start;
    std::vector<Level> m_levels;
    std::string m_path;
    SymbolConfig m_config;
};

// The parser hands its handlers no context, so one document is read at a time.
constinit Mutex g_readerLock;
Reader* g_reader = nullptr;

void OnStartElement(void* /*argument*/, const RTS_WCHAR* name, const RTS_WCHAR** attributes)
{
    g_reader->OnStart(name, Attributes(attributes));
}

void OnEndElement(void* /*argument*/, const RTS_WCHAR* /*name*/)
{
    g_reader->OnEnd();
}

void IgnoreText(void* /*argument*/, const RTS_WCHAR* /*text*/, RTS_I32 /*length*/) {}

} // namespace

std::optional<SymbolConfig> ParseSymbolConfig(std::string_view xml)
{
    XMLParserHandle parser = CreateXMLParser(nullptr);
    if (!IsValidHandle(parser))
        return std::nullopt;

    Reader reader;
    const std::lock_guard lock(g_readerLock);
    g_reader = &reader;
    const ScopeExit cleanUp([parser] {
        FreeXMLParser(parser);
        g_reader = nullptr;
    });

    SetXMLElementHandler(parser, OnStartElement, OnEndElement);
    SetXMLCharacterDataHandler(parser, IgnoreText);

    // The reader's state decides, not the parser's result: what follows a complete document does no harm.
    ParseXML(parser, xml.data(), xml.size(), 1);
    return reader.TakeConfig();
}

} // namespace quorvin::sim3
