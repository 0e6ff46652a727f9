#include "tests/peers/FakeProject.h"

#include <algorithm>
#include <cstdlib>

namespace quorvin::test::plc
{
namespace
{
void Number(const Type& type, Project::Root& root)
{
    if (!root.typeNodes.emplace(&type, static_cast<uint32_t>(root.types.size())).second)
        return;
    root.types.push_back(&type);
    if (type.element)
        Number(*type.element, root);
    for (const Type::Member& member : type.members)
        Number(*member.type, root);
}

// Both take one step along `rest`, or give null.
const Type* EnterElement(const Type& array, const char*& rest, uint32_t& offset)
{
    uint32_t position = 0;
    for (const auto& [lower, upper] : array.bounds)
    {
        if (*rest != '[' && *rest != ',')
            return nullptr;
        char* end = nullptr;
        const long index = std::strtol(rest + 1, &end, 10);
        if (index < lower || index > upper)
            return nullptr;
        position = position * static_cast<uint32_t>(upper - lower + 1) + static_cast<uint32_t>(index - lower);
        rest = *end == ']' ? end + 1 : end;
    }
    offset += position * array.element->Stride();
    return array.element.get();
}

const Type* EnterMember(const Type& structure, const char*& rest, uint32_t& offset)
{
    std::string_view step = rest;
    step = step.substr(0, step.find_first_of(".[", 1));
    for (const Type::Member& member : structure.members)
    {
        if (step == "." + member.name)
        {
            rest += step.size();
            offset += member.offset;
            return member.type.get();
        }
    }
    return nullptr;
}
} // namespace

TypeRef Scalar(uint32_t typeClass, uint32_t size)
{
    return std::make_shared<Type>(Type{.typeClass = typeClass, .size = size});
}

TypeRef Bool()
{
    return Scalar(0, 1);
}

TypeRef Byte()
{
    return Scalar(2, 1);
}

TypeRef Int()
{
    return Scalar(7, 2);
}

TypeRef Dint()
{
    return Scalar(8, 4);
}

TypeRef Real()
{
    return Scalar(14, 4);
}

TypeRef String(uint32_t size)
{
    return Scalar(16, size);
}

TypeRef WString(uint32_t size)
{
    return Scalar(17, size);
}

TypeRef ArrayOf(TypeRef element, std::vector<std::pair<int32_t, int32_t>> bounds)
{
    uint32_t size = element->Stride();
    for (const auto& [lower, upper] : bounds)
        size *= static_cast<uint32_t>(int64_t{upper} - lower + 1);
    return std::make_shared<Type>(Type{Type::kArray, size, std::move(bounds), std::move(element)});
}

TypeRef Struct(std::vector<Type::Member> members)
{
    uint32_t size = 0;
    for (Type::Member& member : members)
    {
        member.offset = size;
        size += member.type->size;
    }
    return std::make_shared<Type>(Type{.typeClass = Type::kStructure, .size = size, .members = std::move(members)});
}

std::vector<Variable> Numbered(const std::string& prefix, size_t count, const TypeRef& type)
{
    std::vector<Variable> variables;
    while (variables.size() < count)
        variables.push_back({prefix + std::to_string(variables.size()), type});
    return variables;
}

Project::Project(const std::vector<Variable>& variables)
{
    for (const Variable& variable : variables)
        Add(variable);
}

void Project::Add(const Variable& variable)
{
    const std::string rootName = variable.name.substr(0, variable.name.find('.'));
    auto root = std::ranges::find(m_roots, rootName, &Root::name);
    if (root == m_roots.end())
        root = m_roots.insert(root, {rootName});
    Number(*variable.type, *root);

    Leaf& leaf =
        m_leaves[variable.name] = {variable, static_cast<uint32_t>(m_areas.size()), Bytes(variable.type->size)};
    m_areas.push_back(&leaf);
    MakeBranch(variable.name.substr(0, variable.name.rfind('.'))).leaves.push_back(&leaf);
}

const Project::Branch* Project::FindBranch(const std::string& name) const
{
    const auto branch = m_branches.find(name);
    return branch != m_branches.end() ? &branch->second : nullptr;
}

Project::Branch& Project::MakeBranch(const std::string& name)
{
    const auto [branch, isNew] = m_branches.try_emplace(name);
    if (const size_t dot = name.rfind('.'); isNew && dot != std::string::npos)
        MakeBranch(name.substr(0, dot)).branches.push_back(name.substr(dot + 1));
    return branch->second;
}

std::optional<Project::Place> Project::Find(const std::string& name)
{
    std::string_view leafName = name;
    auto found = m_leaves.find(leafName);
    for (; found == m_leaves.end(); found = m_leaves.find(leafName))
    {
        const size_t cut = leafName.find_last_of(".[");
        if (cut == std::string_view::npos)
            return std::nullopt;
        leafName = leafName.substr(0, cut);
    }

    Leaf& leaf = found->second;
    const Type* type = leaf.variable.type.get();
    uint32_t offset = 0;
    for (const char* rest = name.c_str() + leafName.size(); type != nullptr && *rest != '\0';)
        type = type->element ? EnterElement(*type, rest, offset) : EnterMember(*type, rest, offset);
    if (type == nullptr)
        return std::nullopt;
    return Place{&leaf, type->typeClass, std::span(leaf.memory).subspan(offset, type->size)};
}
} // namespace quorvin::test::plc
