// The symbol-configuration XML file of a current-generation PLC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin::sim3
{

enum class TypeClass
{
    Simple,
    UserDefined,
    Array,
};

struct Member
{
    std::string name;
    std::string type;
};

/// Both ends belong to it.
struct IndexRange
{
    int32_t minimum;
    int32_t maximum;
};

inline constexpr size_t kMaxDimensions = 3;

struct TypeEntry
{
    TypeClass typeClass;
    std::string name;
    std::string iecName;
    int32_t size;
    std::vector<Member> members;        ///< of a user-defined type
    std::string baseType;               ///< of an array
    std::vector<IndexRange> dimensions; ///< of an array
};

struct NodeEntry
{
    std::string name; ///< with the path of its folders
    std::string type;
    std::string address;
    char access;
};

/// Both lists in the order of the file.
struct SymbolConfig
{
    std::vector<TypeEntry> types;
    std::vector<NodeEntry> nodes;
};

/// Nothing unless the document is complete and holds only the elements that belong in it.
std::optional<SymbolConfig> ParseSymbolConfig(std::string_view xml);

} // namespace quorvin::sim3
