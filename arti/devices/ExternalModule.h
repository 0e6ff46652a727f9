// The libraries of other makers that some devices load at run time.
#pragma once

#include "Components/SysModule/SysModule.h"

namespace quorvin::arti
{

/// From the search path, or else from the directory, which may be null. No separator is inserted behind it.
SysModuleHandle LoadExternalModule(const char* name, const char* directory, RTS_RESULT* result = nullptr);

template <typename Signature>
class ModuleFunction;

/// A function that the module may lack. Calling it then does nothing and gives zero.
template <typename Result, typename... Args>
class ModuleFunction<Result(Args...)>
{
public:
    ModuleFunction(SysModuleHandle module, const char* name)
    {
        ApiFunction function = nullptr;
        SysModuleGetFunctionPointer(module, name, &function);
        m_function = reinterpret_cast<decltype(m_function)>(function);
    }

    explicit operator bool() const { return m_function != nullptr; }
    Result operator()(Args... args) const { return m_function != nullptr ? m_function(args...) : Result(); }

private:
    Result(QUORVIN_CDECL* m_function)(Args...);
};

/// Declares a member that is bound by its own name, in a struct whose first member is `module`.
// NOLINTBEGIN(bugprone-macro-parentheses): the arguments make a type
#define MODULE_FUNCTION(Result, Name, Parameters)                                                                      \
    ModuleFunction<Result Parameters> Name                                                                             \
    {                                                                                                                  \
        module, #Name                                                                                                  \
    }
// NOLINTEND(bugprone-macro-parentheses)

} // namespace quorvin::arti
