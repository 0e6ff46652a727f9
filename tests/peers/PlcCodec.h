// Online services as the fake PLC reads and writes them. Shares no code with the library.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin::test::plc
{
using Bytes = std::vector<uint8_t>;

/// The group in the high half, the id in the low one.
enum class Service : uint32_t
{
    Identify = 0x01'0001,
    Login = 0x01'0002,
    Logout = 0x01'0003,
    Echo = 0x01'0005,

    AppLogin = 0x02'0001,
    AppLogout = 0x02'0002,
    Start = 0x02'0010,
    Stop = 0x02'0011,
    Reset = 0x02'0012,
    AppState = 0x02'0014,
    AppList = 0x02'0018,
    ReloadBootApp = 0x02'0026,
    RegisterBootApp = 0x02'0027,
    AppInfo = 0x02'0029,
    ProjectInfo = 0x02'0031,
    SaveRetains = 0x02'0036,
    RestoreRetains = 0x02'0037,

    StartDownload = 0x08'0002,
    DownloadBlock = 0x08'0004,
    StartUpload = 0x08'0005,
    UploadBlock = 0x08'0007,
    EndTransfer = 0x08'0008,
    AbortTransfer = 0x08'0009,
    ReadDirectory = 0x08'000C,
    RemoveFile = 0x08'000E,
    RenameFile = 0x08'000F,
    MakeDirectory = 0x08'0010,
    DeleteDirectory = 0x08'0011,
    RenameDirectory = 0x08'0012,

    DefineList = 0x09'0001,
    DeleteList = 0x09'0002,
    ReadList = 0x09'0003,
    Write = 0x09'0004,
    SymbolConfiguration = 0x09'0007,
    Browse = 0x09'0008,
    TypeDescription = 0x09'0009,
    SymbolAddress = 0x09'000A,
    RemoveFromList = 0x09'000B,
};

inline constexpr size_t kHeaderSize = 20;
inline constexpr uint32_t kErrorTag = 0xFF7F;
inline constexpr uint16_t kMoreToCome = 0x1B;
inline constexpr uint16_t kUnknownService = 0x302;

/// A tag of a request. What is asked of it and is not there throws std::out_of_range, which fails the test.
struct Tag
{
    uint32_t id = 0;
    size_t offset = 0; ///< of the content, from the end of the header
    bool bigEndian = false;
    Bytes data; ///< of a data tag, with its fill
    std::vector<Tag> children;

    uint16_t U16(size_t at = 0) const;
    uint32_t U32(size_t at = 0) const;
    Bytes Slice(size_t at, size_t size) const;

    /// Up to its terminator, which has to be there.
    std::string Text(size_t at = 0) const;

    /// The first child with that id; Find gives null when there is none.
    const Tag* Find(uint32_t childId) const;
    const Tag& At(uint32_t childId) const;
};

/// Its children are the tags at the top level.
struct Request : Tag
{
    Service service{};
    uint32_t session = 0;
};

/// Throws for a message that breaks a rule of the format, alignment included.
Request Decode(std::span<const uint8_t> message, bool bigEndian);

/// Writes the tags of a reply one after another:
///
///     reply.Open(0x82).Add(0x20).U16(0).Add(0x21).U32(session).Close();
class Reply
{
public:
    Reply(bool bigEndian, size_t bufferSize) : m_bigEndian(bigEndian), m_bufferSize(bufferSize) {}

    /// Begins a data tag whose content starts at `remainder` modulo 4. It ends, with fill, where the next tag begins.
    Reply& Add(uint32_t id, size_t remainder = 0);
    Reply& U16(uint16_t value);
    Reply& U32(uint32_t value);
    Reply& Raw(std::span<const uint8_t> bytes);

    /// With its terminator.
    Reply& Text(std::string_view text);

    /// Zeros up to the next 4-byte boundary.
    Reply& Fill();

    /// Ends the data tag without fill, as one that is too short needs to.
    Reply& Unfilled();

    /// A complex tag.
    Reply& Open(uint32_t id);
    Reply& Close();

    /// The bytes left in the channel's buffer; negative when the reply has outgrown it.
    ptrdiff_t Room() const;

    /// Ends the data tag. Rewind takes back everything since; the same complex tags have to be open by then.
    size_t Mark();
    void Rewind(size_t mark);

    /// The whole message, which answers `service`.
    Bytes Encode(Service service, uint32_t session);

private:
    struct OpenTag
    {
        size_t lengthAt;
        size_t contentAt;
    };

    void Begin(uint32_t id, size_t remainder);
    void End();
    void EndData();

    bool m_bigEndian;
    size_t m_bufferSize;
    Bytes m_content;
    std::vector<OpenTag> m_open;
    bool m_inData = false;
};
} // namespace quorvin::test::plc
