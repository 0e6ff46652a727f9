#include "arti/symbols/SdbReader.h"

#include <utility>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpChecksum/CmpChecksum.h"
#include "Components/CmpLog/CmpLog.h"
#include "support/ByteReader.h"
#include "support/Format.h"

namespace quorvin::arti
{
namespace
{

enum SdbTag : uint32_t
{
    SDBT_TYPE_SECTION = 2,
    SDBT_VAR_SECTION = 3,
    SDBT_TYPE = 4,
    SDBT_VAR = 5,
};

constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxFlag = 1;
constexpr size_t kHeaderSizeWithIntegrity = 24;
constexpr size_t kTypeHeaderSize = 18;
constexpr size_t kVariableHeaderSize = 26;
constexpr size_t kBoundsSize = 8;

constexpr char kNoTypeText[] = "NONE";
constexpr char kStructTypeText[] = "DATA";

/// A structure's members have the same header.
struct VariableHeader
{
    uint32_t tag;
    uint32_t recordSize;
    uint32_t typeId;
    uint32_t unused;
    uint16_t access;
    uint16_t area;
    uint32_t offset;
    uint16_t nameSize;
};

/// What the symbols of a type take over from it.
struct TypeSummary
{
    const char* text = kNoTypeText;
    std::optional<uint8_t> swapSize;
};

/// The CRC counts the header as zeros.
uint32_t CrcOf(ByteView image, size_t headerSize)
{
    const std::vector<std::byte> zeros(headerSize);
    const ByteView body = image.subspan(headerSize);
    const uint32_t crc = CRC32Update2(CRC32Init(), zeros.data(), zeros.size());
    return CRC32Finish2(CRC32Update2(crc, body.data(), body.size()));
}

const SymARTIArrayDetail& ArrayOf(const SymARTITypeInfo& type)
{
    return *static_cast<const SymARTIArrayDetail*>(type.pDetail);
}

uint8_t SwapSizeOfElement(const SymARTITypeInfo& type)
{
    switch (type.ulTypeClass)
    {
    case TYPE_UNSWAPPED_A:
    case TYPE_UNSWAPPED_B:
    case TYPE_STRUCT:
    case TYPE_NONE:
        return 0;
    default:
        return static_cast<uint8_t>(type.ulSize);
    }
}

std::string ArrayText(const SymARTITypeInfo& type)
{
    std::string text = "ARRAY [";
    const char* separator = "";
    for (const SymARTIArrayBounds& bounds : std::span(ArrayOf(type).pBounds, ArrayOf(type).ulNumOfDimensions))
        text.append(std::exchange(separator, ", ")).append(Format("%ld..%ld", bounds.lLower, bounds.lUpper));
    return text.append("] OF ").append(type.pszName);
}

/// Reads front to back and never steps backwards, so the work and the memory stay in proportion to the image.
class SdbReader
{
public:
    SdbReader(ByteView image, const SdbOptions& options) : m_image(image), m_in(image), m_options(options) {}

    std::optional<SymbolTable> Read()
    {
        if (!ReadHeader() || !ReadTypes() || !SummarizeTypes() || !ReadVariables())
            return std::nullopt;
        TraceUnreadableTypes();
        return SymbolTable(m_projectId, std::move(m_symbols), m_types, std::move(m_arena));
    }

private:
    bool ReadHeader()
    {
        m_in.Require(m_in.U32() == kVersion);
        const uint32_t headerSize = m_in.U32();
        m_in.Require(m_in.U32() <= kMaxFlag);
        m_projectId = m_in.U32();

        // A CRC counts only together with a file size.
        const bool check = m_options.checkIntegrity && headerSize >= kHeaderSizeWithIntegrity;
        const uint32_t crc = check ? m_in.U32() : 0;
        const uint32_t fileSize = check ? m_in.U32() : 0;
        if (!SkipToEnd(0, headerSize))
            return false;
        return fileSize == 0 || (fileSize == m_image.size() && (crc == 0 || crc == CrcOf(m_image, headerSize)));
    }

    /// Moves behind the block of `size` bytes that began at `start`; it has to contain what was read of it.
    bool SkipToEnd(size_t start, size_t size)
    {
        const size_t consumed = m_in.Position() - start;
        if (m_in.Require(size >= consumed))
            m_in.Skip(size - consumed);
        return m_in.Ok();
    }

