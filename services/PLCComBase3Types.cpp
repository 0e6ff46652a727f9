// The descriptions of types, their cache, and the names that a host sees.
#include "services/PLCComBase3.h"

#include "services/symbols/SymbolRequests.h"
#include "support/LowBits.h"

using namespace quorvin::online;

namespace
{

RTS_I32 RefuseTypeArguments(CPLCComBase3& device, TypeKey key, const void* output)
{
    device::TraceFailure(
        device,
        "CPLCComBase3: <-GetTypeDesc() Invalid parameter, ulInterface = %ld, ulTypeNode = %ld, ppTypedesc = %ld",
        key.typeInterface, key.typeNode, LowBits(output));
    return PLCCOM_FAILED;
}

} // namespace

RTS_I32 CPLCComBase3::GetTypeDesc(RTS_UI32 ulInterface, RTS_UI32 ulTypeNode, const TypeDesc** ppTypeDesc)
{
    const TypeKey key{ulInterface, ulTypeNode};
    if (ppTypeDesc == nullptr)
        return RefuseTypeArguments(*this, key, ppTypeDesc);

    const TypeLookup lookup = NoThrow(TypeLookup{.result = ERR_FAILED}, [&] { return LookUpType(key); });
    *ppTypeDesc = lookup.type;
    return lookup.result;
}

TypeLookup CPLCComBase3::LookUpType(TypeKey key)
{
    device::Trace(*this, "CPLCComBase3: ->GetTypeDesc()");
    TypeLookup lookup;
    if (key.typeInterface == kNoTypeInterface || key.typeNode == kNoTypeNode)
        return {.result = RefuseTypeArguments(*this, key, &lookup.type)};
    if (const auto cached = m_typeCache.find(key); cached != m_typeCache.end())
        return {.type = &cached->second};

    TypeDesc type{.key = key};
    lookup = RequestTypeDescription(*this, type, m_bClientAddressResolution);
    if (lookup.type != nullptr)
        lookup.type = &m_typeCache.emplace(key, std::move(type)).first->second;
    device::Trace(*this, "CPLCComBase3: <-GetTypeDesc() returns with result %d", lookup.result);
    return lookup;
}

const TypeDesc* CPLCComBase3::FindType(TypeKey key)
{
    const TypeDesc* type = nullptr;
    GetTypeDesc(key.typeInterface, key.typeNode, &type);
    return type;
}

void CPLCComBase3::GetTypeNameForList(const SymbolNode* pNode, TypeClass ulTypeClass, const char** ppszTypeName,
                                      RTS_UI32* pulTypeId)
{
    if (pNode == nullptr)
        NameType(ulTypeClass, 0, {}, ppszTypeName, pulTypeId);
    else
        NameType(ulTypeClass == TypeClass::None ? pNode->typeClass : ulTypeClass, pNode->size, pNode->type,
                 ppszTypeName, pulTypeId);
}

void CPLCComBase3::GetTypeName(const TypeDesc& typeDesc, const char** ppszTypeName, RTS_UI32* pulTypeId)
{
    NameType(typeDesc.typeClass, typeDesc.size, typeDesc.key, ppszTypeName, pulTypeId);
}

void CPLCComBase3::NameType(TypeClass typeClass, RTS_UI32 size, TypeKey key, const char** ppszTypeName,
                            RTS_UI32* pulTypeId)
{
    if (ppszTypeName == nullptr || pulTypeId == nullptr)
        return;
    IecType type = IecTypeOf(typeClass, size);
    if (typeClass == TypeClass::Array)
        NoThrow([&] { type = ArrayTypeOf(key); });
    *ppszTypeName = type.name;
    *pulTypeId = type.id;
}

// An array without descriptions is remembered too, or each symbol of that type would ask the PLC again.
IecType CPLCComBase3::ArrayTypeOf(TypeKey key)
{
    auto known = m_arrayTypes.find(key);
    if (known == m_arrayTypes.end())
    {
        const TypeDesc* array = FindType(key);
        const TypeDesc* element = array != nullptr ? FindType(array->ElementType()) : nullptr;
        const IecType unknown = IecTypeOf(TypeClass::Array, 0);
        ArrayType type = element != nullptr ? ArrayType{ArrayTypeName(*array, *element), ArrayTypeId(*element)}
                                            : ArrayType{unknown.name, unknown.id};
        known = m_arrayTypes.emplace(key, std::move(type)).first;
    }
    return {known->second.name.c_str(), known->second.id};
}
