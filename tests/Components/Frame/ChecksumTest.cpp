#include <gtest/gtest.h>

#include "Components/CmpChecksum/CmpChecksum.h"

namespace
{

constexpr char kDigits[] = "123456789";
constexpr size_t kDigitCount = 9;

TEST(Checksum, GivesTheCatalogueValuesWhereverTheDataIsSplit)
{
    for (size_t split = 0; split <= kDigitCount; ++split)
    {
        SCOPED_TRACE(split);
        const RTS_UI32 crc32 = CRC32Update2(CRC32Init(), kDigits, split);
        EXPECT_EQ(CRC32Finish2(CRC32Update2(crc32, kDigits + split, kDigitCount - split)), 0xCBF43926);
        const RTS_UI16 crc16 = CRC16Update(CRC16Init(), kDigits, split);
        EXPECT_EQ(CRC16Finish(CRC16Update(crc16, kDigits + split, kDigitCount - split)), 0xE5CC);
    }
}

TEST(Checksum, TheOnePieceFormInvertsInItsUpdate)
{
    EXPECT_EQ(CRC32Update(CRC32Init(), kDigits, kDigitCount), 0xCBF43926);
    EXPECT_EQ(CRC32Finish(0xCBF43926), 0xCBF43926);
}

} // namespace
