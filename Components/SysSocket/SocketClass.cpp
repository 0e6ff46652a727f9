#include "Components/SysSocket/SocketClass.h"

#include <new>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpLog/CmpLog.h"
#include "Components/CmpMemPool/CmpMemPool.h"

namespace
{

constexpr RTS_SIZE kObjectCount = 9;

RTS_HANDLE CreateSocket(ClassObject* object, ClassId id, const SocketParameters* parameters, RTS_RESULT* result)
{
    if ((id != CMPID_SysSocket && id != kSocketClassId) || parameters == nullptr ||
        parameters->version != kSocketParametersVersion)
        return NoHandle(result, ERR_PARAMETER);
    RTS_HANDLE socket = SysSockCreate(parameters->family, parameters->type, parameters->protocol, result);
    if (object != nullptr)
        object->handle = socket;
    return socket;
}

/// As a log backend the class sends nothing anywhere.
RTS_HANDLE TouchLogger(RTS_HANDLE handle, LoggerHandle logger, const LogEntry*, RTS_RESULT* result)
{
    if (const LoggerOptions* options = nullptr; LogGetOptions(logger, &options) == ERR_OK)
        LogClose(LogOpen(options->name, nullptr));
    return WithResult(handle, result);
}

struct SocketObject : ClassObject
{
    SocketObject() : ClassObject(Query, kSocketClassId) { refCount = 1; }

    static void* Query(ClassObject* object, InterfaceId id, RTS_RESULT* result)
    {
        return OfferInterface(object, object != nullptr ? static_cast<SocketObject*>(object)->Find(id) : nullptr,
                              result);
    }

    void* Find(InterfaceId id)
    {
        switch (id)
        {
        case kBaseInterfaceId:
            return this;
        case kSocketInterfaceId:
            return &sockets;
        case ITFID_LogBackend:
            return &logBackend;
        default:
            return nullptr;
        }
    }

    SocketInterface sockets{this, CreateSocket};
    LogBackendInterface logBackend{this, ReturnOkStub, ReturnOkStub, TouchLogger};
};

alignas(kMemPoolAlignment) std::byte g_poolArea[MemPoolAreaSize(sizeof(SocketObject), kObjectCount)];
MemPoolHandle g_pool = nullptr;

} // namespace

RTS_RESULT sock::CreateObjectPool()
{
    RTS_RESULT result = ERR_OK;
    g_pool = MemPoolCreateStatic(sizeof(SocketObject), sizeof(g_poolArea), g_poolArea, &result);
    return result;
}

void sock::DeleteObjectPool()
{
    if (IsValidHandle(g_pool))
        MemPoolDelete(std::exchange(g_pool, nullptr), "SysSocket");
}

void* sock::CreateObject(ClassId classId, RTS_RESULT* result)
{
    if (classId != kSocketClassId)
        return WithResult(nullptr, result, ERR_PARAMETER);
    void* block = MemPoolGetBlock(g_pool, result);
    return block != nullptr ? new (block) SocketObject : nullptr;
}

RTS_RESULT sock::DeleteObject(void* instance)
{
    if (!IsValidHandle(instance))
        return ERR_PARAMETER;
    return ClassObjectRelease(static_cast<SocketObject*>(instance)) > 0 ? ERR_OK : MemPoolPutBlock(instance);
}
