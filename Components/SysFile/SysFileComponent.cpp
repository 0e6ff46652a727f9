#include <new>

#include "Components/CM/ClassObject.h"
#include "Components/CM/ComponentFrame.h"
#include "Components/SysFile/ChecksumCache.h"
#include "Components/SysFile/LogFileBackend.h"
#include "Components/SysFile/OpenFiles.h"
#include "Components/SysFile/PathMap.h"
#include "Components/SysFile/SysFile.h"

using namespace sysfile;

namespace
{

/// Interface ITFID_SysFile.
struct FileInterface
{
    decltype(&SysFileOpen) Open = SysFileOpen;
    decltype(&SysFileClose) Close = SysFileClose;
    decltype(&SysFileGetStatus) GetStatus = SysFileGetStatus;
    decltype(&SysFileGetName) GetName = SysFileGetName;
    decltype(&SysFileRead) Read = SysFileRead;
    decltype(&SysFileWrite) Write = SysFileWrite;
    decltype(&SysFileDelete) Delete = SysFileDelete;
    ApiFunction unused1 = nullptr;
    decltype(&SysFileDeleteByHandle) DeleteByHandle = SysFileDeleteByHandle;
    decltype(&SysFileRename) Rename = SysFileRename;
    ApiFunction unused2 = nullptr;
    decltype(&SysFileSetPos) SetPos = SysFileSetPos;
    decltype(&SysFileGetPos) GetPos = SysFileGetPos;
    decltype(&SysFileGetSize) GetSize = SysFileGetSize;
    ApiFunction unused3 = nullptr;
    decltype(&SysFileGetSizeByHandle) GetSizeByHandle = SysFileGetSizeByHandle;
    decltype(&SysFileGetTime) GetTime = SysFileGetTime;
    ApiFunction unused4 = nullptr;
    decltype(&SysFileEOF) Eof = SysFileEOF;
    decltype(&SysFileCopy) Copy = SysFileCopy;
    ApiFunction unused5 = nullptr;
    decltype(&SysFileGetPath) GetPath = SysFileGetPath;
};

struct FileObject : ClassObject
{
    FileObject() : ClassObject(Query, CLASSID_SysFile) {}

    static void* Query(ClassObject* object, InterfaceId id, RTS_RESULT* result)
    {
        return OfferInterface(object, object != nullptr ? static_cast<FileObject*>(object)->Find(id) : nullptr, result);
    }

    void* Find(InterfaceId id)
    {
        if (id == ITFID_LogBackend)
            return &logBackend;
        if (id == ITFID_SysFile)
            return &files;
        return id == kBaseInterfaceId ? static_cast<ClassObject*>(this) : nullptr;
    }

