#include "tests/peers/SdbWriter.h"

namespace quorvin::test
{
namespace
{
constexpr uint32_t kTypeSection = 2;
constexpr uint32_t kVariableSection = 3;
constexpr uint32_t kTypeRecord = 4;
constexpr uint32_t kVariableRecord = 5;
constexpr uint32_t kForeignTag = 7;

std::string Word(size_t value)
{
    return SdbWriter::Word(static_cast<uint32_t>(value));
}

std::string HalfWord(size_t value)
{
    return Word(value).substr(0, 2);
}

std::string Name(const std::string& name)
{
    return HalfWord(name.size() + 1) + name + '\0';
}

/// Sections and records alike begin with their tag and their whole size.
std::string Block(uint32_t tag, const std::string& body)
{
    return Word(tag) + Word(8 + body.size()) + body;
}

std::string Section(uint32_t tag, const std::vector<std::string>& records)
{
    std::string body = Word(0) + Word(records.size());
    for (const std::string& record : records)
        body += record;
    return Block(tag, body);
}

std::string VariableRecord(const std::string& name, uint32_t type, uint16_t area, uint32_t offset, char access)
{
    return Block(kVariableRecord, Word(type) + Word(0) + access + '\0' + HalfWord(area) + Word(offset) + Name(name));
}

std::string UnreadableRecord()
{
    return Block(kForeignTag, std::string(29, '\xEE'));
}

uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes)
    {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc >> 1 ^ ((crc & 1) != 0 ? 0xEDB88320 : 0);
    }
    return ~crc;
}
} // namespace

std::string SdbWriter::Word(uint32_t value)
{
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

uint32_t SdbWriter::Type(const std::string& name, uint32_t size, uint32_t typeClass, const std::string& detail)
{
    m_types.push_back(Block(kTypeRecord, Word(typeClass) + Word(size) + Name(name) + detail));
    return static_cast<uint32_t>(m_types.size() - 1);
}

uint32_t SdbWriter::Array(const std::string& name, uint32_t size, uint32_t elementType, const Bounds& bounds)
{
    std::string detail = Word(elementType) + test::Word(bounds.size());
    for (const auto& [lower, upper] : bounds)
        detail += Word(static_cast<uint32_t>(lower)) + Word(static_cast<uint32_t>(upper));
    return Type(name, size, kArrayClass, detail);
}

uint32_t SdbWriter::Struct(const std::string& name, uint32_t size, const Members& members)
{
    std::string detail = test::Word(members.size());
    for (const auto& [memberName, type] : members)
        detail += VariableRecord(memberName, type, 0, 0, 'b');
    return Type(name, size, kStructClass, detail);
}

uint32_t SdbWriter::UnreadableType()
{
    m_types.push_back(UnreadableRecord());
    return static_cast<uint32_t>(m_types.size() - 1);
}

SdbWriter& SdbWriter::Variable(const std::string& name, uint32_t type, uint16_t area, uint32_t offset, char access)
{
    m_variables.push_back(VariableRecord(name, type, area, offset, access));
    return *this;
}

SdbWriter& SdbWriter::UnreadableVariable()
{
    m_variables.push_back(UnreadableRecord());
    return *this;
}

SdbWriter& SdbWriter::WithForeignSections()
{
    m_foreignSections = true;
    return *this;
}

std::string SdbWriter::Image(uint32_t headerSize) const
{
    const std::string foreign = m_foreignSections ? Section(kForeignTag, {"anything"}) : "";
    const std::string body =
        foreign + Section(kTypeSection, m_types) + foreign + Section(kVariableSection, m_variables);
    const uint32_t crc = Crc32(std::string(headerSize, '\0') + body);
    std::string header =
        Word(1) + Word(headerSize) + Word(0) + Word(m_projectId) + Word(crc) + test::Word(headerSize + body.size());
    header.resize(headerSize);
    return header + body;
}

SdbWriter SampleProject(uint32_t projectId)
{
    SdbWriter project(projectId);
    const uint32_t dint = project.Type("DINT", 4);
    const uint32_t integer = project.Type("INT", 2);
    const uint32_t bit = project.Type("BOOL", 0);
    const uint32_t text = project.Type("STRING", 21, SdbWriter::kStringClass);
    const uint32_t motor = project.Struct("MOTOR", 6, {{"Position", dint}, {"Speed", integer}});
    const uint32_t samples = project.Array("ARRAY [0..999] OF DINT", 4000, dint, {{0, 999}});
    project.Variable(".Samples", samples, 0, 64)
        .Variable(".Counter", dint, 0, 0)
        .Variable(".Running", bit, 2, 43)
        .Variable(".Level", integer, 0, 4)
        .Variable(".Limit", integer, 0, 6, 'r')
        .Variable(".Motor", motor, 0, 40)
        .Variable(".Message", text, 0, 16);
    return project;
}
} // namespace quorvin::test
