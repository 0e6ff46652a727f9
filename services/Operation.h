// How the file and application operations end: no exception leaves them, and each traces its exit in the same words.
#pragma once

#include "support/Device.h"

namespace quorvin::online
{

constexpr PlcComResult OkIf(bool succeeded)
{
    return succeeded ? PLCCOM_OK : PLCCOM_FAILED;
}

/// Keeps the first failure of a series of steps that all have to run.
constexpr void KeepFirst(PlcComResult& first, PlcComResult next)
{
    if (first == PLCCOM_OK)
        first = next;
}

/// For an operation with one result.
template <typename Body>
PlcComResult RunOperation(CPLCComBase& plc, const char* name, Body&& body)
{
    const PlcComResult result = NoThrow(PLCCOM_NO_MEMORY, body);
    if (result == PLCCOM_OK)
        device::Trace(plc, "CPLCComBase3: <-%s() successful", name);
    else
        device::TraceFailure(plc, "CPLCComBase3: <-%s() failed, lResult=%ld", name, result);
    return result;
}

/// For an operation with a trailing plResult; `body` gives a ServiceResult.
template <typename Body>
PlcComResult RunOperation(CPLCComBase& plc, const char* name, PlcComResult* plResult, Body&& body)
{
    PlcComResult outcome = PLCCOM_OK;
    const PlcComResult exchange = device::RunService(&outcome, body);
    if (exchange == PLCCOM_OK && outcome == PLCCOM_OK)
        device::Trace(plc, "CPLCComBase3: <-%s() successful", name);
    else
        device::TraceFailure(plc, "CPLCComBase3: <-%s() failed, return value: %ld, lResult=%ld", name, exchange,
                             outcome);
    SetOptional(plResult, outcome);
    return exchange;
}

} // namespace quorvin::online
