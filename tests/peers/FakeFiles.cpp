#include "tests/peers/FakeFiles.h"

#include <gtest/gtest.h>

namespace quorvin::test
{
using plc::Reply;
using plc::Request;
using plc::Service;

namespace
{
constexpr uint16_t kRefused = 0x10;

std::string NameIn(const plc::Tag& tag, uint32_t id)
{
    EXPECT_EQ(tag.id, id);
    EXPECT_EQ(tag.offset % 4, 2U);
    return tag.Text();
}
} // namespace

FakeFiles::FakeFiles(FakePlc& plc) : m_plc(plc)
{
    plc.Handle(Service::StartDownload, std::bind_front(&FakeFiles::StartDownload, this));
    plc.Handle(Service::DownloadBlock, std::bind_front(&FakeFiles::TakeBlock, this));
    plc.Handle(Service::StartUpload, std::bind_front(&FakeFiles::StartUpload, this));
    plc.Handle(Service::UploadBlock, std::bind_front(&FakeFiles::GiveBlock, this));
    plc.Handle(Service::ReadDirectory, std::bind_front(&FakeFiles::List, this));
    for (const Service service : {Service::EndTransfer, Service::AbortTransfer})
        plc.Handle(service, std::bind_front(&FakeFiles::EndTransfer, this));
    for (const Service service : {Service::RemoveFile, Service::RenameFile, Service::MakeDirectory,
                                  Service::DeleteDirectory, Service::RenameDirectory})
        plc.Handle(service, std::bind_front(&FakeFiles::Change, this));
    plc.OnRestart([this] { m_transfers.clear(); });
}

void FakeFiles::Put(const std::string& path, std::string content)
{
    const auto lock = m_plc.Lock();
    m_entries[path] = std::move(content);
}

std::optional<std::string> FakeFiles::Get(const std::string& path) const
{
    const auto lock = m_plc.Lock();
    return m_entries.contains(path) ? m_entries.at(path) : std::nullopt;
}

size_t FakeFiles::OpenTransfers() const
{
    const auto lock = m_plc.Lock();
    return m_transfers.size();
}

void FakeFiles::StartDownload(const Request& request, Reply& reply)
{
    m_transfers[++m_lastHandle] = {.download = true, .path = NameIn(request.At(1), 1), .size = request.At(2).U32(4)};
    reply.Open(0x84).Add(2).U32(0).U32(0).Add(3).U32(m_lastHandle).Add(8).U16(0).Close();
}

void FakeFiles::TakeBlock(const Request& request, Reply& reply)
{
    const plc::Bytes block = request.At(5).Slice(4, request.At(6).U32());
    m_transfers.at(request.At(5).U32()).content.append(block.begin(), block.end());
    reply.Add(5).U16(0);
}

void FakeFiles::StartUpload(const Request& request, Reply& reply)
{
    EXPECT_EQ(request.At(2).data, plc::Bytes(8));
    const std::string path = NameIn(request.At(1), 1);
    const std::optional<std::string> content = Get(path);
    reply.Open(0x84);
    if (content)
    {
        m_transfers[++m_lastHandle] = {.download = false, .path = path, .content = *content, .size = content->size()};
        reply.Add(2).U32(0).U32(static_cast<uint32_t>(content->size())).Add(3).U32(m_lastHandle);
    }
    reply.Add(8).U16(content ? 0 : kRefused).Close();
}

void FakeFiles::GiveBlock(const Request& request, Reply& reply)
{
    Transfer& transfer = m_transfers.at(request.At(5).U32());
    const std::string block = transfer.content.substr(transfer.sent, static_cast<size_t>(reply.Room()) - 25);
    transfer.sent += block.size();
    reply.Add(6).U32(static_cast<uint32_t>(block.size()));
    reply.Add(transfer.sent == transfer.size ? 7 : 5).Raw(plc::Bytes(block.begin(), block.end())).Add(8).U16(0);
}

void FakeFiles::EndTransfer(const Request& request, Reply& reply)
{
    const auto ended = m_transfers.extract(request.At(7).U32());
    reply.Add(7).U16(ended ? 0 : kRefused);
    if (!ended || request.service == Service::AbortTransfer)
        return;

    const Transfer& transfer = ended.mapped();
    EXPECT_EQ(request.At(7).Text(4), transfer.path);
    EXPECT_EQ(transfer.download ? transfer.content.size() : transfer.sent, transfer.size);
    if (transfer.download)
        m_entries[transfer.path] = transfer.content;
}

void FakeFiles::List(const Request& request, Reply& reply)
{
    const plc::Tag* continuation = request.Find(0x0C);
    if (continuation == nullptr)
        m_listedPrefix = request.children.empty() ? "" : NameIn(request.children[0], 0x0B) + "/";
    const uint32_t first = continuation != nullptr ? continuation->U32() : 0;

    uint32_t index = 0;
    reply.Open(0x8D);
    for (const auto& [path, content] : m_entries)
    {
        if (!path.starts_with(m_listedPrefix) || path.find('/', m_listedPrefix.size()) != std::string::npos)
            continue;
        if (index == first + kPageSize)
        {
            reply.Open(0x90).Add(8).U16(plc::kMoreToCome).Add(0x1F).U32(index).Close();
            break;
        }
        if (index++ < first)
            continue;
        reply.Open(0x90).Add(0x0E, 2).Text(path.substr(m_listedPrefix.size()));
        reply.Add(0x0F).U32(2).U32(2).U32(2).U32(2).U32(content ? 0x11 : 0x12).Close();
    }
    reply.Close();
}

void FakeFiles::Change(const Request& request, Reply& reply)
{
    const bool ofFile = request.service == Service::RemoveFile || request.service == Service::RenameFile;
    const uint32_t nameTag = ofFile ? 1 : 0x0B;
    const std::string path = NameIn(request.children.at(0), nameTag);
    if (request.service == Service::MakeDirectory)
    {
        reply.Add(8).U16(m_entries.emplace(path, std::nullopt).second ? 0 : kRefused);
        return;
    }

    const bool exists = m_entries.contains(path) && m_entries[path].has_value() == ofFile;
    reply.Add(8).U16(exists ? 0 : kRefused);
    if (!exists)
        return;
    const auto entry = m_entries.extract(path);
    if (request.service == Service::RenameFile || request.service == Service::RenameDirectory)
        m_entries[NameIn(request.children.at(1), nameTag)] = entry.mapped();
}
} // namespace quorvin::test
