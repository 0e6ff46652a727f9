// Symbols and types as a current-generation PLC describes them.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "quorvin/Types.h"

namespace quorvin::online
{

/// A PLC may name other classes; they have no IEC type.
enum class TypeClass : RTS_UI32
{
    Bool = 0,
    Bit = 1,
    Byte = 2,
    Word = 3,
    Dword = 4,
    Lword = 5,
    Sint = 6,
    Int = 7,
    Dint = 8,
    Lint = 9,
    Usint = 10,
    Uint = 11,
    Udint = 12,
    Ulint = 13,
    Real = 14,
    Lreal = 15,
    String = 16,
    Wstring = 17,
    Time = 18,
    Date = 19,
    DateAndTime = 20,
    TimeOfDay = 21,
    Pointer = 22,
    Reference = 23,
    Enum = 25,
    Array = 26,
    Structure = 28,
    Ltime = 37,
    None = 39,
};

constexpr bool IsComposite(TypeClass typeClass)
{
    return typeClass == TypeClass::Array || typeClass == TypeClass::Structure;
}

enum class Access : RTS_UI16
{
    None = 0,
    Read = 1,
    Write = 2,
    ReadWrite = 3,
};

inline constexpr RTS_UI32 kNoTypeInterface = 0xFFFFFFFF;
inline constexpr RTS_UI32 kNoTypeNode = 0xFFFFFFFF;

/// Names a type description. Every interface numbers its nodes on its own.
struct TypeKey
{
    RTS_UI32 typeInterface = kNoTypeInterface;
    RTS_UI32 typeNode = kNoTypeNode;

    bool operator<(const TypeKey& other) const
    {
        return std::pair(typeInterface, typeNode) < std::pair(other.typeInterface, other.typeNode);
    }
};

/// In SymbolNode::flags: the PLC can tell the symbol's direct address.
inline constexpr RTS_UI32 kSymbolHasAddress = 1;

struct SymbolNode
{
    TypeClass typeClass = TypeClass::None;
    Access access = Access::None;
    RTS_UI32 size = 0;
    TypeKey type;
    std::string name;

    /// Known only with "ClientAddressResolution".
    RTS_UI32 area = 0;
    RTS_UI32 offset = 0;

    RTS_UI32 flags = 0;
};

/// "parent.child", in no more memory than it needs.
inline std::string JoinNames(std::string_view parent, std::string_view child)
{
    std::string name(parent.size() + 1 + child.size(), '.');
    parent.copy(name.data(), parent.size());
    child.copy(name.data() + parent.size() + 1, child.size());
    return name;
}

struct TypeInterface
{
    RTS_UI32 id = 0;
    std::array<std::byte, 16> signature{}; ///< goes back to the PLC as it came
};

struct TypeDesc
{
    struct Bounds
    {
        RTS_I32 lower = 0;
        RTS_I32 upper = 0;
    };

    TypeKey key;
    TypeClass typeClass = TypeClass::None;
    RTS_UI32 size = 0;
    RTS_UI32 secondSize = 0; ///< of a structure: what it takes as an array element

    /// Of an array. The number of dimensions is the PLC's word, and may exceed the bounds there are.
    RTS_UI16 dimensions = 0;
    std::array<Bounds, 3> bounds{};
    RTS_UI32 elementNode = kNoTypeNode;

    /// Of a structure. Names and offsets count within it.
    std::vector<SymbolNode> members;

    TypeKey ElementType() const { return {key.typeInterface, elementNode}; }
};

/// The answer to a request for a type description.
struct TypeLookup
{
    const TypeDesc* type = nullptr; ///< null unless the result is 0
    RTS_I32 result = 0;
    bool exchangeFailed = false; ///< as opposed to a PLC that has no such description to give
};

} // namespace quorvin::online
