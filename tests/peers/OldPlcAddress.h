#pragma once

#include "quorvin/Arti.h"
#include "tests/peers/FakeOldPlc.h"

#include <deque>

namespace quorvin::test
{
/// What ARTIOpenChannel needs to reach a fake PLC.
class OldPlcAddress
{
public:
    explicit OldPlcAddress(const FakeOldPlc& plc, uint32_t targetId = 0)
        : OldPlcAddress(plc.GetOptions().link, plc.GetOptions().motorola, plc.Port(), targetId)
    {
    }

    OldPlcAddress(OldLink link, bool motorola, uint16_t port, uint32_t targetId = 0);

    ARTIDriverType Type() const;

    /// Valid until the object changes.
    const void* Descriptor();

    ARTITcpIpRouteDesc routed; ///< its TCP part serves the other TCP links
    ARTIRs232Desc serial;

    /// Of a coupler: ten, as sharing needs, all passed as texts.
    std::map<std::string, std::string> parameters;

private:
    const ARTIParamList* List();

    OldLink m_link;
    std::deque<ARTIParamValue> m_values;
    std::vector<ARTIParam> m_entries;
    ARTIParamList m_list{};
};

/// The name under which a device description asks for the link.
const char* DriverName(OldLink link);

/// Every link, in each byte order that it has.
std::vector<FakeOldPlc::Options> AllOldLinks();

/// Fit for the name of a test.
std::string NameOf(const FakeOldPlc::Options& options);
} // namespace quorvin::test
