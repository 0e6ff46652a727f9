#pragma once

#include <deque>
#include <vector>

#include "quorvin/Config.h"

namespace quorvin
{

/// Puts a device description together from texts that stay the caller's, to be copied with PlcDeviceDescCopy. The
/// functions that add throw std::bad_alloc.
class BorrowedDeviceDesc
{
public:
    explicit BorrowedDeviceDesc(const char* name, const char* instance = nullptr, const char* project = nullptr);
    BorrowedDeviceDesc(const BorrowedDeviceDesc&) = delete;
    BorrowedDeviceDesc& operator=(const BorrowedDeviceDesc&) = delete;

    void Add(const PlcParameter& parameter);
    void AddText(const char* name, const char* text);
    void AddInteger(const char* name, RTS_UI32 value);

    const PlcDeviceDesc* Get() const { return &m_desc; }

private:
    PlcParameterValue& AddValue(const char* name, RTS_UI32 type);

    PlcDeviceDesc m_desc;
    std::vector<PlcParameter> m_parameters;
    std::deque<PlcParameterDesc> m_values;
};

} // namespace quorvin
