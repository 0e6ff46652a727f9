// What a fake older PLC needs to run a project: its variables, and the services of a running controller.
#pragma once

#include "tests/peers/FakeOldPlc.h"
#include "tests/peers/SdbWriter.h"

namespace quorvin::test
{
inline constexpr uint8_t kOldReadService = 0x2E;
inline constexpr uint8_t kOldWriteService = 0x3C;
inline constexpr uint32_t kOldReplyWord = 0x01020304;
inline constexpr size_t kOldAreaSize = 8192;

/// Reading and writing the target's areas. A bit is numbered within its 16-bit word. An address outside the memory
/// reads as not valid and fails a write; a message or answer beyond the target's buffer size gets status 5, and one
/// with another project id status 72.
void ServeVariables(FakeOldPlc& plc);

/// The read service, for a test that wants to tamper with its answer.
void ReadOldVariables(OldTarget& target, OldReader& request, OldWriter& reply);

/// Start, stop, reset, renaming, deleting and listing files, and the browser's commands for boot project and retains.
void ServeDefaultServices(FakeOldPlc& plc);

/// Gives target 0 that project id, its symbol file and three zeroed areas.
void LoadProject(FakeOldPlc& plc, uint32_t projectId, const SdbWriter& symbols);

/// A PLC that serves all of the above, with SampleProject loaded.
class RunningOldPlc : public FakeOldPlc
{
public:
    static constexpr uint32_t kProjectId = 0x0A0B0C0D;

    explicit RunningOldPlc(const Options& options = {}, uint32_t projectId = kProjectId);

    std::string Memory(uint16_t area, size_t offset, size_t size);
    void SetMemory(uint16_t area, size_t offset, const std::string& bytes);

    /// How many requests of that service have arrived.
    size_t Count(uint8_t service) const;
};
} // namespace quorvin::test
