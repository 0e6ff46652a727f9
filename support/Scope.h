#pragma once

#include <type_traits>
#include <utility>

/// Runs a function when the scope ends, unless dismissed.
template <typename Function>
class [[nodiscard]] ScopeExit
{
public:
    explicit ScopeExit(Function function) : m_function(std::move(function)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit()
    {
        if (m_armed)
            m_function();
    }

    void Dismiss() { m_armed = false; }

private:
    Function m_function;
    bool m_armed = true;
};

/// The barrier at the library's edge: gives what `body` returns, or `failure` when it throws.
template <typename Body>
auto NoThrow(std::type_identity_t<std::invoke_result_t<Body>> failure, Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        return failure;
    }
}

/// NoThrow for work that has no result to report a failure through; false when it threw.
template <typename Body>
bool NoThrow(Body&& body) noexcept
{
    return NoThrow(false, [&] {
        body();
        return true;
    });
}
