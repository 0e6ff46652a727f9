// Input: a symbol file. Whatever is accepted is sorted, can be walked as a host would, and finds each of its names.
#include <cstdlib>
#include <cstring>

#include "arti/symbols/SdbReader.h"

using namespace quorvin::arti;

namespace
{

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void WalkType(const SymARTITypeInfo& type, RTS_UI32 typeCount, size_t fileSize)
{
    if (type.ulTypeClass == TYPE_ARRAY)
    {
        // ulTypeClass decides what pDetail points to, so the cast must stay behind that check.
        // Type ids are indexes, so typeCount itself is already out of range.
        const auto* array = static_cast<const SymARTIArrayDetail*>(type.pDetail);
        Require(array->ulElementTypeId < typeCount && array->ulNumOfDimensions < fileSize);
    }
    else if (type.ulTypeClass == TYPE_STRUCT)
    {
        const auto* structure = static_cast<const SymARTIStructDetail*>(type.pDetail);
        for (const SymARTIStructMember& member : std::span(structure->pMembers, structure->ulNumOfMembers))
            Require(std::strlen(member.pszName) < fileSize);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool intact = ParseBinarySymFile(AsBytes(data, size)).has_value();
    std::optional<SymbolTable> table = ParseBinarySymFile(AsBytes(data, size), {.checkIntegrity = false});
    // Skipping the integrity check may only widen what is accepted: a file may pass the second
    // parse alone, but not the first alone.
    Require(table || !intact);
    if (!table)
        return 0;

    table->Sort();
    // Without a type list the count is 0, so nothing is walked and each symbol must have the type
    // NONE.
    const SymARTITypeList types = table->Types() != nullptr ? *table->Types() : SymARTITypeList{};
    for (const SymARTITypeInfo& type : std::span(types.pTypes, types.ulCount))
        WalkType(type, types.ulCount, size);
    for (RTS_UI32 i = 0; i < table->Count(); ++i)
    {
        const SymARTISymbolDesc& symbol = table->Symbols()[i];
        Require(symbol.ulTypeId < types.ulCount || std::strcmp(symbol.pszType, "NONE") == 0);
        // A miss becomes i + 1 and fails, while a duplicate name may be found earlier: at i = 3, a
        // hit at 2 passes and a miss gives 4.
        Require(table->Find(symbol.pszName).value_or(i + 1) <= i);
    }
    return 0;
}
