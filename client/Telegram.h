// Requests to an older PLC and their replies, as the default services of a device exchange them through SendService.
#pragma once

#include <vector>

#include "support/ByteReader.h"
#include "support/ByteWriter.h"
#include "support/Device.h"
#include "support/HostMemory.h"

namespace quorvin::telegram
{

enum class Service : uint8_t
{
    Start = 0x03,
    Stop = 0x04,
    ReadStatus = 0x10,
    ReadProjectInfo = 0x11,
    Reset = 0x13,
    DownloadFirst = 0x2F,
    DownloadNext = 0x30,
    UploadFirst = 0x31,
    UploadNext = 0x32,
    RenameFile = 0x35,
    DeleteFile = 0x36,
    ReadDirectory = 0x48,
    BrowserCommand = 0x92,
};

inline constexpr uint16_t kStatusOk = 0;

class Reply
{
public:
    Reply(CPLCComBase& device, ByteView request, std::endian order)
    {
        RTS_UI8* bytes = nullptr;
        RTS_UI32 size = 0;
        m_result = device.SendService(reinterpret_cast<const RTS_UI8*>(request.data()),
                                      static_cast<RTS_UI32>(request.size()), &bytes, &size);
        m_bytes.reset(bytes);
        m_reader = ByteReader(Arrived() ? AsBytes(bytes, size) : ByteView(), order);
    }

    /// What SendService answered.
    PlcComResult Result() const { return m_result; }
    bool Arrived() const { return m_result == PLCCOM_OK && m_bytes != nullptr; }

    /// Empty unless the reply arrived, so a missing reply reads like a cut one.
    ByteReader* operator->() { return &m_reader; }

private:
    PlcComResult m_result;
    OwnedReply m_bytes;
    ByteReader m_reader{ByteView()};
};

/// Begins with its service code; numbers follow in the PLC's byte order.
class Request
{
public:
    Request(Service service, std::endian order) : m_writer(ByteWriter::Appending(m_bytes, order)), m_order(order)
    {
        m_writer.U8(static_cast<uint8_t>(service));
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    ByteWriter* operator->() { return &m_writer; }

    Reply Send(CPLCComBase& device) const { return {device, m_bytes, m_order}; }

private:
    std::vector<std::byte> m_bytes;
    ByteWriter m_writer;
    std::endian m_order;
};

} // namespace quorvin::telegram
