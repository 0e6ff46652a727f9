#include "Components/CmpRouter/Addressing.h"

namespace router
{

bool EndsInOnes(ByteView address, size_t bits)
{
    if (bits == 0 || bits > address.size() * kByteBits)
        return false;
    for (size_t bit = 0; bit < bits; ++bit)
    {
        if ((address[address.size() - 1 - bit / kByteBits] >> bit % kByteBits & std::byte{1}) == std::byte{0})
            return false;
    }
    return true;
}

NodeAddress RightAligned(const BlockAddress& address)
{
    const ByteView bytes = AddressBytes(address);
    return JoinAddress({ByteView(kZeroWord).first(bytes.size() % kWordSize), bytes}).value_or(NodeAddress{});
}

std::optional<NodeAddress> JoinWithSelector(ByteView head, SubnetSelector selector, ByteView tail, bool nibbleIsFree)
{
    std::optional<NodeAddress> address =
        JoinAddress({head, nibbleIsFree && !tail.empty() ? ByteView() : kZeroWord, tail});
    if (address)
        SetSelector(MutableBytes(*address)[head.size()], selector);
    return address;
}

} // namespace router
