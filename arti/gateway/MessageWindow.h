// The part of the hidden window that differs between systems.
#pragma once

#include <functional>
#include <memory>

#include "quorvin/Types.h"

namespace quorvin::arti
{

/// Is created, served and destroyed by one thread.
///
/// On Windows the handle is that of a message-only window. Elsewhere it points to a pointer to the function that
/// stands for PostMessage: `int (*)(void* handle, uint32_t message, uintptr_t wParam, intptr_t lParam)`.
class MessageWindow
{
public:
    using Receiver = std::function<void(RTS_UI32 message, uintptr_t wParam, intptr_t lParam)>;

    /// Null on failure.
    static std::unique_ptr<MessageWindow> Create(const char* name, Receiver receiver);
    virtual ~MessageWindow() = default;

    virtual RTS_HANDLE Handle() = 0;

    /// Waits for one message and hands it to the receiver. False once the window has been closed.
    virtual bool Dispatch() = 0;

    /// From any thread.
    virtual void PostClose() = 0;
};

} // namespace quorvin::arti
