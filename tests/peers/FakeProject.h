// The variables of a fake PLC: their types, the tree of their names and their memory.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "tests/peers/PlcCodec.h"

namespace quorvin::test::plc
{
struct Type;
using TypeRef = std::shared_ptr<const Type>;

struct Type
{
    static constexpr uint32_t kArray = 26;
    static constexpr uint32_t kStructure = 28;

    struct Member
    {
        std::string name;
        TypeRef type;
        uint32_t offset = 0; ///< set by Struct
    };

    /// What it takes as an array element: a structure is padded to a multiple of 4 there.
    uint32_t Stride() const { return typeClass == kStructure ? (size + 3) / 4 * 4 : size; }

    uint32_t typeClass = 0;
    uint32_t size = 0;
    std::vector<std::pair<int32_t, int32_t>> bounds;
    TypeRef element;
    std::vector<Member> members;
};

TypeRef Scalar(uint32_t typeClass, uint32_t size);
TypeRef Bool();
TypeRef Byte();
TypeRef Int();
TypeRef Dint();
TypeRef Real();

/// The sizes count the terminator.
TypeRef String(uint32_t size);
TypeRef WString(uint32_t size);

TypeRef ArrayOf(TypeRef element, std::vector<std::pair<int32_t, int32_t>> bounds);
TypeRef Struct(std::vector<Type::Member> members);

struct Variable
{
    std::string name; ///< of at least two parts, such as "App.Main.speed"
    TypeRef type;
    uint32_t access = 3;   ///< 1 read, 2 write
    std::string address;   ///< such as "%MW5"
    bool tooLarge = false; ///< a list refuses it
};

/// `count` variables of one type, named `prefix` and a number from 0 on.
std::vector<Variable> Numbered(const std::string& prefix, size_t count, const TypeRef& type);

/// Each first part of a name is a root, with a type interface of its own. Each variable is a memory area.
class Project
{
public:
    struct Leaf
    {
        Variable variable;
        uint32_t area;
        Bytes memory;
    };

    struct Branch
    {
        std::vector<std::string> branches;
        std::vector<const Leaf*> leaves;
    };

    struct Root
    {
        std::string name;
        std::vector<const Type*> types; ///< by their type nodes
        std::map<const Type*, uint32_t> typeNodes;
    };

    /// Where a variable, an element or a member lies.
    struct Place
    {
        const Leaf* leaf = nullptr;
        uint32_t typeClass = 0;
        std::span<uint8_t> value;
    };

    explicit Project(const std::vector<Variable>& variables);
    Project(const Project&) = delete;

    std::vector<Root>& Roots() { return m_roots; }
    Leaf& LeafAt(uint32_t area) { return *m_areas.at(area); }
    const Branch* FindBranch(const std::string& name) const;

    /// Indices stand in one bracket or in one each. The letter case counts.
    std::optional<Place> Find(const std::string& name);

private:
    void Add(const Variable& variable);
    Branch& MakeBranch(const std::string& name);

    std::vector<Root> m_roots;
    std::map<std::string, Branch> m_branches;
    std::map<std::string, Leaf, std::less<>> m_leaves;
    std::vector<Leaf*> m_areas;
};
} // namespace quorvin::test::plc
