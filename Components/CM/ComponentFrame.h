// What every component has in common: its two function tables, its export function and its entry function.
#pragma once

#include "Components/CM/ComponentIds.h"
#include "Components/CM/IecWrapper.h"
#include "quorvin/Component.h"

inline constexpr RTS_UI32 kVersion3550 = 0x03050500;
inline constexpr RTS_UI32 kVersion3560 = 0x03050600;

/// Does nothing and returns zero. Takes the signature of the function pointer that it is assigned to.
template <typename Result = RTS_RESULT, typename... Args>
Result ReturnOkStub(Args...)
{
    return Result{};
}

/// Stands for a function that this platform lacks.
template <typename... Args>
RTS_RESULT NotImplementedStub(Args...)
{
    return ERR_NOT_IMPLEMENTED;
}

RTS_UI32 CmpGetVersion();

/// A table row for any function: an alias, or an IEC wrapper that is written by hand.
template <typename Function>
ApiFunctionEntry ApiRow(Function* function, const char* name, RTS_UI32 version = 0, RTS_UI32 signature = 0) noexcept
{
    return {reinterpret_cast<ApiFunction>(function), name, signature, version};
}

/// A table row for ReturnOkStub or NotImplementedStub.
inline ApiFunctionEntry StubRow(RTS_RESULT (*stub)(), const char* name, RTS_UI32 version = 0) noexcept
{
    return ApiRow(stub, name, version);
}

/// A row of the IEC table whose wrapper unpacks its record into a call of `Function`.
template <auto Function>
ApiFunctionEntry IecRow(const char* name, RTS_UI32 version, RTS_UI32 signature = 0) noexcept
{
    return ApiRow(&IecWrapper<Function>, name, version, signature);
}

/// A row of the C table: a function under its own name.
#define C_ROW(function) ApiRow(&(function), #function)

/// The table of a component that offers no function of one kind.
inline constexpr ApiFunctionEntry kNoFunctions[] = {{}};

/// The functions through which the manager drives a component.
struct ComponentFunctions
{
    ExportFunction exportFunctions;
    ImportFunction importFunctions = ReturnOkStub;
    CreateInstanceFunction createInstance = ReturnOkStub;
    DeleteInstanceFunction deleteInstance = NotImplementedStub;
    HookFunction hook = ReturnOkStub;
};

/// One per component, in static storage. Each table ends with an empty row.
class ComponentFrame
{
public:
    constexpr ComponentFrame(CmpId id, const ApiFunctionEntry* iecFunctions, const ApiFunctionEntry* functions)
        : m_id(id), m_iecFunctions(iecFunctions), m_functions(functions)
    {
    }

    /// The body of an entry function: describes the component to the manager and keeps the manager's callbacks.
    RTS_RESULT Enter(ComponentInitStruct* init, const ComponentFunctions& functions);

    /// Enter for a component that makes the objects of a class.
    RTS_RESULT Enter(ComponentInitStruct* init, const ComponentFunctions& functions, ClassId classId);

    /// The body of an export function: offers the IEC table, then the C table.
    RTS_RESULT Export() const;

    /// All null before Enter.
    const ManagerCallbacks& Manager() const { return m_manager; }

private:
    CmpId m_id;
    const ApiFunctionEntry* m_iecFunctions;
    const ApiFunctionEntry* m_functions;
    ManagerCallbacks m_manager{};
};
