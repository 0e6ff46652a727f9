// The requests that ask the gateway's name service. Their constructors throw a cException for a bad argument.
#pragma once

#include "Components/CmpGwClient/NodeList.h"
#include "Components/CmpGwClient/Request.h"

namespace gateway
{

/// The caller's node callback, in either of its forms.
struct NodeSink
{
    void* user = nullptr;
    GwNodeInfoCallback callback = nullptr;
    GwNodeInfoCallback2 callback2 = nullptr;

    bool IsSet() const { return callback != nullptr || callback2 != nullptr; }
    void Report(const Node& node) const;
};

/// What the four have in common: any number of partial node lists, then a final one.
class cNSResolveReq : public cRequest
{
public:
    GwPacket BuildPacket() final { return {m_service, Id(), std::move(m_body)}; }
    std::optional<RTS_RESULT> HandleReplyChecked(Reply& reply, ProtocolVersion version) final;
    RTS_RESULT ResultOnDisconnect() const final { return ERR_OK; }

protected:
    cNSResolveReq(GwRequestType type, Service service, const char* logName, const NodeSink& sink, Body body)
        : cRequest(type), m_service(service), m_logName(logName), m_sink(sink), m_body(std::move(body))
    {
    }

private:
    NodeLayout Layout(ProtocolVersion version) const;

    Service m_service;
    const char* m_logName;
    NodeSink m_sink;
    Body m_body;
};

struct cNSResolveAllReq final : cNSResolveReq
{
    explicit cNSResolveAllReq(const NodeSink& sink);
};

struct cNSResolveNameReq final : cNSResolveReq
{
    cNSResolveNameReq(const NodeSink& sink, const RTS_WCHAR* name);
};

struct cNSResolveAddrReq final : cNSResolveReq
{
    cNSResolveAddrReq(const NodeSink& sink, RTS_UI32 length, const RTS_UI16* address);
};

struct cNSResolveBlkDrvAddrReq final : cNSResolveReq
{
    cNSResolveBlkDrvAddrReq(const NodeSink& sink, RTS_UI8 driverType, RTS_UI8 driverParameter, RTS_UI8 bits,
                            const RTS_UI8* address);
};

} // namespace gateway
