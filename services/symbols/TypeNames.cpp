#include "services/symbols/TypeNames.h"

#include "support/Format.h"

namespace quorvin::online
{
namespace
{

constexpr RTS_UI32 OfKind(RTS_UI32 kind, RTS_UI32 type)
{
    return kind | type;
}

constexpr std::pair<TypeClass, IecType> kTypesOfAnySize[] = {
    {TypeClass::Bool, {"BOOL", IEC_TYPE_BOOL}},
    {TypeClass::Bit, {"BIT", IEC_TYPE_BIT}},
    {TypeClass::Byte, {"BYTE", IEC_TYPE_BYTE}},
    {TypeClass::Word, {"WORD", IEC_TYPE_WORD}},
    {TypeClass::Dword, {"DWORD", IEC_TYPE_DWORD}},
    {TypeClass::Lword, {"LWORD", IEC_TYPE_LWORD}},
    {TypeClass::Sint, {"SINT", IEC_TYPE_SINT}},
    {TypeClass::Int, {"INT", IEC_TYPE_INT}},
    {TypeClass::Dint, {"DINT", IEC_TYPE_DINT}},
    {TypeClass::Lint, {"LINT", IEC_TYPE_LINT}},
    {TypeClass::Usint, {"USINT", IEC_TYPE_USINT}},
    {TypeClass::Uint, {"UINT", IEC_TYPE_UINT}},
    {TypeClass::Udint, {"UDINT", IEC_TYPE_UDINT}},
    {TypeClass::Ulint, {"ULINT", IEC_TYPE_ULINT}},
    {TypeClass::Real, {"REAL", IEC_TYPE_REAL}},
    {TypeClass::Lreal, {"LREAL", IEC_TYPE_LREAL}},
    {TypeClass::String, {"STRING", IEC_TYPE_STRING}},
    {TypeClass::Wstring, {"WSTRING", IEC_TYPE_WSTRING}},
    {TypeClass::Time, {"TIME", IEC_TYPE_TIME}},
    {TypeClass::Date, {"DATE", IEC_TYPE_DATE}},
    {TypeClass::DateAndTime, {"DT", IEC_TYPE_DT}},
    {TypeClass::TimeOfDay, {"TOD", IEC_TYPE_TOD}},
    {TypeClass::Ltime, {"LTIME", IEC_TYPE_LTIME}},
    {TypeClass::Array, {"ARRAY", OfKind(IEC_KIND_ARRAY, IEC_TYPE_USER_DEFINED)}},
    {TypeClass::Structure, {"DATA", OfKind(IEC_KIND_DATA, IEC_TYPE_BYTE)}},
};

char AccessLetter(Access access)
{
    switch (access)
    {
    case Access::Read:
        return PLC_ACCESS_READ;
    case Access::Write:
        return PLC_ACCESS_WRITE;
    case Access::ReadWrite:
        return PLC_ACCESS_BOTH;
    default:
        return PLC_ACCESS_NONE;
    }
}

} // namespace

IecType IecTypeOf(TypeClass typeClass, RTS_UI32 size)
{
    if (typeClass == TypeClass::Pointer || typeClass == TypeClass::Reference)
    {
        return {typeClass == TypeClass::Pointer ? "POINTER" : "REF",
                OfKind(IEC_KIND_POINTER, size == sizeof(RTS_UI16) ? IEC_TYPE_WORD : IEC_TYPE_DWORD)};
    }
    if (typeClass == TypeClass::Enum)
        return {"ENUM", OfKind(IEC_KIND_ENUM, size == sizeof(RTS_UI32) ? IEC_TYPE_DWORD : IEC_TYPE_WORD)};

    for (const auto& [known, type] : kTypesOfAnySize)
    {
        if (known == typeClass)
            return type;
    }
    return {"NONE", IEC_TYPE_USER_DEFINED};
}

std::string ArrayTypeName(const TypeDesc& array, const TypeDesc& element)
{
    const char* of = IecTypeOf(element.typeClass, element.size).name;
    const auto& [x, y, z] = array.bounds;
    if (array.dimensions == 1)
        return Format("ARRAY [%d..%d] OF %s", x.lower, x.upper, of);
    if (array.dimensions == 2)
        return Format("ARRAY [%d..%d, %d..%d] OF %s", x.lower, x.upper, y.lower, y.upper, of);
    return Format("ARRAY [%d..%d, %d..%d, %d..%d] OF %s", x.lower, x.upper, y.lower, y.upper, z.lower, z.upper, of);
}

RTS_UI32 ArrayTypeId(const TypeDesc& element)
{
    if (element.typeClass == TypeClass::Array)
        return OfKind(IEC_KIND_UNTYPED_ARRAY, IEC_TYPE_BYTE);
    return OfKind(IEC_KIND_ARRAY, IecTypeOf(element.typeClass, element.size).id);
}

PlcSymbolDesc UntypedSymbolDesc(const char* name, RTS_UI32 size, Access access)
{
    PlcSymbolDesc symbol;
    symbol.pszName = name;
    symbol.ulSize = size;
    symbol.szAccess[0] = AccessLetter(access);
    return symbol;
}

} // namespace quorvin::online
