/*
 * Builds the settings of one port from the configuration and writes a changed local address back.
 * Read first decides which set of keys serves the port, and Keys then forms each name accordingly.
 * The key of the local address is kept in the result, so that SetLocalAddress later writes to the
 * place that was read.
 */
#include "Components/CmpBlkDrvCom/Settings.h"

#include "Components/CmpSettings/CmpSettings.h"
#include "support/Format.h"

namespace blkdrv::com
{
namespace
{

constexpr char kSection[] = "CmpBlkDrvCom";
constexpr RTS_I32 kDefaultPort = 1;
constexpr RTS_I32 kDefaultBaudRate = 57600;
constexpr RTS_UI32 kQueueSize = 1024;
constexpr RTS_UI8 kBroadcastAddress = 255;
constexpr RTS_I32 kDecimal = 10;

/// The keys of one port: with its index, or the fewer ones without that serve for port 0.
struct Keys
{
    // For index 2, "Baudrate" becomes "Com.2.Baudrate"; without an index it stays "Baudrate".
    std::string operator()(const char* word) const { return index ? Format("%s.%d.%s", "Com", *index, word) : word; }

    RTS_I32 Int(const char* word, RTS_I32 fallback) const
    {
        return SettgIntOr(kSection, (*this)(word).c_str(), fallback);
    }
    // Without an index the setting is not looked up at all, and the fallback holds.
    RTS_I32 IndexedInt(const char* word, RTS_I32 fallback) const { return index ? Int(word, fallback) : fallback; }

    std::optional<int> index;
};

LineMode ReadMode(const Keys& keys)
{
    // Half duplex wins when both settings are on.
    if (keys.Int("HalfDuplexAutoNegotiate", 0) != 0)
        return LineMode::HalfDuplex;
    return keys.Int("EnableAutoAddressing", 0) != 0 ? LineMode::AutoAddressing : LineMode::Plain;
}

} // namespace

std::optional<PortSettings> PortSettings::Read(int index)
{
    Keys keys{index};
    RTS_I32 port = 0;
    // The port key decides whether an indexed port exists. Only port 0 may lack it; it then drops
    // the index for all later lookups, so this must come before the settings are filled in.
    if (SettgGetIntValue(kSection, keys("Port").c_str(), &port, 0) != ERR_OK)
    {
        if (index != 0)
            return std::nullopt;
        keys = {};
        port = keys.Int("ComPort", kDefaultPort);
    }

    PortSettings settings{
        .com = {.port = static_cast<RTS_UI16>(port),
                .stopBits = static_cast<RTS_UI8>(keys.IndexedInt("Stopbit", kComOneStopBit)),
                .parity = static_cast<RTS_UI8>(keys.IndexedInt("Parity", kComNoParity)),
                .baudRate = static_cast<RTS_UI32>(keys.Int("Baudrate", kDefaultBaudRate)),
                .timeoutMs = static_cast<RTS_UI32>(keys.IndexedInt("PortTimeout", 0)),
                .bufferSize = kQueueSize},
        .toggleRts = keys.IndexedInt("EnableRtsToggleHandshake", 0) != 0,
        .mode = ReadMode(keys),
        .localAddress = static_cast<RTS_UI8>(keys.Int("LocalAddress", port)),
        .localAddressKey = keys("LocalAddress"),
        .name = SettgFindString(kSection, keys("Name").c_str()).value_or(Format("COM<%d>", port)),
    };
    // The broadcast address cannot belong to one port, so 0 replaces it, in the stored settings
    // too. A configured -1 also ends up here, since the cast turns it into 255.
    if (settings.localAddress == kBroadcastAddress)
        settings.SetLocalAddress(0);
    return settings;
}

void PortSettings::SetLocalAddress(RTS_UI8 address)
{
    localAddress = address;
    SettgSetIntValue(kSection, localAddressKey.c_str(), address, kDecimal);
}

} // namespace blkdrv::com
