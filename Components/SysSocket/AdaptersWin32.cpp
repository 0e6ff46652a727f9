#include <algorithm>
#include <cstring>

#include <winsock2.h>

#include <iphlpapi.h>

#include "Components/SysSocket/SocketOs.h"

namespace sock::os
{
namespace
{

constexpr ULONG kAddressesSize = 16384;
constexpr ULONG kInformationSize = 4096;

/// The linked list that an IP helper function writes into a buffer.
template <typename Node>
class NodeList
{
public:
    /// Asks a second time when the first buffer was too small.
    template <typename Query>
    bool Read(ULONG size, Query query)
    {
        ULONG status = query(Reserve(size), &size);
        if (status == ERROR_BUFFER_OVERFLOW)
            status = query(Reserve(size), &size);
        if (status != ERROR_SUCCESS)
            m_nodes.clear();
        return status == ERROR_SUCCESS || status == ERROR_NO_DATA;
    }

    const Node* First() const { return m_nodes.empty() ? nullptr : m_nodes.data(); }

private:
    Node* Reserve(ULONG size)
    {
        m_nodes.resize(size / sizeof(Node) + 1);
        return m_nodes.data();
    }

    std::vector<Node> m_nodes;
};

std::u16string ToText(const wchar_t* text)
{
    const std::wstring_view view = text != nullptr ? text : L"";
    return {view.begin(), view.end()};
}

RTS_UI16 TypeOf(UINT interfaceType)
{
    switch (interfaceType)
    {
    case IF_TYPE_SOFTWARE_LOOPBACK:
        return kAdapterTypeLoopback;
    case IF_TYPE_PPP:
        return kAdapterTypePpp;
    case IF_TYPE_IEEE80211:
        return kAdapterTypeWireless;
    default:
        return kAdapterTypeOther;
    }
}

RTS_UI32 IpOrAny(const IP_ADDRESS_STRING& text)
{
    return text.String[0] != '\0' ? ParseIp(text.String) : kIpAny;
}

Adapter Describe(const IP_ADAPTER_INFO& information, const IP_ADAPTER_ADDRESSES& details)
{
    Adapter adapter{.name = ToText(details.FriendlyName),
                    .description = ToText(details.Description),
                    .type = TypeOf(details.IfType),
                    .down = details.OperStatus != IfOperStatusUp && details.OperStatus != IfOperStatusUnknown,
                    .dhcp = information.DhcpEnabled != 0,
                    .index = information.Index,
                    .gateway = IpOrAny(information.GatewayList.IpAddress)};
    std::copy_n(information.Address, std::min<size_t>(information.AddressLength, sizeof(adapter.mac)), adapter.mac);
    for (const IP_ADDR_STRING* address = &information.IpAddressList; address != nullptr; address = address->Next)
        adapter.addresses.push_back({IpOrAny(address->IpAddress), IpOrAny(address->IpMask), address->Context});
    return adapter;
}

bool AddAddress(RTS_UI32 adapterIndex, RTS_UI32 ip, RTS_UI32 mask)
{
    ULONG context = 0;
    ULONG instance = 0;
    return AddIPAddress(ip, mask, adapterIndex, &context, &instance) == NO_ERROR;
}

} // namespace

bool QueryAdapters(std::vector<Adapter>& adapters)
{
    const auto getAddresses = [](IP_ADAPTER_ADDRESSES* buffer, ULONG* size) {
        constexpr ULONG kSkipped = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
        return GetAdaptersAddresses(AF_INET, kSkipped, nullptr, buffer, size);
    };
    NodeList<IP_ADAPTER_ADDRESSES> allDetails;
    NodeList<IP_ADAPTER_INFO> allInformation;
    if (!allDetails.Read(kAddressesSize, getAddresses) || !allInformation.Read(kInformationSize, GetAdaptersInfo))
        return false;

    for (const auto* information = allInformation.First(); information != nullptr; information = information->Next)
    {
        const auto* details = allDetails.First();
        while (details != nullptr && std::strcmp(details->AdapterName, information->AdapterName) != 0)
            details = details->Next;
        if (details != nullptr)
            adapters.push_back(Describe(*information, *details));
    }
    return true;
}

RTS_RESULT ReplaceAddress(RTS_UI32 adapterIndex, const AdapterAddress& old, RTS_UI32 ip, RTS_UI32 mask)
{
    if (DeleteIPAddress(old.context) != NO_ERROR)
        return ERR_FAILED;
    if (AddAddress(adapterIndex, ip, mask))
        return ERR_OK;
    AddAddress(adapterIndex, old.ip, old.mask);
    return ERR_FAILED;
}

} // namespace sock::os
