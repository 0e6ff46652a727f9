#include "client/ValueSizes.h"

namespace quorvin
{
namespace
{

constexpr RTS_UI32 kRefusedSize = 0xFFFFFFFF;

} // namespace

ValueSizes FindValueSizes(CQuorvin& client, PlcVarListHandle list, std::span<const char* const> names, RTS_UI32 first)
{
    const auto count = static_cast<RTS_UI32>(names.size());
    std::vector<RTS_UI32> reported(size_t{first} + count);
    CPLCComBase* device = client.GetPlcCom();
    const bool fromDevice =
        device != nullptr && device->GetValueSizes(list, reported.data(), count, first) == PLCCOM_OK;

    ValueSizes sizes(count);
    for (RTS_UI32 i = 0; i < count; ++i)
    {
        if (fromDevice)
            sizes[i] = reported[first + i] != kRefusedSize ? reported[first + i] : 0;
        else if (PlcSymbolDesc symbol; client.GetItem(names[i], &symbol) == RESULT_OK)
            sizes[i] = symbol.ulSize;
    }
    return sizes;
}

} // namespace quorvin
