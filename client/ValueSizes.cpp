#include "client/ValueSizes.h"

#include "client/OnlineAccess.h"
#include "support/DirectAddress.h"
#include "support/NameIndex.h"

namespace quorvin
{
namespace
{

constexpr RTS_UI32 kRefusedVariableSize = 0xFFFFFFFF;

/// From this many names on, indexing an unsorted symbol list costs less than searching it for each.
constexpr size_t kNamesWorthAnIndex = 16;

/// The device's symbols if CQuorvin::GetItem would have to walk them to find this name; else none.
std::span<const PlcSymbolDesc> UnsortedSymbols(CQuorvin& client, const OnlineAccess& access, const char* name)
{
    PlcSymbolDesc symbol;
    PlcSymbolDesc* symbols = nullptr;
    RTS_UI32 count = 0;
    if (access.Call([&](CPLCComBase& device) { return device.GetSymbol(name, &symbol); }) != PLCCOM_NOT_SUPPORTED ||
        access.Device()->IsSymbolListSorted() != 0 || client.GetAllItems(&symbols, &count) != RESULT_OK)
        return {};
    return {symbols, count};
}

/// The older devices take direct addresses, which need no symbol; one that is named like an address yields no more than
/// that address holds.
ValueSize SizeOf(const char* name, const PlcSymbolDesc* symbol)
{
    if (const auto address = ParseDirectAddress(TextOrEmpty(symbol != nullptr ? symbol->pszName : name)))
        return symbol != nullptr ? std::min(RTS_UI32{symbol->ulSize}, address->size) : address->size;
    return symbol != nullptr ? ValueSize(RTS_UI32{symbol->ulSize}) : std::nullopt;
}

std::vector<ValueSize> SizesOfSymbols(CQuorvin& client, const OnlineAccess& access, std::span<const char* const> names)
{
    std::span<const PlcSymbolDesc> unsorted;
    if (names.size() >= kNamesWorthAnIndex)
        unsorted = UnsortedSymbols(client, access, names.front());
    const NameIndex index(unsorted.size(), [&](size_t i) { return TextOrEmpty(unsorted[i].pszName); });

    std::vector<ValueSize> sizes(names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        PlcSymbolDesc symbol;
        if (const std::optional<uint32_t> position = index.Find(names[i]))
            sizes[i] = SizeOf(names[i], &unsorted[*position]);
        else
            sizes[i] = SizeOf(names[i], client.GetItem(names[i], &symbol) == RESULT_OK ? &symbol : nullptr);
    }
    return sizes;
}

} // namespace

std::vector<ValueSize> QueryValueSizes(CQuorvin& client, const OnlineAccess& access, PlcVarListHandle hVarList,
                                       std::span<const char* const> names, RTS_UI32 first)
{
    const InterfaceType type = Connection::Of(client).m_deviceType;
    if (type != IT_GATEWAY3 && type != IT_ARTI3)
        return SizesOfSymbols(client, access, names);

    const auto count = static_cast<RTS_UI32>(names.size());
    std::vector<RTS_UI32> reported(first + count);
    access.Call([&](CPLCComBase& device) { return device.GetValueSizes(hVarList, reported.data(), count, first); });
    std::ranges::replace(reported, kRefusedVariableSize, RTS_UI32{0});
    return {reported.end() - static_cast<std::ptrdiff_t>(count), reported.end()};
}

} // namespace quorvin
