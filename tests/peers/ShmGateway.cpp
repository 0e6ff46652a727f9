#include "tests/peers/ShmGateway.h"

#include "Components/SysShm/SysShm.h"

#include <algorithm>
#include <stdexcept>

namespace quorvin::test
{
namespace
{
using enum GatewayMemory::Word;
using enum GatewayMemory::SlotState;

constexpr char kServiceName[] = "GWDrvSharedMemShm";
constexpr uint32_t kServiceSize = 296;
constexpr uint32_t kDataSize = 10000;

/// Null when it cannot be mapped.
std::shared_ptr<uint8_t> Map(decltype(SysSharedMemoryOpen)* open, const std::string& name, uint32_t size)
{
    SysShmHandle handle = open(name.c_str(), kNamedMemory, &size, nullptr);
    return {static_cast<uint8_t*>(SysSharedMemoryGetPointer(handle, nullptr)),
            [handle](uint8_t*) { SysSharedMemoryClose(handle); }};
}

std::atomic_ref<uint32_t> WordAt(uint8_t* memory, size_t offset)
{
    return std::atomic_ref(*reinterpret_cast<uint32_t*>(memory + offset));
}

class SlotStream final : public FakeGateway::Stream
{
public:
    SlotStream(const GatewayMemory& memory, size_t slot, std::stop_token stop)
        : m_memory(memory), m_slot(slot), m_stop(std::move(stop)), m_in(MapData("ToGateway")),
          m_out(MapData("ToGwClient"))
    {
    }

    FakeGateway::Bytes Read() override
    {
        if (!Await(ToGatewayFull, 1))
            return {};
        FakeGateway::Bytes message(m_in.get(), m_in.get() + std::min(At(ToGatewayLength).load(), kDataSize));
        At(ToGatewayFull) = 0;
        return message;
    }

    bool Write(std::span<const uint8_t> bytes) override
    {
        while (!bytes.empty() && Await(ToClientFull, 0))
        {
            const auto message = bytes.first(std::min<size_t>(bytes.size(), kDataSize));
            std::ranges::copy(message, m_out.get());
            At(ToClientLength) = static_cast<uint32_t>(message.size());
            At(ToClientPosition) = 0;
            At(ToClientFull) = 1;
            bytes = bytes.subspan(message.size());
        }
        return bytes.empty();
    }

    bool Ended() const override { return !m_in || !m_out || m_stop.stop_requested() || At(State) != Connected; }

private:
    std::atomic_ref<uint32_t> At(GatewayMemory::Word word) const { return m_memory.At(m_slot, word); }

    std::shared_ptr<uint8_t> MapData(const char* direction) const
    {
        return Map(SysSharedMemoryOpen, kServiceName + ('_' + std::to_string(m_slot)) + '_' + direction, kDataSize);
    }

    bool Await(GatewayMemory::Word word, uint32_t value) const
    {
        return WaitUntil([&] { return Ended() || At(word) == value; }, PeerSocket::kForever) && !Ended();
    }

    const GatewayMemory& m_memory;
    size_t m_slot;
    std::stop_token m_stop;
    std::shared_ptr<uint8_t> m_in;
    std::shared_ptr<uint8_t> m_out;
};
} // namespace

GatewayMemory::GatewayMemory() : m_memory(Map(SysSharedMemoryCreate, kServiceName, kServiceSize))
{
    if (!m_memory)
        throw std::runtime_error("cannot create the gateway's service memory");
}

void GatewayMemory::SetUp() const
{
    WordAt(m_memory.get(), 0) = 0xAB4621FC;
    WordAt(m_memory.get(), 4) = 0xF423121C;
}

std::atomic_ref<uint32_t> GatewayMemory::At(size_t slot, Word word) const
{
    return WordAt(m_memory.get(), 16 + 28 * slot + 4 * word);
}

ShmGateway::ShmGateway(Options options)
    : FakeGateway(std::move(options)), m_watcher([this](const std::stop_token& stop) { Watch(stop); })
{
    m_memory.SetUp();
}

void ShmGateway::Watch(const std::stop_token& stop)
{
    for (; !stop.stop_requested(); std::this_thread::sleep_for(std::chrono::milliseconds(2)))
    {
        for (size_t slot = 0; slot < GatewayMemory::kSlots; ++slot)
        {
            const uint32_t state = m_memory.At(slot, State);
            if (state != MemoriesReady && state != ClosedByClient)
                continue;
            m_sessions[slot] = {};
            m_memory.At(slot, ToGatewayFull) = 0;
            m_memory.At(slot, State) = state == MemoriesReady ? Connected : Free;
            if (state == MemoriesReady)
                m_sessions[slot] = std::jthread([this, slot](const std::stop_token& end) { ServeSlot(end, slot); });
        }
    }
}

void ShmGateway::ServeSlot(const std::stop_token& stop, size_t slot)
{
    SlotStream stream(m_memory, slot, stop);
    Serve(stream);
    uint32_t expected = Connected;
    m_memory.At(slot, State).compare_exchange_strong(expected, ClosedByGateway);
}
} // namespace quorvin::test