    /// Moves to the first record of the next section with that tag, and returns the number of its records.
    uint32_t EnterSection(SdbTag wanted, size_t leastRecordSize)
    {
        while (m_in.Ok())
        {
            const size_t start = m_in.Position();
            const uint32_t tag = m_in.U32();
            const uint32_t size = m_in.U32();
            m_in.Skip(sizeof(uint32_t));
            const uint32_t count = m_in.U32();
            if (tag == wanted)
                return m_in.CanHold(count, leastRecordSize) ? count : 0;
            SkipToEnd(start, size);
        }
        return 0;
    }

    /// The size counts the terminator, whatever stands in its place.
    const char* ReadName(uint16_t size)
    {
        const std::string_view name = m_in.Text(size);
        return m_arena->Text(name.substr(0, size - 1U));
    }

    VariableHeader ReadVariableHeader()
    {
        return {m_in.U32(), m_in.U32(), m_in.U32(), m_in.U32(), m_in.U16(), m_in.U16(), m_in.U32(), m_in.U16()};
    }

    /// Room for as many records as the next word announces.
    template <typename T>
    std::span<T> CountedArray(size_t leastRecordSize)
    {
        const uint32_t count = m_in.U32();
        return m_arena->Array<T>(m_in.CanHold(count, leastRecordSize) ? count : 0);
    }

    const SymARTIArrayDetail* ReadArrayDetail()
    {
        const uint32_t elementTypeId = m_in.U32();
        m_in.Require(elementTypeId < m_types.size());
        const auto dimensions = CountedArray<SymARTIArrayBounds>(kBoundsSize);
        for (SymARTIArrayBounds& bounds : dimensions)
            bounds = {m_in.I32(), m_in.I32()};
        return m_arena->Record<SymARTIArrayDetail>(
            {elementTypeId, static_cast<RTS_UI32>(dimensions.size()), dimensions.data()});
    }

    const SymARTIStructDetail* ReadStructDetail()
    {
        const auto members = CountedArray<SymARTIStructMember>(kVariableHeaderSize);
        for (SymARTIStructMember& member : members)
        {
            const VariableHeader header = ReadVariableHeader();
            member = {ReadName(header.nameSize), header.typeId};
        }
        return m_arena->Record<SymARTIStructDetail>({static_cast<RTS_UI32>(members.size()), members.data()});
    }

    const void* ReadDetail(uint32_t typeClass)
    {
        switch (typeClass)
        {
        case TYPE_ARRAY:
            return ReadArrayDetail();
        case TYPE_STRUCT:
            return ReadStructDetail();
        case TYPE_WORD_DETAIL_A:
        case TYPE_WORD_DETAIL_B:
            return m_arena->Record(m_in.U32());
        default:
            return nullptr;
        }
    }

    SymARTITypeInfo ReadType()
    {
        const size_t start = m_in.Position();
        const uint32_t tag = m_in.U32();
        const uint32_t recordSize = m_in.U32();
        SymARTITypeInfo type{.ulTypeClass = m_in.U32(), .ulSize = m_in.U32()};
        const uint16_t nameSize = m_in.U16();
        if (tag == SDBT_TYPE)
        {
            type.pszName = ReadName(nameSize);
            type.pDetail = ReadDetail(type.ulTypeClass);
        }
        else if (m_in.Ok())
        {
            type = {.ulTypeClass = TYPE_NONE};
            Trace("ARTISymbol: ->SymbolTableMan::ParseBinarySymFile(ulFileSize=%ld, ...), found no SDBT_TYPE, "
                  "overread and set pType->ulTypeClass = TYPE_NONE ...",
                  m_image.size());
        }
        SkipToEnd(start, recordSize);
        return type;
    }

    bool ReadTypes()
    {
        m_types = m_arena->Array<SymARTITypeInfo>(EnterSection(SDBT_TYPE_SECTION, kTypeHeaderSize));
        for (SymARTITypeInfo& type : m_types)
            type = ReadType();
        return m_in.Ok();
    }

