#include "Components/CmpChecksum/CmpChecksum.h"

#include <array>

#include "Components/CM/ComponentFrame.h"
#include "support/ByteReader.h"

namespace
{

constexpr RTS_UI32 kCrc32Polynomial = 0xEDB88320; // reflected
constexpr RTS_UI16 kCrc16Polynomial = 0x1021;

/// Table n advances a byte that n further bytes follow, so that four bytes take one step. Every message of a channel
/// passes through here twice.
constexpr auto kCrc32Tables = [] {
    std::array<std::array<RTS_UI32, 256>, 4> tables{};
    for (RTS_UI32 byte = 0; byte < 256; ++byte)
    {
        RTS_UI32 crc = byte;
        for (auto& table : tables)
        {
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ ((crc & 1) != 0 ? kCrc32Polynomial : 0);
            table[byte] = crc;
        }
    }
    return tables;
}();

constexpr auto kCrc16Table = [] {
    std::array<RTS_UI16, 256> table{};
    for (RTS_UI32 byte = 0; byte < 256; ++byte)
    {
        RTS_UI32 crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc << 1) ^ ((crc & 0x8000) != 0 ? kCrc16Polynomial : 0);
        table[byte] = static_cast<RTS_UI16>(crc);
    }
    return table;
}();

ByteView DataOrNothing(const void* data, RTS_SIZE length)
{
    return AsBytes(data, data != nullptr ? length : 0);
}

} // namespace

RTS_UI32 CRC32Init()
{
    return 0xFFFFFFFF;
}

RTS_UI32 CRC32Update(RTS_UI32 crc, const void* data, RTS_SIZE length)
{
    return ~CRC32Update2(crc, data, length);
}

RTS_UI32 CRC32Finish(RTS_UI32 crc)
{
    return crc;
}

RTS_UI32 CRC32Update2(RTS_UI32 crc, const void* data, RTS_SIZE length)
{
    ByteReader in(DataOrNothing(data, length));
    while (in.Remaining() >= sizeof(crc))
    {
        crc ^= in.U32();
        crc = kCrc32Tables[3][crc & 0xFF] ^ kCrc32Tables[2][(crc >> 8) & 0xFF] ^ kCrc32Tables[1][(crc >> 16) & 0xFF] ^
              kCrc32Tables[0][crc >> 24];
    }
    while (!in.AtEnd())
        crc = (crc >> 8) ^ kCrc32Tables[0][(crc ^ in.U8()) & 0xFF];
    return crc;
}

RTS_UI32 CRC32Finish2(RTS_UI32 crc)
{
    return ~crc;
}

RTS_UI16 CRC16Init()
{
    return 0xFFFF;
}

RTS_UI16 CRC16Update(RTS_UI16 crc, const void* data, RTS_SIZE length)
{
    for (const std::byte byte : DataOrNothing(data, length))
        crc = static_cast<RTS_UI16>(((crc << 8) | std::to_integer<int>(byte)) ^ kCrc16Table[crc >> 8]);
    return crc;
}

RTS_UI16 CRC16Finish(RTS_UI16 crc)
{
    constexpr std::byte kAugmentation[2]{};
    return CRC16Update(crc, kAugmentation, sizeof(kAugmentation));
}

namespace
{

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&CRC32Init>("crc32init", kVersion3550, 0x5A1C3201),
    IecRow<&CRC32Update>("crc32update", kVersion3550),
    IecRow<&CRC32Update2>("crc32update2", kVersion3550),
    IecRow<&CRC32Finish>("crc32finish", kVersion3550, 0x5A1C3202),
    IecRow<&CRC16Init>("crc16init", kVersion3550, 0x5A1C1601),
    IecRow<&CRC16Update>("crc16update", kVersion3550),
    IecRow<&CRC16Finish>("crc16finish", kVersion3550, 0x5A1C1602),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(CRC32Init),    C_ROW(CRC32Update),  C_ROW(CRC32Finish),
    C_ROW(CRC32Update2), C_ROW(CRC32Finish2), C_ROW(CRC16Init),
    C_ROW(CRC16Update),  C_ROW(CRC16Finish),  {},
};

constinit ComponentFrame g_frame(CMPID_CmpChecksum, kIecFunctions, kFunctions);

RTS_RESULT CmpChecksumExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT CmpChecksum__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = CmpChecksumExportFunctions});
}
