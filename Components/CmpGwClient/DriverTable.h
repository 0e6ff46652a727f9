#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Components/CmpGwClient/CommDriver.h"

namespace gateway
{

/// A registered transport.
struct GwCommDriver
{
    RTS_UI32 index;
    GwCommDriverTypeId typeId;
    std::u16string name;
    std::vector<GwCommDriverParam> params;
    RTS_UI32 registrationValue;
    GwCommDriverFunctions functions;
};

using DriverPtr = std::shared_ptr<const GwCommDriver>;

/// Its entries never change, so a copy of the table can be read without the client's lock.
class GwCommDriverTable
{
public:
    /// Null when the table is full.
    DriverPtr Add(const GwCommDriverFunctions& functions, const GwCommDriverDescription& description)
    {
        if (m_count == kMaxCommDrivers)
            return nullptr;
        const GwCommDriverParamList& list = description.params;
        m_drivers[m_count] =
            std::make_shared<GwCommDriver>(GwCommDriver{.index = m_count,
                                                        .typeId = description.typeId,
                                                        .name = description.name,
                                                        .params{list.params, list.params + list.count},
                                                        .registrationValue = description.registrationValue,
                                                        .functions = functions});
        return m_drivers[m_count++];
    }

    /// Null for an index that no transport has.
    DriverPtr Find(RTS_UI32 index) const { return index < m_count ? m_drivers[index] : nullptr; }

    RTS_UI32 Count() const { return m_count; }

private:
    std::array<DriverPtr, kMaxCommDrivers> m_drivers;
    RTS_UI32 m_count = 0;
};

} // namespace gateway