    LogBackendInterface logBackend{static_cast<ClassObject*>(this), OpenLogFile, CloseLogFile, WriteLogFile};
    FileInterface files;
};

void* SysFileCreateInstance(ClassId classId, RTS_RESULT* result)
{
    if (classId != CLASSID_SysFile)
        return WithResult(nullptr, result, ERR_PARAMETER);
    ClassObject* object = new (std::nothrow) FileObject;
    return WithResult(object, result, object != nullptr ? ERR_OK : ERR_NO_MEMORY);
}

RTS_RESULT SysFileDeleteInstance(void* instance)
{
    if (!IsValidHandle(instance))
        return ERR_PARAMETER;
    delete static_cast<FileObject*>(static_cast<ClassObject*>(instance));
    return ERR_OK;
}

RTS_RESULT SysFileHookFunction(RTS_UI32 hook, RTS_UINTPTR /*param1*/, RTS_UINTPTR /*param2*/)
{
    switch (hook)
    {
    case CH_INIT_OS:
        ResetLogRotation();
        break;
    case CH_INIT_BASE:
        return NoThrow(LoadPathConfiguration) ? ERR_OK : ERR_NO_MEMORY;
    case CH_INIT_MAIN:
        SubscribeToChecksums();
        break;
    case CH_EXIT_MAIN:
        UnsubscribeFromChecksums();
        break;
    case CH_EXIT_BASE:
        LogUnregisterBackend(RTS_INVALID_HANDLE, CLASSID_SysFile);
        CloseAllFiles();
        DropPathConfiguration();
        break;
    default:
        break;
    }
    return ERR_OK;
}

/// IEC programs have directories of their own, which apply before those of the function that they call.
MappedName IecName(std::string_view name)
{
    return MapIecName(name).value_or(MappedName{.name = std::string(name)});
}

SysFileHandle IecOpen(const char* name, RTS_UI32 mode, RTS_RESULT* result)
{
    return WithMappedName<IecName>(name, RTS_INVALID_HANDLE, result, [&](const std::string& mapped) {
        return SysFileOpen(mapped.c_str(), mode, result);
    });
}

RTS_SIZE IecGetSize(const char* name, RTS_RESULT* result)
{
    return WithMappedName<IecName>(name, 0, result,
                                   [&](const std::string& mapped) { return SysFileGetSize(mapped.c_str(), result); });
}

const char* IecGetName(SysFileHandle file)
{
    return SysFileGetName(file, nullptr);
}

SysFileStatus IecGetStatus(SysFileHandle file)
{
    return SysFileGetStatus(file, nullptr);
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&IecOpen>("sysfileopen", kVersion3550),
    IecRow<&CallMapped<IecName, SysFileDelete>>("sysfiledelete", kVersion3550),
    IecRow<&CallMapped2<IecName, SysFileRename>>("sysfilerename", kVersion3550),
    IecRow<&IecGetSize>("sysfilegetsize", kVersion3550),
    IecRow<&CallMapped<IecName, SysFileGetTime, SysFileTime*>>("sysfilegettime", kVersion3550),
    IecRow<&CallMapped2<IecName, SysFileCopy, RTS_SIZE*>>("sysfilecopy", kVersion3550),
    IecRow<&CallMapped<IecName, SysFileGetPath, char*, RTS_SIZE>>("sysfilegetpath", kVersion3550, 0xE8836F87),
    IecRow<&SysFileClose>("sysfileclose", kVersion3550),
    IecRow<&SysFileRead>("sysfileread", kVersion3550),
    IecRow<&SysFileWrite>("sysfilewrite", kVersion3550),
    IecRow<&SysFileSetPos>("sysfilesetpos", kVersion3550),
    IecRow<&SysFileGetPos>("sysfilegetpos", kVersion3550),
    IecRow<&SysFileGetSizeByHandle>("sysfilegetsizebyhandle", kVersion3550),
    IecRow<&SysFileEOF>("sysfileeof", kVersion3550),
    IecRow<&SysFileDeleteByHandle>("sysfiledeletebyhandle", kVersion3550),
    IecRow<&IecGetName>("sysfilegetname", kVersion3550),
    IecRow<&SysFileGetName>("sysfilegetname2", kVersion3550),
    IecRow<&IecGetStatus>("sysfilegetstatus", kVersion3550),
    IecRow<&SysFileGetStatus>("sysfilegetstatus2", kVersion3550),
    IecRow<&SysFileFlush>("sysfileflush", kVersion3550, 0x32985005),
    IecRow<&SysFileTruncate>("sysfiletruncate", kVersion3560),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysFileOpen_),
    C_ROW(SysFileDelete_),
    C_ROW(SysFileRename_),
    C_ROW(SysFileGetSize_),
    C_ROW(SysFileGetTime_),
    C_ROW(SysFileCopy_),
    C_ROW(SysFileOpen),
    C_ROW(SysFileDelete),
    C_ROW(SysFileRename),
    C_ROW(SysFileGetSize),
    C_ROW(SysFileGetTime),
    C_ROW(SysFileCopy),
    C_ROW(SysFileClose),
    C_ROW(SysFileDeleteByHandle),
    C_ROW(SysFileRead),
    C_ROW(SysFileWrite),
    C_ROW(SysFileSetPos),
    C_ROW(SysFileGetPos),
    C_ROW(SysFileGetSizeByHandle),
    C_ROW(SysFileEOF),
    C_ROW(SysFileFlush),
    C_ROW(SysFileTruncate),
    C_ROW(SysFileGetStatus),
    C_ROW(SysFileGetName),
    C_ROW(SysFileGenerateCRC),
    C_ROW(SysFileGenerateCRC2),
    C_ROW(SysFileGetPath),
    C_ROW(SysFileGetPath2),
    C_ROW(SysFileGetFullPath),
    C_ROW(SysFileGetFullPath2),
    C_ROW(SysFileGetIecPath),
    C_ROW(SysFileGetIecPath2),
    C_ROW(SysFileIsInvisible),
    C_ROW(SysFileGetFirstConfiguredPath),
    C_ROW(SysFileGetNextConfiguredPath),
    StubRow(NotImplementedStub, "SysFileGenerateCRC2_"),
    {},
};

constinit ComponentFrame g_frame(CMPID_SysFile, kIecFunctions, kFunctions);

RTS_RESULT SysFileExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysFile__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init,
                         {.exportFunctions = SysFileExportFunctions,
                          .createInstance = SysFileCreateInstance,
                          .deleteInstance = SysFileDeleteInstance,
                          .hook = SysFileHookFunction},
                         CLASSID_SysFile);
}
