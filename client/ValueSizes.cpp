#include "client/ValueSizes.h"

#include "client/OnlineAccess.h"

namespace quorvin
{
namespace
{

constexpr RTS_UI32 kRefusedVariableSize = 0xFFFFFFFF;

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
    {
        if (PlcSymbolDesc symbol; client.GetItem(names[i], &symbol) == RESULT_OK)
            sizes[i] = symbol.ulSize;
    }
    return sizes;
}

} // namespace quorvin
