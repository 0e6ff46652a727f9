// The life cycle of the device object, and the exchange of one service.
#include "services/PLCComBase3.h"

#include "Components/CM/CMUtils.h"
#include "Components/CmpCommunicationLib/CmpCommunicationLib.h"
#include "support/HostMemory.h"
#include "support/LowBits.h"

using namespace quorvin::online;
using namespace device;

namespace
{

constexpr RTS_UI32 kParameterTextSize = 255;
constexpr RTS_UI32 kMaxAddressWords = 255;
constexpr RTS_UI16 kDefaultPlcPort = 11740;
constexpr RTS_UI32 kDefaultResolveTimeoutMs = 5000;

constexpr RTS_UI32 kDefaultBufferSize = 512000;
constexpr RTS_UI32 kMinWantedBufferSize = 10000;
constexpr RTS_UI32 kMessageAlignment = 4;

/// The largest reply to a raw service whose caller brings no buffer.
constexpr size_t kRawReplyCapacity = 100000;

std::optional<std::string> FindText(const char* name, const PlcDeviceDesc& desc)
{
    char text[kParameterTextSize];
    if (ParamListGetString(name, "", text, sizeof text, &desc) == 0)
        return std::nullopt;
    return text;
}

/// Empty for a text that is no node address.
std::vector<RTS_UI16> ParseAddress(const std::string& text)
{
    RTS_UI16 words[kMaxAddressWords];
    RTS_I32 result = kAddressTextOk;
    const RTS_UI32 count = ParseNodeAddress(text.c_str(), kMaxAddressWords, words, &result);
    return {words, words + (result == kAddressTextOk ? count : 0)};
}

std::u16string Widened(const std::string& text)
{
    RTS_WCHAR wide[kParameterTextSize];
    CMUtlStrToW(text.c_str(), wide, kParameterTextSize);
    return wide;
}

} // namespace

CPLCComBase3::CPLCComBase3(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile)
    : CPLCComBase(pConfig, pDeviceDesc, hLogFile), m_ulResolveTimeout(kDefaultResolveTimeoutMs)
{
    Trace(*this, "CPLCComBase3: ->::CPLCComBase3(PlcConfig=0x%p, PlcDeviceDesc=0x%p, hLogger=0x%x)", pConfig,
          pDeviceDesc, LoggerNumber());
    if (pDeviceDesc != nullptr)
        ReadParameters(*pDeviceDesc);
    Trace(*this, "CPLCComBase3: <-::CPLCComBase3()");
}

CPLCComBase3::~CPLCComBase3()
{
    Trace(*this, "CPLCComBase3: ->::~CPLCComBase3");
}

void CPLCComBase3::ReadParameters(const PlcDeviceDesc& desc)
{
    const auto isSet = [&](const char* name) { return ParamListGetInt(name, 0, &desc) != 0; };

    m_pszIpAddress = FindText("IpAddress", desc);
    m_usPort = static_cast<RTS_UI16>(ParamListGetInt("Port", 0, &desc));
    if (m_usPort == 0)
        m_usPort = kDefaultPlcPort;
    if (const std::optional<std::string> address = FindText("Address", desc))
    {
        m_pusNodeAddr = ParseAddress(*address);
        m_pwszNodeName = Widened(*address);
    }
    m_bClientAddressResolution = isSet("ClientAddressResolution");
    m_pszUser = FindText("User", desc).value_or("");
    m_pszPassword = FindText("Password", desc).value_or("");
    m_pszDeviceNameInProject = FindText("DeviceNameInProject", desc).value_or("");
    m_bDontExpandSimpleTypeArrays = isSet("DontExpandSimpleTypeArrays");
    m_bDontExpandComplexTypeArrays = isSet("DontExpandComplexTypeArrays");
    m_bDontLoadSymbolsFromPlc = isSet("DontLoadSymbolsFromPlc");
    m_ulResolveTimeout =
        std::min<RTS_UI32>(ParamListGetInt("ResolvePlcNameTimeout", kDefaultResolveTimeoutMs, &desc), kMaxResolveMs);
}

RTS_UI32 CPLCComBase3::LoggerNumber() const
{
    return LowBits(m_hLogFile);
}

RTS_UI32 CPLCComBase3::WantedBufferSize() const
{
    return m_ulBufferSize == 0 ? kDefaultBufferSize : std::max(m_ulBufferSize, kMinWantedBufferSize);
}

std::unique_ptr<RTS_UI8[]> CPLCComBase3::AllocateMessageBuffer() const
{
    // Half the address space is the limit of a 32-bit host.
    if (m_ulBufferSize < sizeof(BTagServiceHeader) || m_ulBufferSize > INT32_MAX - kMessageAlignment)
        return nullptr;
    return std::unique_ptr<RTS_UI8[]>(new (std::nothrow) RTS_UI8[AlignUp(m_ulBufferSize, kMessageAlignment)]);
}

bool CPLCComBase3::AllocateSendBuffer()
{
    m_pbySendBuffer = AllocateMessageBuffer();
    return m_pbySendBuffer != nullptr;
}

MutableByteView CPLCComBase3::SendBuffer() const
{
    return AsMutableBytes(m_pbySendBuffer.get(), m_pbySendBuffer != nullptr ? m_ulBufferSize : 0);
}

RTS_UI32 CPLCComBase3::ReplyTimeoutMs() const
{
    constexpr RTS_UI64 kLongest = kWaitForever - 1;
    return static_cast<RTS_UI32>(std::min(std::min(RTS_UI64{m_ulTimeout} * m_ulNumTries, kLongest) * 2, kLongest));
}

Request CPLCComBase3::NewRequest(Service service)
{
    // A request ends on a 4-byte boundary, so the bytes behind the last one must not count as room.
    const MutableByteView buffer = SendBuffer();
    return {buffer.first(buffer.size() - buffer.size() % kMessageAlignment), ByteOrder(m_bMotorola), m_ulSessionId,
            service};
}

Reply CPLCComBase3::Exchange(Request& request)
{
    const ByteView message = request.Finish();
    ByteView reply;
    const PlcComResult result = message.empty() ? PLCCOM_FAILED : SendService3(message, reply);
    return result == PLCCOM_OK ? Reply(reply, ByteOrder(m_bMotorola), request.Kind()) : Reply(result);
}

PlcComResult CPLCComBase3::SendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                                       RTS_UI32* pulRecvSize)
{
    const bool callersBuffer = ppbyRecv != nullptr && *ppbyRecv != nullptr;
    const ReplyOutput output(ppbyRecv, pulRecvSize);
    if (!output.IsValid())
        return PLCCOM_INVALID_PARAMETER;

    // The channel may still repeat the request when this call has timed out and the caller's bytes are gone.
    ByteWriter request(SendBuffer());
    if (pbySend == nullptr || ulSendSize == 0 || !request.Bytes(AsBytes(pbySend, ulSendSize)).Ok())
        return PLCCOM_FAILED;

    ByteView reply;
    if (const PlcComResult result = SendService3(request.Written(), reply); result != PLCCOM_OK)
        return result;
    if (!callersBuffer && reply.size() > kRawReplyCapacity)
        return PLCCOM_FAILED;
    return NoThrow(false, [&] { return output.Deliver(reply) == PLCCOM_OK; }) ? PLCCOM_OK : PLCCOM_FAILED;
}
