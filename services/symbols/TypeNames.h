// What a host is told about a symbol: IEC type names and ids, and the access letter.
#pragma once

#include "quorvin/Symbols.h"
#include "services/symbols/SymbolNode.h"

namespace quorvin::online
{

struct IecType
{
    const char* name;
    RTS_UI32 id;
};

/// `size` tells the width of a pointer or an enumeration. An array is given as one of unknown bounds and elements.
IecType IecTypeOf(TypeClass typeClass, RTS_UI32 size);

/// Such as "ARRAY [1..3, 0..1] OF INT".
std::string ArrayTypeName(const TypeDesc& array, const TypeDesc& element);
RTS_UI32 ArrayTypeId(const TypeDesc& element);

/// A record that points to `name` and has no type yet.
PlcSymbolDesc UntypedSymbolDesc(const char* name, RTS_UI32 size, Access access);

} // namespace quorvin::online
