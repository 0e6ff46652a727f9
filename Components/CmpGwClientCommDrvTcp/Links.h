#pragma once

#include <vector>

#include "Components/CmpGwClientCommDrvTcp/SignalingSocket.h"
#include "Components/SysTask/Task.h"

namespace gateway::tcp
{

/// The connected sockets, and the task that tells the gateway client when they are ready. A handle is a number that
/// is never given twice, unlike a socket's, so a stale one cannot reach another connection.
class Links
{
public:
    /// Without the task, which is logged, the gateway client's polling does all the work.
    void Start(RTS_UI32 driverIndex);
    void Stop();

    RTS_HANDLE Add(Socket socket);
    void Close(RTS_HANDLE handle);

    RTS_RESULT Send(RTS_HANDLE handle, ByteView bytes, RTS_UI32& sent);
    RTS_RESULT Receive(RTS_HANDLE handle, MutableByteView buffer, RTS_UI32& received);

private:
    /// The task works on copies, so a socket stays open for as long as it is waited on. Interest is one-shot.
    struct Link
    {
        RTS_HANDLE handle;
        std::shared_ptr<const Socket> socket;
        bool wantsRead = true;
        bool wantsWrite = false;
    };

    Link* Find(RTS_HANDLE handle);
    void Remove(RTS_HANDLE handle);
    RTS_RESULT Failure(RTS_HANDLE handle, RTS_RESULT socketResult);
    void AskFor(bool& interest, Signal signal);
    void Wake(Signal signal);

    void Run(const TaskContext& self, const SignalingSocket& signaling, RTS_UI32 driverIndex);
    void BeginWait(std::vector<Link>& watched);
    void EndWait(std::vector<Link>& watched, const SocketFdSet& readable, const SocketFdSet& writable);

    Mutex m_mutex;
    std::vector<Link> m_links;
    RTS_UINTPTR m_lastHandle = 0;
    std::shared_ptr<SignalingSocket> m_signaling;
    bool m_taskWaits = false;
    Task m_task;
};

} // namespace gateway::tcp
