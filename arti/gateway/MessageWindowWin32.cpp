#include <string>
#include <windows.h>

#include "arti/gateway/MessageWindow.h"
#include "support/Sync.h"

namespace quorvin::arti
{
namespace
{

constexpr int kWidth = 700;
constexpr int kHeight = 400;

/// Connections with the same id share a window class: none may unregister it while another is about to use it.
constinit Mutex g_classMutex;

HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const char*>(&g_classMutex), &module);
    return module;
}

class HiddenWindow final : public MessageWindow
{
public:
    HiddenWindow(const char* name, Receiver receiver) : m_name(name), m_receiver(std::move(receiver))
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = ThisModule();
        windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = name;

        const std::lock_guard lock(g_classMutex);
        RegisterClassA(&windowClass);
        m_window = CreateWindowA(name, name, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, kWidth, kHeight,
                                 HWND_MESSAGE, nullptr, windowClass.hInstance, this);
        if (m_window != nullptr)
            ShowWindow(m_window, SW_HIDE);
    }

    ~HiddenWindow() override
    {
        if (m_window != nullptr && !m_destroyed)
            DestroyWindow(m_window);
        const std::lock_guard lock(g_classMutex);
        UnregisterClassA(m_name.c_str(), ThisModule()); // refused while another window has the class
    }

    RTS_HANDLE Handle() override { return m_window; }

    bool Dispatch() override
    {
        MSG message;
        if (GetMessageA(&message, nullptr, 0, 0) <= 0)
            return false;
        TranslateMessage(&message);
        DispatchMessageA(&message);
        return !m_destroyed;
    }

    void PostClose() override { PostMessageA(m_window, WM_CLOSE, 0, 0); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_CREATE)
        {
            const void* self = reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams;
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        if (auto* self = reinterpret_cast<HiddenWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA)))
        {
            self->m_destroyed |= message == WM_DESTROY;
            self->m_receiver(message, wParam, lParam);
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    std::string m_name;
    Receiver m_receiver;
    HWND m_window = nullptr;
    bool m_destroyed = false;
};

} // namespace

std::unique_ptr<MessageWindow> MessageWindow::Create(const char* name, Receiver receiver)
{
    auto window = std::make_unique<HiddenWindow>(name, std::move(receiver));
    return window->Handle() != nullptr ? std::move(window) : nullptr;
}

} // namespace quorvin::arti
