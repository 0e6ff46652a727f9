// Turns arrays and structures into the symbols of their elements and members.
#pragma once

#include <functional>
#include <map>

#include "services/symbols/SymbolNode.h"

namespace quorvin::online
{

/// Serves one expansion. It learns all types first and counts what they yield, so that a symbol too large to hold is
/// refused before anything is built. A type without a description, and one that contains itself, stays unexpanded.
class SymbolExpander
{
public:
    struct Options
    {
        bool simpleArrays = true;
        bool arraysOfStructures = true;
        size_t maxNodes = 0;
    };

    /// Asked once for each type. The descriptions have to outlive the expander.
    using TypeSource = std::function<TypeLookup(TypeKey)>;

    SymbolExpander(TypeSource source, Options options) : m_source(std::move(source)), m_options(options) {}

    /// Appends the descendants of all nodes, those of the last node first. False, with nothing appended, when an
    /// exchange failed or the nodes would be too many. Throws std::bad_alloc.
    bool Expand(std::vector<SymbolNode>& nodes);

private:
    /// What a symbol of one type expands to.
    struct Layout
    {
        const TypeDesc* type = nullptr;    ///< null when it stays unexpanded
        const TypeDesc* element = nullptr; ///< of an array
        uint64_t descendants = 0;

        /// For the search for cycles.
        size_t order = 0;
        size_t lowestReached = 0;
        bool open = false;
    };

    const TypeDesc* Describe(TypeKey key);
    void DescribeLayout(Layout& layout, TypeClass typeClass, TypeKey key);
    const Layout& Survey(TypeClass typeClass, TypeKey key, size_t depth);
    void CloseCycle(const Layout& root);

    TypeSource m_source;
    Options m_options;
    std::map<TypeKey, const TypeDesc*> m_types;
    std::map<std::pair<TypeClass, TypeKey>, Layout> m_layouts;
    std::vector<Layout*> m_open;
    bool m_failed = false;
};

} // namespace quorvin::online
