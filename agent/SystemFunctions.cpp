// The check that the runtime answers for every function that a client relies on.
#include "Components/CmpQuorvin/CmpQuorvin.h"
#include "quorvin/Handler.h"

namespace
{

// clang-format off
constexpr const char* kRequiredFunctions[] = {
    "SysCpuAtomicAdd", "SysCpuTestAndSetBit", "NSResolveAll2", "NSResolveBlkDrvAddress2", "NSResolveName",
    "NetClientSend", "NetClientUnregisterAppInterface", "NetClientRegisterAppInterface", "NetClientCloseChannel",
    "NetClientOpenChannelResult", "NetClientOpenChannel", "CMImportFunctions", "CMGetComponentByName",
    "CMUnloadComponent", "CMExitComponent", "CMInitComponent", "CMLoadComponent", "CMDeleteInstance2",
    "CMCreateInstance", "SysOutPrintf", "SysSockPing", "SysSockFdIsset", "SysSockFdInit", "SysSockFdZero",
    "SysSockInetNtoa", "SysSockAccept", "SysSockListen", "SysSockBind", "SysSockSendTo", "SysSockRecvFrom",
    "SysSockSend", "SysSockRecv", "SysSockSelect", "SysSockConnect", "SysSockNtohl", "SysSockHtonl", "SysSockHtons",
    "SysSockGetHostByName", "SysSockInetAddr", "SysSockIoctl", "SysSockSetOption", "SysSockClose", "SysSockCreate",
    "SysComWrite", "SysComRead", "SysComPurge", "SysComSetTimeout", "SysComClose", "SysComOpen2", "SysComOpen",
    "GWClientEndResolveBlockDriverAddress", "GWClientBeginResolveBlockDriverAddress",
    "GWClientEndIncrementalResolveAllNodes", "GWClientBeginIncrementalResolveAllNodes2", "GWClientBeginCloseChannel",
    "GWClientBeginOpenChannel2", "GWClientBeginSendRequest", "GWClientBeginIncrementalResolveName",
    "GWClientEndIncrementalResolveName", "GWClientDisconnectFromGateway", "GWClientEndConnectToGateway",
    "GWClientBeginConnectToGateway", "GWClientEnumCommDrivers2", "GWClientGetInterfaceVersion", "SysMemSwap",
    "SysMemFreeData", "SysMemAllocData", "CopyAddrToBuffer", "BTagWriterGetAvailableBuffer", "BTagReaderPeekNext",
    "BTagReaderGetString", "BTagReaderSkipContent", "BTagReaderGetContent", "BTagReaderIsDataTag",
    "BTagReaderGetTagLen", "BTagReaderGetTagId", "BTagReaderMoveNext", "BTagReaderFileInit", "BTagReaderInit",
    "BTagWriterRestoreSavepoint", "BTagWriterCreateSavepoint", "BTagWriterFinishService", "BTagWriterStartService",
    "BTagWriterFinish", "BTagWriterEndTag", "BTagWriterAppendRaw", "BTagWriterAppendFillBytes", "BTagWriterAppendBlob",
    "BTagWriterAppendWString", "BTagWriterStartTag", "BTagWriterFileStreamInit", "BTagWriterFileInit",
    "BTagWriterInit2", "BTagWriterInit", "BTagSwapHeader", "FreeXMLParser", "ParseXML", "SetXMLCharacterDataHandler",
    "SetXMLElementHandler", "CreateXMLParser", "SysTimeRtcGet", "SysTimeGetMs", "SysTimeGetUs",
    "SysTaskAutoReleaseOnExit", "SysTaskSetPriority", "SysTaskResume", "SysTaskWaitSleep", "SysTaskExit",
    "SysTaskSetExit", "SysTaskEnd", "SysTaskLeave", "SysTaskEnter", "SysTaskDestroy", "SysTaskCreate", "SysEventWait",
    "SysEventSet", "SysEventDelete", "SysEventCreate", "SysSemTry", "SysSemLeave", "SysSemEnter", "SysSemDelete",
    "SysSemCreate", "CMUtlsnprintf", "CMUtlSafeStrNCpy", "CMUtlSafeStrCpy", "CMUtlCWToStr", "CMUtlcwstrlen",
    "CMUtlwstrlen", "CMUtlwstrcpy", "CMUtlcwstrcmp", "CMUtlWToStr", "CMUtlStrToW", "CMUtlwstrcmp", "CMUtlStrNICmp",
    "CMUtlStrICmp", "SysFileSetPos", "SysFileGetPos", "SysFileEOF", "SysFileDelete", "SysFileRename", "SysFileCopy",
    "SysFileGetSizeByHandle", "SysFileGetSize", "SysFileWrite", "SysFileRead", "SysFileClose", "SysFileOpen",
    "SysFileGetPath", "SysModuleGetFunctionPointer", "SysModuleUnload", "SysModuleLoad", "LogAddArg",
    "LogRegisterInterface", "LogDelete", "LogCreate", "LogOpen", "LogSetFilter", "LogGetFilter",
};
// clang-format on

} // namespace

RTS_RESULT HandlerImportSystemFunctions()
{
    // The library calls its runtime functions directly, so of all the addresses only those for TLS are kept.
    ApiFunction function = nullptr;
    CMGetAPI2("LogAdd", &function, CM_IMPORT_OPTIONAL, 0, 0);
    CmpQuorvinImportFunctions();

    for (const char* name : kRequiredFunctions)
    {
        if (const RTS_RESULT result = CMGetAPI2(name, &function, 0, 0, 0); result != ERR_OK)
            return result;
    }
    return ERR_OK;
}
