// What all device classes share: traces, the PLC's byte order and the barrier for exceptions.
#pragma once

#include <bit>
#include <type_traits>

#include "quorvin/Config.h"
#include "quorvin/PLCComBase.h"
#include "support/Result.h"
#include "support/Scope.h"

namespace device
{

/// Entry, exit or a step of an operation.
template <typename... Args>
void Trace(CPLCComBase& device, const char* format, Args... args)
{
    device.Log(QUORVIN_LOG_DEVICE, ERR_OK, format, args...);
}

/// A trace that carries the error id.
template <typename... Args>
void TraceFailure(CPLCComBase& device, const char* format, Args... args)
{
    device.Log(QUORVIN_LOG_DEVICE, ERR_FAILED, format, args...);
}

/// A failure that the default filter lets pass.
template <typename... Args>
void LogError(CPLCComBase& device, const char* format, Args... args)
{
    device.Log(QUORVIN_LOG_ERROR, ERR_FAILED, format, args...);
}

/// Ends an operation whose exit text prints its result: `return TraceExit(*this, "...(lResult=%ld)", result);`
inline PlcComResult TraceExit(CPLCComBase& device, const char* format, PlcComResult result)
{
    Trace(device, format, result);
    return result;
}

/// TraceExit with the error id.
inline PlcComResult TraceFailedExit(CPLCComBase& device, const char* format, PlcComResult result)
{
    TraceFailure(device, format, result);
    return result;
}

/// Traces the entry at once and the exit, a text without arguments, on every way out.
class [[nodiscard]] TraceScope
{
public:
    TraceScope(CPLCComBase& device, const char* entry, const char* exit) : m_device(device), m_exit(exit)
    {
        Trace(device, entry);
    }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;
    ~TraceScope() { Trace(m_device, m_exit); }

private:
    CPLCComBase& m_device;
    const char* m_exit;
};

/// For ByteReader and ByteWriter, from m_bMotorola.
constexpr std::endian ByteOrder(RTS_I32 bMotorola)
{
    return bMotorola != 0 ? std::endian::big : std::endian::little;
}

/// Ends an operation whose exchange worked, with what the PLC made of the request.
inline PlcComResult Handled(PlcComResult* plResult, PlcComResult outcome)
{
    SetOptional(plResult, outcome);
    return PLCCOM_OK;
}

/// GetVarList for a device whose SendVarList returns only when the reply is in.
inline PlcComResult SendAndGetValues(CPLCComBase& device, PlcVarListHandle list, PlcVarValue*** values, RTS_UI32* count)
{
    const PlcComResult sent = device.SendVarList(list, RTS_INVALID_HANDLE, RTS_INVALID_HANDLE, nullptr, 0, nullptr);
    return sent == PLCCOM_OK ? device.GetValues(list, values, count) : sent;
}

/// How an operation with a trailing plResult ended.
struct ServiceResult
{
    PlcComResult outcome;              ///< for *plResult
    PlcComResult exchange = PLCCOM_OK; ///< to return; a failure makes the connection reconnect
};

inline constexpr ServiceResult kExchangeFailed{PLCCOM_FAILED, PLCCOM_FAILED};

/// Runs such an operation. Running out of memory is its outcome, and no reason to reconnect.
template <typename Body>
PlcComResult RunService(PlcComResult* plResult, Body&& body) noexcept
{
    static_assert(std::is_same_v<std::invoke_result_t<Body>, ServiceResult>);
    const ServiceResult result = NoThrow(ServiceResult{PLCCOM_NO_MEMORY}, body);
    SetOptional(plResult, result.outcome);
    return result.exchange;
}

} // namespace device
