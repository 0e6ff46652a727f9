// Socket options, from the numbers and value forms of Windows to those of Linux and back.
#include <algorithm>
#include <cstring>

#include <netinet/in.h>
#include <netinet/tcp.h>

#include "Components/SysSocket/SocketPosix.h"

namespace sock::os
{
namespace
{

enum class Form
{
    Integer,
    BufferSize, ///< Linux doubles what it is given
    Linger,
    Milliseconds
};

struct Option
{
    int level;
    int option;
    int nativeName;
    Form form = Form::Integer;

    int NativeLevel() const { return level == kSockLevelSocket ? SOL_SOCKET : level; }
};

constexpr Option kOptions[] = {
    {kSockLevelSocket, kSockOptionListening, SO_ACCEPTCONN},
    {kSockLevelSocket, kSockOptionReuseAddress, SO_REUSEADDR},
    {kSockLevelSocket, kSockOptionKeepAlive, SO_KEEPALIVE},
    {kSockLevelSocket, kSockOptionDontRoute, SO_DONTROUTE},
    {kSockLevelSocket, kSockOptionBroadcast, SO_BROADCAST},
    {kSockLevelSocket, kSockOptionLinger, SO_LINGER, Form::Linger},
    {kSockLevelSocket, kSockOptionUrgentInline, SO_OOBINLINE},
    {kSockLevelSocket, kSockOptionSendBuffer, SO_SNDBUF, Form::BufferSize},
    {kSockLevelSocket, kSockOptionReceiveBuffer, SO_RCVBUF, Form::BufferSize},
    {kSockLevelSocket, kSockOptionSendTimeout, SO_SNDTIMEO, Form::Milliseconds},
    {kSockLevelSocket, kSockOptionReceiveTimeout, SO_RCVTIMEO, Form::Milliseconds},
    {kSockLevelSocket, kSockOptionError, SO_ERROR},
    {kSockLevelSocket, kSockOptionType, SO_TYPE},
    {kSockLevelTcp, kSockOptionNoDelay, TCP_NODELAY},
};

const Option* FindOption(int level, int option)
{
    for (const Option& known : kOptions)
    {
        if (known.level == level && known.option == option)
            return &known;
    }
    return nullptr;
}

template <typename Value>
bool Set(RTS_HANDLE socket, int level, int name, Value value)
{
    return setsockopt(Descriptor(socket), level, name, &value, sizeof(value)) == 0;
}

/// Every form is one word in the Windows interface.
bool SetWord(RTS_HANDLE socket, const Option& option, RTS_UI32 word)
{
    const auto set = [&](auto value) { return Set(socket, option.NativeLevel(), option.nativeName, value); };
    if (option.form == Form::Linger)
    {
        const auto value = std::bit_cast<SocketLinger>(word);
        return set(linger{value.enabled, value.seconds});
    }
    if (option.form == Form::Milliseconds)
    {
        const SocketTimeout value = MakeSocketTimeout(word);
        return set(timeval{value.seconds, value.microseconds});
    }
    return set(word);
}

bool GetWord(RTS_HANDLE socket, const Option& option, RTS_UI32& word)
{
    const auto get = [&](auto& value) {
        socklen_t size = sizeof(value);
        return getsockopt(Descriptor(socket), option.NativeLevel(), option.nativeName, &value, &size) == 0;
    };
    bool known = false;
    if (option.form == Form::Linger)
    {
        linger value{};
        known = get(value);
        word = std::bit_cast<RTS_UI32>(
            SocketLinger{static_cast<RTS_UI16>(value.l_onoff), static_cast<RTS_UI16>(value.l_linger)});
    }
    else if (option.form == Form::Milliseconds)
    {
        timeval value{};
        known = get(value);
        word = static_cast<RTS_UI32>(value.tv_sec * 1000 + value.tv_usec / 1000);
    }
    else
    {
        known = get(word);
        word /= option.form == Form::BufferSize ? 2 : 1;
    }
    return known;
}

int WholeSeconds(RTS_UI32 milliseconds)
{
    constexpr RTS_UI32 kMaxKeepAliveSeconds = 32767;
    return static_cast<int>(std::clamp<RTS_UI32>(milliseconds / 1000, 1, kMaxKeepAliveSeconds));
}

} // namespace

bool SetOption(RTS_HANDLE socket, int level, int option, ByteView value)
{
    const Option* known = FindOption(level, option);
    if (known == nullptr)
        return Fail(ENOPROTOOPT);
    if (value.empty())
        return Fail(EFAULT);
    RTS_UI32 word = 0;
    std::memcpy(&word, value.data(), std::min(value.size(), sizeof(word)));
    return SetWord(socket, *known, word);
}

bool SetKeepAlive(RTS_HANDLE socket, const SocketKeepAlive& keepAlive)
{
    return Set<int>(socket, SOL_SOCKET, SO_KEEPALIVE, keepAlive.enabled != 0) &&
           Set(socket, IPPROTO_TCP, TCP_KEEPIDLE, WholeSeconds(keepAlive.idleMs)) &&
           Set(socket, IPPROTO_TCP, TCP_KEEPINTVL, WholeSeconds(keepAlive.intervalMs));
}

bool GetOption(RTS_HANDLE socket, int level, int option, void* value, RTS_I32& length)
{
    const Option* known = FindOption(level, option);
    RTS_UI32 word = 0;
    if (known == nullptr)
        return Fail(ENOPROTOOPT);
    if (static_cast<size_t>(length) < sizeof(word))
        return Fail(EFAULT);
    if (!GetWord(socket, *known, word))
        return false;
    std::memcpy(value, &word, sizeof(word));
    length = sizeof(word);
    return true;
}

} // namespace sock::os