    const char* TextOf(const SymARTITypeInfo& type)
    {
        if (type.pszName == nullptr)
            return kNoTypeText;
        if (type.ulTypeClass == TYPE_STRUCT)
            return kStructTypeText;
        if (type.ulTypeClass == TYPE_ARRAY)
        {
            const uint32_t elementClass = m_types[ArrayOf(type).ulElementTypeId].ulTypeClass;
            if (elementClass == TYPE_ARRAY || elementClass == TYPE_STRUCT)
                return m_arena->Text(ArrayText(type));
        }
        return type.pszName;
    }

    /// Follows arrays down to their innermost element, and notes its swap size for every array on the way. False for
    /// an array that is its own element.
    bool ResolveSwapSize(size_t typeId)
    {
        size_t inner = typeId;
        for (size_t steps = 0; !m_summaries[inner].swapSize && m_types[inner].ulTypeClass == TYPE_ARRAY; ++steps)
        {
            if (steps == m_types.size())
                return false;
            inner = ArrayOf(m_types[inner]).ulElementTypeId;
        }
        const uint8_t swapSize = m_summaries[inner].swapSize.value_or(SwapSizeOfElement(m_types[inner]));
        for (; typeId != inner; typeId = ArrayOf(m_types[typeId]).ulElementTypeId)
            m_summaries[typeId].swapSize = swapSize;
        m_summaries[inner].swapSize = swapSize;
        return true;
    }

    bool SummarizeTypes()
    {
        m_summaries.resize(m_types.size());
        for (size_t typeId = 0; typeId < m_types.size(); ++typeId)
        {
            if (!ResolveSwapSize(typeId))
                return false;
            m_summaries[typeId].text = TextOf(m_types[typeId]);
        }
        return true;
    }

    SymARTISymbolDesc ReadVariable()
    {
        const size_t start = m_in.Position();
        const VariableHeader header = ReadVariableHeader();
        if (header.tag == SDBT_VAR && m_in.Require(header.typeId < m_types.size()))
        {
            // The next record follows the name at once, whatever the record size says.
            return {.pszName = ReadName(header.nameSize),
                    .ulTypeId = header.typeId,
                    .pszType = m_summaries[header.typeId].text,
                    .usArea = header.area,
                    .ulOffset = header.offset,
                    .ulSize = m_types[header.typeId].ulSize,
                    .usAccess = header.access,
                    .bySwapSize = m_summaries[header.typeId].swapSize.value_or(0)};
        }
        if (SkipToEnd(start, header.recordSize))
        {
            Trace("ARTISymbol: ->SymbolTableMan::ParseBinarySymFile(ulFileSize=%ld, ...), found no SDBT_VAR, "
                  "overread and set pSymbol->ulTypeId = -1 ...",
                  m_image.size());
        }
        return {.pszName = "", .ulTypeId = SYMARTI_NO_TYPE_ID, .pszType = kNoTypeText, .usAccess = PLC_ACCESS_NONE};
    }

    bool ReadVariables()
    {
        m_symbols.resize(EnterSection(SDBT_VAR_SECTION, kVariableHeaderSize));
        for (SymARTISymbolDesc& symbol : m_symbols)
            symbol = ReadVariable();
        return m_in.Ok();
    }

    void TraceUnreadableTypes() const
    {
        for (const SymARTITypeInfo& type : m_types)
        {
            if (type.pszName == nullptr)
            {
                Trace("ARTISymbol: ->SymbolTableMan::FillTypeList(ulCount=%ld, ...), found no SDBT_TYPE, "
                      "set pTypeInfo->ulTypeClass = TYPE_NONE, rest to 0 ...",
                      m_types.size());
            }
        }
    }

    void Trace(const char* format, size_t number) const
    {
        if (m_options.logger != RTS_INVALID_HANDLE)
            LogAdd(m_options.logger, CMPID_CmpQuorvin, LOG_DEBUG, ERR_OK, 0, format, static_cast<RTS_UI32>(number));
    }

    ByteView m_image;
    ByteReader m_in;
    SdbOptions m_options;
    RTS_UI32 m_projectId = 0;
    std::unique_ptr<Arena> m_arena = std::make_unique<Arena>();
    std::span<SymARTITypeInfo> m_types;
    std::vector<TypeSummary> m_summaries;
    std::vector<SymARTISymbolDesc> m_symbols;
};

} // namespace

std::optional<SymbolTable> ParseBinarySymFile(ByteView image, const SdbOptions& options)
{
    return SdbReader(image, options).Read();
}

} // namespace quorvin::arti
