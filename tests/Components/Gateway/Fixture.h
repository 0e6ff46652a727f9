#pragma once

#include "Components/CmpGwClient/CmpGwClient.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/FakeGateway.h"

#include <gmock/gmock.h>

namespace quorvin::test
{
using Bytes = FakeGateway::Bytes;
using Fault = FakeGateway::Fault;
using Kind = FakeGateway::Kind;
using Node = FakeGateway::Node;
using Service = FakeGateway::Service;

// The indices that ClientRuntime's transports get.
inline constexpr RTS_UI32 kTcp = 0;
inline constexpr RTS_UI32 kShm = 1;

inline constexpr RTS_UI16 kNodeAddress[MAX_NODEADDR_LEN] = {0x0001, 0x200A};
inline constexpr GwChannelSettings kSettings{20000, u"ab"};

struct ClientRuntime : Runtime
{
    explicit ClientRuntime(std::string_view settings = "");

    /// As many cycles as lie between two rounds of the shared-memory transport's connects.
    static void MaintainSlots();
};

/// A request's record, with a callback that counts.
struct Async : GwAsyncResult
{
    Async();

    [[nodiscard]] bool Completes() const
    {
        return WaitUntil([this] { return calls > 0; });
    }

    std::atomic<int> calls = 0;
};

struct Status
{
    GwRequestStatus status = 0;
    RTS_UI8 shift = 0;
    RTS_UI32 done = 0;
    RTS_UI32 total = 0;

    static Status Of(GwAsyncResult& async);
    bool operator==(const Status&) const = default;
};

/// A connection and a channel on it.
struct Session
{
    /// Synchronous without `async`. The port counts for TCP only.
    RTS_RESULT Connect(RTS_UI32 driver, RTS_UI16 port = 0, GwAsyncResult* async = nullptr,
                       const char* host = "localhost");
    RTS_RESULT Open(GwAsyncResult* async = nullptr);

    /// Connected over TCP, with an open channel.
    static Session To(const TcpGateway& gateway);

    RTS_RESULT BeginSend(GwAsyncResult& async, std::string_view message = "ping") const;

    /// The reply, or the failure as in "error 257".
    std::string Exchange(std::string_view message = "ping") const;
    static std::string EndSend(GwAsyncResult& async);

    GwConnectionHandle connection = 0;
    RTS_UI32 channel = 0;
    RTS_UI32 bufferSize = 0;
    RTS_UI8 flags = 0xFF;
};

std::string Error(RTS_RESULT result);

// Both append to the std::vector<Node> at `user`.
void QUORVIN_STDCALL CollectNode(void* user, const RTS_UI16* address, RTS_UI32 length, const RTS_UI16* parent,
                                 RTS_UI32 parentLength, RTS_UI32 channels, RTS_UI32 targetId, const RTS_WCHAR* name,
                                 const RTS_WCHAR* device);
void QUORVIN_STDCALL CollectNode2(void* user, const RTS_UI16* address, RTS_UI32 length, const RTS_UI16* parent,
                                  RTS_UI32 parentLength, RTS_UI32 channels, RTS_UI32 targetType, RTS_UI32 targetId,
                                  RTS_UI32 targetVersion, const RTS_WCHAR* name, const RTS_WCHAR* device,
                                  const RTS_WCHAR* vendor);

/// What a callback can know of these sample nodes.
std::vector<Node> Seen(std::initializer_list<size_t> indices, bool withVendor);
} // namespace quorvin::test
