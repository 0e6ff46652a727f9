// CmpChecksum: the CRC-32 of IEEE 802.3 and the 16-bit CCITT CRC in its augmented form.
#pragma once

#include "quorvin/Component.h"

extern "C" QUORVIN_API RTS_RESULT CmpChecksum__Entry(ComponentInitStruct* init);

RTS_UI32 CRC32Init();

/// For data in one piece: the result is already inverted, so it does not chain, and CRC32Finish changes nothing.
RTS_UI32 CRC32Update(RTS_UI32 crc, const void* data, RTS_SIZE length);
RTS_UI32 CRC32Finish(RTS_UI32 crc);

/// For data in any number of pieces.
RTS_UI32 CRC32Update2(RTS_UI32 crc, const void* data, RTS_SIZE length);
RTS_UI32 CRC32Finish2(RTS_UI32 crc);

RTS_UI16 CRC16Init();
RTS_UI16 CRC16Update(RTS_UI16 crc, const void* data, RTS_SIZE length);
RTS_UI16 CRC16Finish(RTS_UI16 crc);
