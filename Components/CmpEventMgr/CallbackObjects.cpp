#include "Components/CmpEventMgr/CallbackObjects.h"

#include <memory>
#include <vector>

#include "Components/SysCpuHandling/SysCpuHandling.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"
#include "support/Sync.h"

namespace eventmgr
{
namespace
{

void* QueryCallbackObject(ClassObject* object, InterfaceId id, RTS_RESULT* result);

struct CallbackObject : ClassObject
{
    CallbackObject() : ClassObject(QueryCallbackObject, kEventCallbackClassId) { isIec = 1; }

    EventCallbackInterface callbackInterface{this};
};

using CallbackObjects = std::vector<std::unique_ptr<CallbackObject>>;

Mutex g_mutex;
constinit NeverDestroyed<CallbackObjects> g_objects;

void* QueryCallbackObject(ClassObject* object, InterfaceId id, RTS_RESULT* result)
{
    if (object != nullptr && id == kEventCallbackInterfaceId)
        return OfferInterface(object, &static_cast<CallbackObject*>(object)->callbackInterface, result);
    return OfferInterface(object, id == kBaseInterfaceId ? object : nullptr, result);
}

/// IEC code takes its arguments as one block that ends with a word for its result. A processor for which that
/// convention is not implemented gets a plain call.
template <typename... Args>
void CallIec(void (*function)(Args*...), Args*... args)
{
    void* block[] = {args..., nullptr};
    if (SysCpuCallIecFuncWithParams(reinterpret_cast<ApiFunction>(function), block, sizeof(block)) ==
        ERR_NOT_IMPLEMENTED)
        function(args...);
}

void CallIecMethod(RTS_HANDLE objectHandle, EventParam* param)
{
    auto* iecObject = static_cast<IecCallbackObject*>(objectHandle);
    CallIec(iecObject->methods->EventCallback, iecObject, param);
}

} // namespace

ClassObject* CreateCallbackObject()
{
    const std::lock_guard lock(g_mutex);
    return NoThrow(nullptr, [] { return g_objects->emplace_back(std::make_unique<CallbackObject>()).get(); });
}

EventCallbackInterface* WrapIecObject(IecCallbackObject* iecObject)
{
    auto* object = static_cast<CallbackObject*>(CreateCallbackObject());
    if (object == nullptr)
        return nullptr;
    object->handle = iecObject;
    object->callbackInterface.EventCallback = CallIecMethod;
    return &object->callbackInterface;
}

void FreeCallbackObject(const EventCallbackInterface* callbackInterface)
{
    const std::lock_guard lock(g_mutex);
    std::erase_if(*g_objects, [&](const auto& object) { return &object->callbackInterface == callbackInterface; });
}

void FreeAllCallbackObjects()
{
    const std::lock_guard lock(g_mutex);
    *g_objects = CallbackObjects();
}

void CallIecFunction(EventCallbackFunction function, EventParam* param)
{
    CallIec(function, param);
}

} // namespace eventmgr
