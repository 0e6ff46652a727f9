#include "client/ValueSizes.h"

#include "arti/symbols/DirectAddress.h"
#include "client/OnlineAccess.h"
#include "support/Text.h"

namespace quorvin
{
namespace
{

constexpr RTS_UI32 kRefusedVariableSize = 0xFFFFFFFF;

/// The older devices take direct addresses, which need no symbol; one that is named like an address yields no more than
/// that address holds.
ValueSize SizeByName(CQuorvin& client, const char* name)
{
    PlcSymbolDesc symbol;
    const bool listed = client.GetItem(name, &symbol) == RESULT_OK;
    if (const auto address = arti::ParseDirectAddress(TextOrEmpty(listed ? symbol.pszName : name)))
        return listed ? std::min(symbol.ulSize, address->size) : address->size;
    return listed ? ValueSize(RTS_UI32{symbol.ulSize}) : std::nullopt;
}

} // namespace

std::vector<ValueSize> QueryValueSizes(CQuorvin& client, const OnlineAccess& access, PlcVarListHandle hVarList,
                                       std::span<const char* const> names, RTS_UI32 first)
{
    const auto count = static_cast<RTS_UI32>(names.size());
    std::vector<ValueSize> sizes(count);

    const InterfaceType type = Connection::Of(client).m_deviceType;
    if (type == IT_GATEWAY3 || type == IT_ARTI3)
    {
        std::vector<RTS_UI32> reported(first + count);
        access.Call([&](CPLCComBase& device) { return device.GetValueSizes(hVarList, reported.data(), count, first); });
        for (RTS_UI32 i = 0; i < count; ++i)
            sizes[i] = reported[first + i] != kRefusedVariableSize ? reported[first + i] : 0;
        return sizes;
    }

    for (RTS_UI32 i = 0; i < count; ++i)
        sizes[i] = SizeByName(client, names[i]);
    return sizes;
}

} // namespace quorvin
