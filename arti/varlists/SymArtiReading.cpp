// The exported functions that read variable lists.
#include "arti/varlists/VarList.h"
#include "support/Result.h"

using namespace quorvin::arti;

RTS_UI8 SymARTISendVarListMP(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout, SymARTIVarList* hVarList,
                             RTS_UI32 ulFlags)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        const auto list = SymARTIVarList::Find(call, hVarList);
        return list != nullptr && list->StartRead(call, callFlags, ulTimeout, ulFlags);
    });
}

RTS_UI8 SymARTISendVarList(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout, SymARTIVarList* hVarList)
{
    return SymARTISendVarListMP(channel, callFlags, ulTimeout, hVarList, CF_WRITE_CONSISTENCE);
}

RTS_UI8 SymARTIUpdateVarListBlocks(ARTIChannel channel, RTS_UI32 ulTimeout, SymARTIVarList* hVarList)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        if (SymARTIVarList::Find(call, hVarList) == nullptr)
            return false;
        const Transfer& read = call.Record()->read;
        return !read.active || read.list->FinishRead(call, ulTimeout);
    });
}

RTS_UI8 SymARTIGetValues(ARTIChannel channel, SymARTIVarList* hVarList, SymARTIValue*** pppValues, RTS_UI32* pulCount)
{
    SetOptional(pppValues, nullptr);
    SetOptional(pulCount, 0);
    return RunSymCall(channel, [&](const SymCall& call) {
        if (pppValues == nullptr || pulCount == nullptr)
            return call.Fail(SYMARTI_BAD_COMM);
        const auto list = SymARTIVarList::Find(call, hVarList);
        return list != nullptr && list->GetValues(call, *pppValues, *pulCount);
    });
}

RTS_UI8 SymARTIUpdateVarListMP(ARTIChannel channel, RTS_UI32 ulTimeout, SymARTIVarList* hVarList,
                               SymARTIValue*** pppValues, RTS_UI32* pulCount, RTS_UI32 ulFlags)
{
    SetOptional(pppValues, nullptr);
    SetOptional(pulCount, 0);
    return SymARTISendVarListMP(channel, ARTI_SYNCHRONOUS, ulTimeout, hVarList, ulFlags) &&
           SymARTIUpdateVarListBlocks(channel, ulTimeout, hVarList) &&
           SymARTIGetValues(channel, hVarList, pppValues, pulCount);
}

RTS_UI8 SymARTIUpdateVarList(ARTIChannel channel, RTS_UI32 ulTimeout, SymARTIVarList* hVarList,
                             SymARTIValue*** pppValues, RTS_UI32* pulCount)
{
    return SymARTIUpdateVarListMP(channel, ulTimeout, hVarList, pppValues, pulCount, 0);
}

RTS_UI8 SymARTIUpdateVarListExt(ARTIChannel channel, RTS_UI32 ulTimeout, SymARTIVarList* hVarList,
                                SymARTISymbolValue* pPairsOut, RTS_UI32* pulCount)
{
    SetOptional(pulCount, 0);
    return RunSymCall(channel, [&](const SymCall& call) {
        const auto list = SymARTIVarList::Find(call, hVarList);
        if (list == nullptr || pPairsOut == nullptr)
            return call.Fail(SYMARTI_BAD_COMM);
        for (size_t i = 0; i < list->Count(); ++i)
        {
            if (list->SymbolOf(i) == nullptr)
                return call.Fail(SYMARTI_SYMBOLS_CHANGED);
        }

        SymARTIValue** values = nullptr;
        if (!SymARTIUpdateVarList(channel, ulTimeout, hVarList, &values, pulCount))
            return false;
        for (size_t i = 0; i < list->Count(); ++i)
            pPairsOut[i] = {list->SymbolOf(i), values[i]};
        return true;
    });
}
