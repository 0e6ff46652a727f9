// The agent against a Modbus server that we did not write.
#include "tests/host/agent/AgentHost.h"

#include <modbus/modbus.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvin::test
{
namespace
{
/// Serves one connection. Register k starts with the value `first` + k.
class RealServer
{
public:
    RealServer(const char* ip, uint16_t first)
        : m_context(modbus_new_tcp(ip, 503)), m_listener(modbus_tcp_listen(m_context, 1))
    {
        // The registers are filled before the thread starts, so this needs no lock.
        for (int k = 0; k < kRegisters; ++k)
            m_mapping->tab_registers[k] = static_cast<uint16_t>(first + k);
        // The thread gets its own copy of the descriptor because modbus_tcp_accept takes a pointer
        // to it; m_listener stays as the destructor needs it.
        m_thread = std::thread([this, listener = m_listener] { Serve(listener); });
    }

    /// The client has to be gone.
    ~RealServer()
    {
        // Wakes an accept that is still waiting, so that Serve returns and the join ends even if
        // no client ever came.
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
        modbus_close(m_context);
        modbus_free(m_context);
        modbus_mapping_free(m_mapping);
    }

    uint16_t Register(int k)
    {
        const std::lock_guard lock(m_mutex);
        return m_mapping->tab_registers[k];
    }

private:
    static constexpr int kRegisters = 1000;

    void Serve(int listener)
    {
        if (modbus_tcp_accept(m_context, &listener) < 0)
            return;
        uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
        // Ends when the client closes the connection, as modbus_receive then gives -1.
        for (int size = 0; (size = modbus_receive(m_context, request)) > 0;)
        {
            // Taken after the receive, so that Register does not have to wait for the next
            // request.
            const std::lock_guard lock(m_mutex);
            modbus_reply(m_context, request, size, m_mapping);
        }
    }

    modbus_t* m_context;
    int m_listener;
    modbus_mapping_t* m_mapping = modbus_mapping_new(0, 0, kRegisters, 0);
    std::mutex m_mutex;
    // Declared last: the thread uses the fields above.
    std::thread m_thread;
};

class AgentRealServer : public AgentHost
{
protected:
    // Runs before the two servers are destroyed, and their destructors wait for the client to be
    // gone.
    ~AgentRealServer() override { TLX_StopDataPolling(); }

    RealServer m_press{"127.0.0.2", 0x1100};
    RealServer m_oven{"127.0.0.3", 0x2200};
};

TEST_F(AgentRealServer, ValuesAgreeWithItsRegisters)
{
    Declare({}, kPlc, "127.0.0.2");
    Declare({}, "oven", "127.0.0.3");
    TLX_NewMemdataSector(kPlc, "words", "%MW10", 123, OnSector);
    TLX_NewMemdataSector("oven", "bytes", "%MB5", 4, OnSector);
    // One past the last register, 999, so the server answers with an exception.
    TLX_NewMemdataSector("oven", "beyond", "%MW1000", 1, OnSector);
    ASSERT_EQ(TLX_StartDataPolling(), TLX_OK);
    ASSERT_TRUE(Reports("words", TLX_OK));
    ASSERT_TRUE(Reports("beyond", TLX_MODBUS_EXCEPTION + int{MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS}));
    // Double word 5 covers registers 10 and 11, 0x110A and 0x110B, each with its low byte first.
    EXPECT_EQ(ReadMemory("%MD5", 1), (Bytes{10, 0x11, 11, 0x11}));
    // Byte 5 is the high byte of register 2 (0x2202), bytes 6 and 7 are register 3, and byte 8 is
    // the low byte of register 4.
    EXPECT_EQ(ReadMemory("%MB5", 4, "oven"), (Bytes{0x22, 3, 0x22, 4}));

    // 246 bytes fill 123 registers, the most that one Modbus write request may carry.
    Bytes data(246);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(WriteMemory("%MW10", 123, data), TLX_OK);
    ASSERT_TRUE(Reports("write", TLX_OK));
    ASSERT_EQ(WriteMemory("%MD100", 1, {0x78, 0x56, 0x34, 0x12}, "oven"), TLX_OK);
    ASSERT_TRUE(Reports("write", TLX_OK));
    // Register 132 takes the last two bytes, 0xF4 and 0xF5. Register 133 lies just behind the
    // write and keeps its start value.
    EXPECT_THAT((std::array{m_press.Register(10), m_press.Register(132), m_press.Register(133)}),
                testing::ElementsAre(0x0100, 0xF5F4, 0x1100 + 133));
    EXPECT_THAT((std::array{m_oven.Register(200), m_oven.Register(201)}), testing::ElementsAre(0x5678, 0x1234));
    EXPECT_TRUE(WaitUntil([&] { return ReadMemory("%MW10", 123) == data; }));
}
} // namespace
} // namespace quorvin::test
