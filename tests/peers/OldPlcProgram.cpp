/*
 * Implements the services of a running controller on the memory areas and files of an OldTarget.
 * Each service function reads its fields from the request in wire order, changes the target and
 * writes its reply. The variable services share Decode, which checks the whole request and its
 * project id before any memory is touched. RunningOldPlc registers the services, loads a project
 * and gives tests direct access to the memory and the request log.
 */
#include "tests/peers/OldPlcProgram.h"

namespace quorvin::test
{
namespace
{
constexpr uint16_t kOk = 0;
constexpr uint16_t kFailed = 5;
constexpr uint16_t kOtherProject = 72;
constexpr uint8_t kBrowserService = 0x92;

struct Access
{
    uint16_t area;
    uint32_t offset;
    uint32_t size;
    OldBytes data;

    bool IsBit() const { return size == 0; }
    // At least 1, so an empty span from BytesIn can only mean an address outside the memory.
    size_t DataSize() const { return IsBit() ? 1 : size; }
    uint8_t Mask() const { return static_cast<uint8_t>(1 << offset % 8); }

    /// Empty outside the memory.
    std::span<uint8_t> BytesIn(OldTarget& target, bool motorola) const
    {
        OldBytes& memory = target.areas[area];
        // In Motorola order the two bytes of a word are swapped, so the byte index of a bit is
        // flipped. Bit 19 is mask 0x08 in byte 2, or in byte 3 for Motorola. The 64-bit start
        // keeps a large offset plus size from wrapping past the check.
        const uint64_t start = IsBit() ? (offset / 8) ^ (motorola ? 1 : 0) : offset;
        return start + DataSize() <= memory.size() ? std::span(memory).subspan(start, DataSize())
                                                   : std::span<uint8_t>();
    }
};

bool Exceeds(const OldTarget& target, size_t messageSize)
{
    // A buffer size of 0 means no limit.
    return target.bufferSize != 0 && messageSize > target.bufferSize;
}

/// Gives the status.
uint16_t Decode(const OldTarget& target, OldReader& request, bool withData, std::vector<Access>& accesses)
{
    // The service byte has already been taken from the request, so 1 is added back for it. The
    // byte after it has to be 0.
    if (Exceeds(target, 1 + request.Remaining()) || request.U8() != 0)
        return kFailed;
    // Stops when the bytes run out, so a huge count in a short request does not keep the loop
    // going.
    for (uint32_t count = request.U32(); count > 0 && request.Remaining() > 0; --count)
    {
        // Braces evaluate from left to right, which reads area, offset and size in wire order;
        // parentheses would not promise that for function arguments.
        Access& access = accesses.emplace_back(Access{request.U16(), request.U32(), request.U32()});
        access.data = request.Take(withData ? access.DataSize() : 0);
    }
    // Exactly the project id must follow the accesses. A count that is too low or too high, or
    // short data, leaves a different number of bytes and fails.
    if (request.Remaining() != sizeof(uint32_t))
        return kFailed;
    return request.U32() == target.projectId ? kOk : kOtherProject;
}

void WriteVariables(OldTarget& target, OldReader& request, OldWriter& reply)
{
    std::vector<Access> accesses;
    uint16_t status = Decode(target, request, true, accesses);
    // Accesses take effect one by one: when one fails, those before it stay written and those
    // behind it are skipped.
    for (size_t i = 0; i < accesses.size() && status == kOk; ++i)
    {
        const Access& access = accesses[i];
        const std::span<uint8_t> bytes = access.BytesIn(target, request.Motorola());
        if (bytes.empty())
            status = kFailed;
        else if (access.IsBit())
            bytes[0] = access.data[0] != 0 ? bytes[0] | access.Mask() : bytes[0] & ~access.Mask();
        else
            std::ranges::copy(access.data, bytes.begin());
    }
    reply.U16(status);
}

// The state is a template argument so that each instance has the plain signature that SetService
// is given.
template <uint8_t state>
void EnterState(OldTarget& target, OldReader&, OldWriter& reply)
{
    target.state = state;
    reply.U16(kOk);
}

void Reset(OldTarget& target, OldReader& request, OldWriter& reply)
{
    for (auto& [area, memory] : target.areas)
        std::ranges::fill(memory, 0);
    EnterState<1>(target, request, reply);
}

void Rename(OldTarget& target, OldReader& request, OldWriter& reply)
{
    request.U8();
    // The file leaves the map before the new name is read, and a missing file stops there with a
    // failure. An existing file with the new name is overwritten.
    auto file = target.files.extract(request.Text(request.U16()));
    reply.U16(file ? kOk : kFailed);
    if (file)
        target.files[request.Text(request.U16())] = file.mapped();
}

void Delete(OldTarget& target, OldReader& request, OldWriter& reply)
{
    request.U8();
    reply.U16(target.files.erase(request.Text(request.U16())) != 0 ? kOk : kFailed);
}

// The file count follows the status and a zero word. Each name stands between two zero bytes, so
// A.B goes out as 00 41 2E 42 00.
void List(OldTarget& target, OldReader&, OldWriter& reply)
{
    reply.U16(kOk).U16(0).U16(target.files.size());
    for (const auto& [name, content] : target.files)
        reply.U8(0).Put(name).U8(0);
}

std::string RunCommand(OldTarget& target, const std::string& line)
{
    const size_t blank = line.find(' ');
    const std::string command = line.substr(0, blank);
    // Without a blank the whole line is the command and the default file is used; otherwise
    // everything behind the first blank is the file name.
    const std::string file = blank != std::string::npos ? line.substr(blank + 1) : "RETAIN.BIN";
    OldBytes& retains = target.areas[0];
    if (command == "Saveretain")
    {
        target.files[file].assign(retains.begin(), retains.end());
        return "retains stored in file " + file;
    }
    // Any other command is answered with its own name.
    if (command != "Restoreretain")
        return command;
    // This check comes before the lookup below, since operator[] would create an empty file.
    if (!target.files.contains(file))
        return "ERROR: file <" + file + "> could not be opened!";
    // The area takes over the length of the file, so its size can change here.
    retains.assign(target.files[file].begin(), target.files[file].end());
    return "retains restored out of file " + file;
}

void Browser(OldTarget& target, OldReader& request, OldWriter& reply)
{
    request.U32();
    // The text starts at offset 7 of the reply and ends with a NUL.
    reply.U8(kBrowserService).ZerosUpTo(7).Put(RunCommand(target, request.Text(request.Remaining()))).U8(0);
}
} // namespace

void ReadOldVariables(OldTarget& target, OldReader& request, OldWriter& reply)
{
    std::vector<Access> accesses;
    const uint16_t status = Decode(target, request, false, accesses);
    // Collected apart from the reply, so that a failure can still answer with a bare status.
    OldWriter answer(request.Motorola());
    answer.U16(kOk).U32(kOldReplyWord);
    for (size_t i = 0; i < accesses.size() && status == kOk; ++i)
    {
        const Access& access = accesses[i];
        const std::span<uint8_t> bytes = access.BytesIn(target, request.Motorola());
        // A validity byte precedes each value, and an invalid one is filled with zeros to its full
        // size, so later values keep their positions. A valid 4-byte variable alone gives 6 + 1 +
        // 4 = 11 bytes.
        answer.U8(!bytes.empty());
        if (bytes.empty())
            answer.ZerosUpTo(answer.bytes.size() + access.DataSize());
        else if (access.IsBit())
            answer.U8((bytes[0] & access.Mask()) != 0);
        else
            answer.Put(bytes);
    }
    if (status != kOk || Exceeds(target, answer.bytes.size()))
        reply.U16(status != kOk ? status : kFailed);
    else
        reply.Put(answer.bytes);
}

void ServeVariables(FakeOldPlc& plc)
{
    plc.SetService(kOldReadService, ReadOldVariables);
    plc.SetService(kOldWriteService, WriteVariables);
}

void ServeDefaultServices(FakeOldPlc& plc)
{
    plc.SetService(0x03, EnterState<0>);
    plc.SetService(0x04, EnterState<1>);
    plc.SetService(0x13, Reset);
    plc.SetService(0x35, Rename);
    plc.SetService(0x36, Delete);
    plc.SetService(0x48, List);
    plc.SetService(kBrowserService, Browser);
}

void LoadProject(FakeOldPlc& plc, uint32_t projectId, const SdbWriter& symbols)
{
    // Replaces the contents of the three areas as well, so values from an earlier project are
    // gone.
    plc.With([&](OldTarget& target) {
        target.projectId = projectId;
        target.files["DOWNLOAD.SDB"] = symbols.Image();
        for (const uint16_t area : {0, 1, 2})
            target.areas[area].assign(kOldAreaSize, 0);
    });
}

RunningOldPlc::RunningOldPlc(const Options& options, uint32_t projectId) : FakeOldPlc(options)
{
    ServeVariables(*this);
    ServeDefaultServices(*this);
    LoadProject(*this, projectId, SampleProject(projectId));
}

// Works on a copy, so later changes by the PLC do not show. The text is cut at the end of the
// area, and an offset beyond it throws std::out_of_range.
std::string RunningOldPlc::Memory(uint16_t area, size_t offset, size_t size)
{
    const OldBytes memory = Target().areas[area];
    return std::string(memory.begin(), memory.end()).substr(offset, size);
}

void RunningOldPlc::SetMemory(uint16_t area, size_t offset, const std::string& bytes)
{
    With([&](OldTarget& target) { std::ranges::copy(bytes, &target.areas[area].at(offset)); });
}

// The first byte of a logged request is its service.
size_t RunningOldPlc::Count(uint8_t service) const
{
    return std::ranges::count_if(Requests(), [&](const OldBytes& request) { return request.at(0) == service; });
}
} // namespace quorvin::test
