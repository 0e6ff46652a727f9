// Input: a byte with a bit for each variable that counts as written, then the PLC's replies to a full read, to reads of
// changes and to writes. See ScriptedReplies. The definition is fixed: a PLC may name any size, and have it allocated.
#include <cstdlib>

#include "services/VariableTags.h"
#include "tests/fuzz/ScriptedReplies.h"

using namespace quorvin::online;

namespace
{

/// Two chained lists of three. A variable's handle is its index plus 1.
constexpr RTS_UI32 kSizes[] = {4, IecVarEntry::kRefused, 40, 0, 2, IecVarEntry::kRefused};
constexpr RTS_UI32 kCount = std::size(kSizes);
constexpr RTS_UI32 kPerList = 3;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

class ScriptedLists : public ScriptedReplies
{
public:
    using ScriptedReplies::ScriptedReplies;

    PlcComResult SendService3(ByteView request, ByteView& reply) override
    {
        if (m_defined == kCount)
            return ScriptedReplies::SendService3(request, reply);

        Request answer(m_answer, device::ByteOrder(m_bMotorola), 0,
                       {kDefineList.group | kReplyGroupBit, kDefineList.id});
        answer.Number(kTagListId, m_defined).Begin(TAG_IECVARACC_RESULT).U16(kPlcMoreToCome).End();
        for (const RTS_UI32 size : std::span(kSizes).subspan(m_defined, kPerList))
        {
            ++m_defined;
            if (size == IecVarEntry::kRefused)
                answer.Begin(TAG_IECVARACC_VAR_ERROR).U16(kPlcSizeMismatch).End();
            else
                answer.Begin(kTagVariable).U32(0).U32(size).U32(m_defined).End();
        }
        reply = answer.Finish();
        return PLCCOM_OK;
    }

private:
    RTS_UI32 m_defined = 0;
    alignas(4) std::array<std::byte, 200> m_answer{};
};

void CheckChanges(CPLCComBase& plc, PlcVarListHandle list, RTS_UI32* flags)
{
    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    RTS_UI32* changed = nullptr;
    RTS_UI32 changedCount = 0;
    Require(plc.GetChangedValues(list, flags, &values, &count, &changed, &changedCount) == PLCCOM_OK);
    Require(count == kCount && AreAscendingIndices({changed, changedCount}, count));
    for (RTS_UI32 i = 0; i < count; ++i)
        Require(kSizes[i] != IecVarEntry::kRefused || values[i]->bValid == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader input(AsBytes(data, size));
    const RTS_UI8 written = input.U8();
    ScriptedLists plc(input);
    const std::vector<const char*> names(kCount, "A.n");
    PlcVarListHandle list = plc.DefineVarList(names.data(), kCount, 1);
    Require(list != nullptr);

    std::vector<RTS_UI32> flagStore(kCount);
    RTS_UI32* flags = written != 0 ? flagStore.data() : nullptr;
    for (int round = 0; round < 3; ++round)
    {
        for (RTS_UI32 i = 0; i < kCount; ++i)
            flagStore[i] |= written >> i & PLCCOM_VAR_WRITTEN;
        plc.SendVarList(list, RTS_INVALID_HANDLE, RTS_INVALID_HANDLE, nullptr, 1, flags);
        CheckChanges(plc, list, flags);
    }

    const std::vector<RTS_UI8> value(1500);
    const RTS_UI8* values[] = {value.data(), value.data()};
    const RTS_UI32 sizes[] = {4, 1500};
    plc.WriteVars(names.data(), 2, values, sizes);
    return 0;
}
