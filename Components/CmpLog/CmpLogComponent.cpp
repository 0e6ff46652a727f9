#include <array>
#include <cstring>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpLog/CmpLog.h"
#include "Components/CmpLog/LogAdd.h"
#include "Components/CmpLog/LoggerList.h"
#include "Components/CmpLog/LoggerSettings.h"

using namespace logging;

namespace
{

/// Interface ITFID_CmpLog.
struct LogInterface
{
    ApiFunction unused1 = nullptr;
    decltype(&LogCreate) Create = LogCreate;
    decltype(&LogOpen) Open = LogOpen;
    ApiFunction unused2 = nullptr;
    decltype(&LogDelete) Delete = LogDelete;
    decltype(&LogGetOptions) GetOptions = LogGetOptions;
    decltype(&LogEnable) Enable = LogEnable;
    decltype(&LogDisable) Disable = LogDisable;
    decltype(&LogSetFilter) SetFilter = LogSetFilter;
    decltype(&LogGetFilter) GetFilter = LogGetFilter;
    decltype(&LogAdd) Add = LogAdd;
    ApiFunction unused3 = nullptr;
    decltype(&LogDumpAll) DumpAll = LogDumpAll;
    decltype(&LogDumpEntries) DumpEntries = LogDumpEntries;
};

constinit LogInterface g_interface;

void* QueryLogObject(ClassObject* object, InterfaceId id, RTS_RESULT* result)
{
    return OfferInterface(object, id == ITFID_CmpLog ? &g_interface : nullptr, result);
}

constinit ClassObject g_object(QueryLogObject, CLASSID_CmpLog);

void* CmpLogCreateInstance(ClassId classId, RTS_RESULT* result)
{
    return classId == CLASSID_CmpLog ? WithResult(&g_object, result) : WithResult(nullptr, result, ERR_PARAMETER);
}

bool IsLogBackend(RTS_UINTPTR instance)
{
    auto* object = reinterpret_cast<ClassObject*>(instance);
    if (!IsValidHandle(object) || object->QueryInterface(object, ITFID_LogBackend, nullptr) == nullptr)
        return false;
    object->Release(object);
    return true;
}

/// The communication cycle has ended, and with it the cyclic dumps.
void DumpStandardLoggerAlways()
{
    if (const LoggerPtr standard = FindLogger(STD_LOGGER))
    {
        ChangeOptions(*standard, [](LoggerOptions& options) {
            options.options =
                (options.options & ~(kLogDumpCyclic | kLogDumpOnClose | kLogDumpOnRequest)) | kLogDumpAlways;
        });
    }
}

RTS_RESULT HandleHook(RTS_UI32 hook, RTS_UINTPTR param1, RTS_UINTPTR param2)
{
    switch (hook)
    {
    case CH_INIT_LOGGER:
        OpenLoggerList();
        ApplyLoggerSettings();
        break;
    case CH_INIT_EVENTS:
        LogAddEvent().Create();
        break;
    case CH_COMM_CYCLE:
        LogDumpAll(kLogDumpCyclic);
        break;
    case CH_INSTANCE_REGISTERED:
        if (IsLogBackend(param2))
            AttachWhereConfigured(static_cast<ClassId>(param1));
        break;
    case CH_INSTANCE_UNREGISTERED:
        if (IsLogBackend(param2))
            LogUnregisterBackend(RTS_INVALID_HANDLE, static_cast<ClassId>(param1));
        break;
    case CH_EXIT_MAIN:
        DumpStandardLoggerAlways();
        break;
    case CH_EXIT_EVENTS:
        LogAddEvent().Delete();
        break;
    case CH_EXIT_OS:
        LogDumpAll(kLogDumpAlways | kLogDumpOnClose);
        CloseLoggerList();
        DropUserNotify();
        break;
    default:
        break;
    }
    return ERR_OK;
}

RTS_RESULT CmpLogHookFunction(RTS_UI32 hook, RTS_UINTPTR param1, RTS_UINTPTR param2)
{
    return NoThrow(ERR_NO_MEMORY, [&] { return HandleHook(hook, param1, param2); });
}

/// The options of an IEC program end before the path.
LoggerHandle IecCreate(const void* iecOptions, RTS_RESULT* result)
{
    if (iecOptions == nullptr)
        return NoHandle(result, ERR_PARAMETER);

    LoggerOptions options{};
    std::memcpy(&options, iecOptions, offsetof(LoggerOptions, maxFiles) + sizeof(options.maxFiles));
    return LogCreate(&options, result);
}

using IecUnreadField = std::array<char, 84>;
using IecText = std::array<char, kLogTextSize>;

RTS_RESULT IecAdd(LoggerHandle logger, IecUnreadField /*unused*/, RTS_UI32 classId, RTS_UI32 errorId, RTS_UI32 infoId,
                  IecText text)
{
    text.back() = '\0';
    return LogAdd(logger, CMPID_IEC, classId, errorId, infoId, "%s", text.data());
}

RTS_RESULT IecAdd2(LoggerHandle logger, CmpId cmpId, RTS_UI32 classId, RTS_UI32 errorId, RTS_UI32 infoId,
                   const char* text)
{
    return LogAdd(logger, cmpId, classId, errorId, infoId, "%s", text != nullptr ? text : "");
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&IecCreate>("logcreate", kVersion3550),
    IecRow<&LogOpen>("logopen", kVersion3550),
    IecRow<&LogClose>("logclose", kVersion3550),
    IecRow<&LogDelete>("logdelete", kVersion3550),
    IecRow<&IecAdd>("logadd", kVersion3550),
    IecRow<&IecAdd2>("logadd2", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(LogCreate),
    C_ROW(LogOpen),
    C_ROW(LogClose),
    C_ROW(LogDelete),
    C_ROW(LogGetOptions),
    C_ROW(LogGetName),
    C_ROW(LogEnable),
    C_ROW(LogDisable),
    C_ROW(LogSetFilter),
    C_ROW(LogGetFilter),
    C_ROW(LogAdd),
    C_ROW(LogAddArg),
    C_ROW(LogDumpEntries),
    C_ROW(LogDumpAll),
    C_ROW(LogRegisterBackend),
    C_ROW(LogUnregisterBackend),
    C_ROW(LogRegisterInterface),
    C_ROW(LogUnregisterInterface),
    C_ROW(LogGetFirstEntry),
    C_ROW(LogGetNextEntry),
    C_ROW(LogGetEntryByIndex),
    C_ROW(LogGetEntryByQueueIndex),
    C_ROW(LogGetEntry),
    C_ROW(LogGetFirstLogger),
    C_ROW(LogGetNextLogger),
    C_ROW(LogGetUserNotify),
    C_ROW(LogConvertTimestamp),
    {},
};

constinit ComponentFrame g_frame(CMPID_CmpLog, kIecFunctions, kFunctions);

RTS_RESULT CmpLogExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT CmpLog__Entry(ComponentInitStruct* init)
{
    DropEarlyEntries();
    return g_frame.Enter(init,
                         {.exportFunctions = CmpLogExportFunctions,
                          .createInstance = CmpLogCreateInstance,
                          .deleteInstance = ReturnOkStub,
                          .hook = CmpLogHookFunction},
                         CLASSID_CmpLog);
}
