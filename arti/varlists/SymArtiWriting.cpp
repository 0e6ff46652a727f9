// The exported functions that write variables.
#include "arti/varlists/VarList.h"

using namespace quorvin::arti;

namespace
{

bool WriteWholeList(const SymCall& call, RTS_UI32 timeout, SymARTIVarList& list, const RTS_UI8* const* values,
                    RTS_UI32 flags)
{
    if (!list.StartWrite(call, ARTI_SYNCHRONOUS, timeout, values, flags))
        return call.TraceFailure("   SymARTIWriteVarListMP(): -> SymARTISendWriteVarListMP() failed");
    return list.FinishWrite(call, SymARTIVarList::Unanswered::Fails) ||
           call.TraceFailure("   SymARTIWriteVarListMP(): -> SymARTIUpdateWriteVarListBlocks() failed");
}

} // namespace

RTS_UI8 SymARTISendWriteVarListMP(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                  SymARTIVarList* hVarList, const RTS_UI8* const* ppValues, RTS_UI32 ulFlags)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        const auto list = SymARTIVarList::Find(call, hVarList);
        if (list == nullptr || ppValues == nullptr)
            return call.Fail(SYMARTI_BAD_COMM);
        return list->StartWrite(call, callFlags, ulTimeout, ppValues, ulFlags);
    });
}

RTS_UI8 SymARTISendWriteVarList(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                SymARTIVarList* hVarList, const RTS_UI8* const* ppValues)
{
    return SymARTISendWriteVarListMP(channel, callFlags, ulTimeout, hVarList, ppValues, CF_WRITE_CONSISTENCE);
}

RTS_UI8 SymARTIWriteResult(ARTIChannel channel)
{
    return RunSymCall(channel, [](const SymCall& call) {
        const auto& record = call.Record();
        if (record == nullptr || record->closed || record->lastWriteList == nullptr)
            return call.Fail(SYMARTI_BAD_COMM);
        const bool written = record->lastWriteList->FinishWrite(call, SymARTIVarList::Unanswered::StaysActive);
        if (!record->write.active)
            record->lastWriteList = nullptr;
        return written;
    });
}

RTS_UI8 SymARTIWriteVarListMP(ARTIChannel channel, ARTICallFlags /*callFlags*/, RTS_UI32 ulTimeout,
                              SymARTIVarList* hVarList, const RTS_UI8* const* ppValues, RTS_UI32 ulFlags)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        const auto list = SymARTIVarList::Find(call, hVarList);
        if (list == nullptr || ppValues == nullptr)
        {
            call.TraceFailure("   SymARTIWriteVarListMP(): invalid handle");
            return call.Fail(SYMARTI_BAD_COMM);
        }
        if (list->HasReducedSizes())
        {
            call.TraceFailure("   SymARTIWriteVarListMP(): ulWriteMode == FULL but reduced write size");
            return call.Fail(SYMARTI_WRITE_MODE);
        }
        return WriteWholeList(call, ulTimeout, *list, ppValues, ulFlags);
    });
}

RTS_UI8 SymARTIWriteVarList(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout, SymARTIVarList* hVarList,
                            const RTS_UI8* const* ppValues)
{
    return SymARTIWriteVarListMP(channel, callFlags, ulTimeout, hVarList, ppValues, CF_WRITE_CONSISTENCE);
}

RTS_UI8 SymARTIWriteVarListExtMP(ARTIChannel channel, ARTICallFlags /*callFlags*/, RTS_UI32 ulTimeout,
                                 SymARTIVarList* hVarList, const SymARTISizedValue* pPairs, RTS_UI32 ulFlags)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        const auto list = SymARTIVarList::Find(call, hVarList);
        if (list == nullptr || pPairs == nullptr || !list->IsWritable())
            return call.Fail(SYMARTI_BAD_COMM);
        if (!list->HasReducedSizes())
        {
            call.TraceFailure("   SymARTIWriteVarListMP(): ulWriteMode == REDUCED but no reduced sizes");
            return call.Fail(SYMARTI_WRITE_MODE);
        }
        std::vector<const RTS_UI8*> values;
        for (const SymARTISizedValue& pair : std::span(pPairs, list->Count()))
            values.push_back(static_cast<const RTS_UI8*>(pair.pValue));
        return WriteWholeList(call, ulTimeout, *list, values.data(), ulFlags);
    });
}

RTS_UI8 SymARTIWriteVarListExt(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                               SymARTIVarList* hVarList, const SymARTISizedValue* pPairs)
{
    return SymARTIWriteVarListExtMP(channel, callFlags, ulTimeout, hVarList, pPairs, CF_WRITE_CONSISTENCE);
}

RTS_UI8 SymARTIWriteVarsMP(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                           const char* const* ppszNames, RTS_UI32 ulCount, const RTS_UI8* const* ppValues,
                           RTS_UI32 ulFlags)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        // With CF_WRITE_CONSISTENCE, a list of several messages is already refused here.
        SymARTIVarList* list =
            SymARTIDefineVarListMP(channel, ulTimeout, ppszNames, ulCount, SYMARTI_MODE_WRITE, ulFlags);
        if (list == nullptr)
            return call.TraceFailure("SymARTIWriteVarsMP(): -> SymARTIDefineVarListMP() failed, hVarList = NULL");
        const bool written = SymARTIWriteVarListMP(channel, callFlags, ulTimeout, list, ppValues, ulFlags);
        SymARTIDeleteVarList(channel, list);
        return written || call.TraceFailure("SymARTIWriteVarsMP(): SymARTIWriteVarListMP() failed");
    });
}

RTS_UI8 SymARTIWriteVars(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout, const char* const* ppszNames,
                         RTS_UI32 ulCount, const RTS_UI8* const* ppValues)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        return SymARTIWriteVarsMP(channel, callFlags, ulTimeout, ppszNames, ulCount, ppValues, CF_WRITE_CONSISTENCE) ||
               call.TraceFailure("SymARTIWriteVars(): SymARTIWriteVarsMP() failed");
    });
}

RTS_UI8 SymARTIWriteVarsExtMP(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                              const char* const* ppszNames, RTS_UI32 ulCount, const SymARTISizedValue* pPairs,
                              RTS_UI32 ulFlags)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        if (pPairs == nullptr)
            return call.Fail(SYMARTI_BAD_COMM);
        SymARTIVarList* list =
            SymARTIDefineVarListExtMP(channel, ulTimeout, ppszNames, ulCount, pPairs, SYMARTI_MODE_WRITE, ulFlags);
        if (list == nullptr)
            return false;
        const bool written = SymARTIWriteVarListExtMP(channel, callFlags, ulTimeout, list, pPairs, ulFlags);
        SymARTIDeleteVarList(channel, list);
        return written;
    });
}

RTS_UI8 SymARTIWriteVarsExt(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                            const char* const* ppszNames, RTS_UI32 ulCount, const SymARTISizedValue* pPairs)
{
    return SymARTIWriteVarsExtMP(channel, callFlags, ulTimeout, ppszNames, ulCount, pPairs, CF_WRITE_CONSISTENCE);
}
