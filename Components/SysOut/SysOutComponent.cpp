#include "Components/CM/CM.h"
#include "Components/CM/ComponentFrame.h"
#include "Components/CmpLog/CmpLog.h"
#include "Components/SysOut/SysOut.h"
#include "support/Format.h"
#include "support/Text.h"

namespace
{

constexpr RTS_SIZE kFieldSize = 30;

const char* LineFormat(RTS_UI32 classId)
{
    if ((classId & LOG_ERROR) != 0)
        return "%s Cmp=%s, Class=%ld, Error=%ld, Info=%ld, pszInfo=**** %s\n";
    if ((classId & LOG_EXCEPTION) != 0)
        return "%s Cmp=%s, Class=%ld, Error=%ld, Info=%ld, pszInfo=#### %s\n";
    if ((classId & LOG_WARNING) != 0)
        return "%s Cmp=%s, Class=%ld, Error=%ld, Info=%ld, pszInfo=!!!! %s\n";
    return "%s Cmp=%s, Class=%ld, Error=%ld, Info=%ld, pszInfo= %s\n";
}

void PrintWithDetails(LoggerHandle logger, const LogEntry& entry)
{
    char component[kFieldSize];
    if (CMGetCmpName(entry.cmpId, component, sizeof(component)) != ERR_OK)
        CopyText(component, "***");

    char time[kFieldSize];
    const LoggerOptions* options = nullptr;
    if (LogGetOptions(logger, &options) == ERR_OK && (options->options & kLogStampRtcHighRes) != 0)
        FormatTo(time, "%014llu:", entry.timestamp);
    else
        FormatTo(time, "%08u:", static_cast<RTS_UI32>(entry.timestamp));

    SysOutPrintf(LineFormat(entry.classId), time, component, entry.classId, entry.errorId, entry.infoId, entry.text);
}

RTS_HANDLE OpenBackend(void*, ClassId, LoggerHandle)
{
    return reinterpret_cast<RTS_HANDLE>(1);
}

RTS_HANDLE WriteEntry(RTS_HANDLE handle, LoggerHandle logger, const LogEntry* entry, RTS_RESULT* result)
{
    if (entry == nullptr)
        return WithResult(handle, result, ERR_PARAMETER);
    if (entry->classId == LOG_PRINT)
        SysOutPrintf("%s\n", entry->text);
    else
        PrintWithDetails(logger, *entry);
    return WithResult(handle, result);
}

void* QueryOutput(ClassObject* object, InterfaceId id, RTS_RESULT* result);

constinit ClassObject g_object(QueryOutput, CLASSID_SysOut);
constinit SysOutInterface g_output{&g_object, SysOutPrintf, SysOutVPrintf, SysOutDebug, SysOutDebugArg};
constinit LogBackendInterface g_backend{&g_object, OpenBackend, ReturnOkStub, WriteEntry};

void* QueryOutput(ClassObject* object, InterfaceId id, RTS_RESULT* result)
{
    switch (id)
    {
    case kBaseInterfaceId:
        return OfferInterface(object, &g_object, result);
    case ITFID_SysOut:
        return OfferInterface(object, &g_output, result);
    case ITFID_LogBackend:
        return OfferInterface(object, &g_backend, result);
    default:
        return OfferInterface(object, nullptr, result);
    }
}

void* SysOutCreateInstance(ClassId classId, RTS_RESULT* result)
{
    if (classId != CLASSID_SysOut)
        return WithResult(nullptr, result, ERR_PARAMETER);
    return WithResult(&g_object, result);
}

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysOutPrintf), C_ROW(SysOutVPrintf), C_ROW(SysOutDebug), C_ROW(SysOutDebugArg), {},
};

constinit ComponentFrame g_frame(CMPID_SysOut, kNoFunctions, kFunctions);

RTS_RESULT SysOutExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysOut__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init,
                         {.exportFunctions = SysOutExportFunctions,
                          .createInstance = SysOutCreateInstance,
                          .deleteInstance = ReturnOkStub},
                         CLASSID_SysOut);
}
