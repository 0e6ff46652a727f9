#pragma once

#include "tests/peers/FakeSymbols.h"
#include "tests/services/online/Fixture.h"

namespace quorvin::test
{
using testing::ElementsAre;
using testing::IsEmpty;
using Texts = std::vector<std::string>;

/// A device on a big-endian PLC with a small buffer, without a network in between.
class VariablesFixture : public testing::Test
{
protected:
    VariablesFixture() { Open(); }

    /// A new device, with these parameters switched on.
    void Open(const Texts& switches = {})
    {
        PlcRecords records(Road::Direct);
        for (const std::string& name : switches)
            records.parameters[name] = "1";
        device = std::make_unique<Logging<LoopbackDevice>>(plc, records.Description());
    }

    /// The next request of the service, after `skip`, gets what `write` puts into the reply.
    void Script(Service service, std::function<void(Reply&)> write, int skip = 0)
    {
        plc.Inject(
            service, [write = std::move(write)](const Request&, Reply& reply) { write(reply); }, skip);
    }

    Runtime runtime;
    FakePlc plc{{.bigEndian = true, .bufferSize = 1000}};
    FakeSymbols symbols{plc, {}};
    std::unique_ptr<Logging<LoopbackDevice>> device;
};
} // namespace quorvin::test
