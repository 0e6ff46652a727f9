// The exported functions that need no channel.
#include <algorithm>
#include <new>

#include "quorvin/Arti.h"
#include "support/Bytes.h"

static_assert(std::endian::native == std::endian::little, "ARTISwap converts for big-endian controllers only");

RTS_I32 ARTIGetVersion()
{
    return 0x02050301;
}

const char* ARTIGetVersionString()
{
    return "2.5.3.1";
}

ARTIResult ARTISwap(RTS_UI8 bMotorola, void* pField, RTS_I32 lSize)
{
    if (bMotorola != 0 && pField != nullptr && lSize > 0)
        std::ranges::reverse(AsMutableBytes(pField, lSize));
    return ARTI_OK;
}

ARTIResult ARTIGetBuffer(void** ppBuffer, RTS_I32 lSize)
{
    if (ppBuffer == nullptr || lSize < 0)
        return ARTI_ERR_FAILED;
    *ppBuffer = new (std::nothrow) std::byte[lSize];
    return *ppBuffer != nullptr ? ARTI_OK : ARTI_ERR_MEMORYFATAL;
}

ARTIResult ARTIDeleteBuffer(void** ppBuffer)
{
    if (ppBuffer == nullptr)
        return ARTI_ERR_FAILED;
    delete[] static_cast<std::byte*>(*ppBuffer);
    *ppBuffer = nullptr;
    return ARTI_OK;
}
