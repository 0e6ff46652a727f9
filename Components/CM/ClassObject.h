// The objects that components hand out through CMCreateInstance. A class derives from ClassObject, holds its interfaces
// as members (each begins with the object's address) and says in its QueryInterface which id names which:
//
//     void* QueryPrinter(ClassObject* object, InterfaceId id, RTS_RESULT* result)
//     {
//         return OfferInterface(object, id == kPrinterId ? &static_cast<Printer*>(object)->printing : nullptr, result);
//     }
#pragma once

#include <atomic>

#include "quorvin/Component.h"
#include "support/Result.h"

using InterfaceId = RTS_UI32;

/// Asks for the ClassObject itself.
inline constexpr InterfaceId kBaseInterfaceId = 0;

struct ClassObject;

/// Gives the interface with the object's count raised, or null and ERR_FAILED.
using QueryInterfaceFunction = void* (*)(ClassObject* object, InterfaceId id, RTS_RESULT* result);

// Both give the new count, and 0 for null. Nothing is freed when the count reaches 0.
RTS_I32 ClassObjectAddRef(ClassObject* object);
RTS_I32 ClassObjectRelease(ClassObject* object);

struct ClassObject
{
    constexpr explicit ClassObject(QueryInterfaceFunction query, ClassId id = 0) : QueryInterface(query), classId(id) {}

    RTS_UI32 isIec = 0; ///< 1 in the event manager's callback objects
    std::atomic<RTS_I32> refCount = 0;
    RTS_HANDLE handle = nullptr; ///< what the methods of the object's interfaces receive
    RTS_I32 (*AddRef)(ClassObject* object) = ClassObjectAddRef;
    RTS_I32 (*Release)(ClassObject* object) = ClassObjectRelease;
    QueryInterfaceFunction QueryInterface;
    ClassId classId;
};

inline RTS_I32 ClassObjectAddRef(ClassObject* object)
{
    return object != nullptr ? ++object->refCount : 0;
}

inline RTS_I32 ClassObjectRelease(ClassObject* object)
{
    return object != nullptr ? --object->refCount : 0;
}

/// Ends a QueryInterface; `offered` is null when the class has no interface of the id asked for.
inline void* OfferInterface(ClassObject* object, void* offered, RTS_RESULT* result)
{
    if (object == nullptr || offered == nullptr)
        return WithResult(nullptr, result, ERR_FAILED);
    ClassObjectAddRef(object);
    return WithResult(offered, result);
}
