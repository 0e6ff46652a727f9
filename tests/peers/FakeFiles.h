#pragma once

#include "tests/peers/FakePlc.h"

namespace quorvin::test
{
/// The file system of a fake PLC. Paths are joined by "/".
class FakeFiles
{
public:
    /// A listing is paged after that many entries.
    static constexpr size_t kPageSize = 7;

    explicit FakeFiles(FakePlc& plc);

    void Put(const std::string& path, std::string content);
    std::optional<std::string> Get(const std::string& path) const;

    /// Started, and neither ended nor aborted.
    size_t OpenTransfers() const;

private:
    struct Transfer
    {
        bool download;
        std::string path;
        std::string content;
        size_t size;
        size_t sent = 0;
    };

    void StartDownload(const plc::Request& request, plc::Reply& reply);
    void TakeBlock(const plc::Request& request, plc::Reply& reply);
    void StartUpload(const plc::Request& request, plc::Reply& reply);
    void GiveBlock(const plc::Request& request, plc::Reply& reply);
    void EndTransfer(const plc::Request& request, plc::Reply& reply);
    void List(const plc::Request& request, plc::Reply& reply);
    void Change(const plc::Request& request, plc::Reply& reply);

    FakePlc& m_plc;
    std::map<std::string, std::optional<std::string>> m_entries; ///< a directory has no content
    std::map<uint32_t, Transfer> m_transfers;
    uint32_t m_lastHandle = 0x01020300;
    std::string m_listedPrefix;
};
} // namespace quorvin::test
