#include <deque>

#include "arti/gateway/MessageWindow.h"
#include "support/Scope.h"
#include "support/Sync.h"

namespace quorvin::arti
{
namespace
{

class MessageQueue final : public MessageWindow
{
public:
    explicit MessageQueue(Receiver receiver) : m_receiver(std::move(receiver)) {}

    RTS_HANDLE Handle() override { return &m_address; }

    bool Dispatch() override
    {
        std::unique_lock lock(m_mutex);
        m_changed.Wait(lock, [this] { return m_closed || !m_messages.empty(); });
        if (m_closed)
            return false;
        const Message message = m_messages.front();
        m_messages.pop_front();
        lock.unlock();
        m_receiver(message.id, message.wParam, message.lParam);
        return true;
    }

    void PostClose() override
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.NotifyOne();
    }

private:
    struct Message
    {
        RTS_UI32 id;
        uintptr_t wParam;
        intptr_t lParam;
    };

    static int Post(void* handle, RTS_UI32 message, uintptr_t wParam, intptr_t lParam)
    {
        MessageQueue& queue = *static_cast<Address*>(handle)->queue;
        const std::lock_guard lock(queue.m_mutex);
        queue.m_changed.NotifyOne();
        return NoThrow([&] { queue.m_messages.push_back({message, wParam, lParam}); });
    }

    struct Address
    {
        decltype(&Post) post;
        MessageQueue* queue;
    };

    Address m_address{Post, this};
    Receiver m_receiver;
    Mutex m_mutex;
    Condition m_changed;
    std::deque<Message> m_messages;
    bool m_closed = false;
};

} // namespace

std::unique_ptr<MessageWindow> MessageWindow::Create(const char* /*name*/, Receiver receiver)
{
    return std::make_unique<MessageQueue>(std::move(receiver));
}

} // namespace quorvin::arti
