#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorvin::test
{
/// Builds the symbol file of an older PLC's project. It shares no code with the library's reader.
class SdbWriter
{
public:
    static constexpr uint32_t kElementaryClass = 1;
    static constexpr uint32_t kStringClass = 8;
    static constexpr uint32_t kArrayClass = 9;
    static constexpr uint32_t kStructClass = 11;

    using Bounds = std::vector<std::pair<int32_t, int32_t>>;
    using Members = std::vector<std::pair<std::string, uint32_t>>; ///< names and type ids

    explicit SdbWriter(uint32_t projectId) : m_projectId(projectId) {}

    /// These return the new type's id. The size of a bit is 0.
    uint32_t Type(const std::string& name, uint32_t size, uint32_t typeClass = kElementaryClass,
                  const std::string& detail = "");
    uint32_t Array(const std::string& name, uint32_t size, uint32_t elementType, const Bounds& bounds);
    uint32_t Struct(const std::string& name, uint32_t size, const Members& members);
    uint32_t UnreadableType();

    SdbWriter& Variable(const std::string& name, uint32_t type, uint16_t area, uint32_t offset, char access = 'b');
    SdbWriter& UnreadableVariable();

    /// Puts a section of another kind before the types, and one before the variables.
    SdbWriter& WithForeignSections();

    /// A header of 16 bytes has neither CRC nor file size, one of 20 only the CRC.
    std::string Image(uint32_t headerSize = 24) const;

    /// A little-endian word, for details and for damaging an image.
    static std::string Word(uint32_t value);

private:
    uint32_t m_projectId;
    bool m_foreignSections = false;
    std::vector<std::string> m_types;
    std::vector<std::string> m_variables;
};

/// A small project, with these symbols in area 0 unless noted:
///
///     .Counter    DINT                  offset 0
///     .Level      INT                   offset 4
///     .Limit      INT, read-only        offset 6
///     .Running    BOOL, a bit           area 2, bit offset 43
///     .Message    STRING of 21 bytes    offset 16
///     .Motor      a structure, 6 bytes  offset 40
///     .Samples    1000 DINTs            offset 64
SdbWriter SampleProject(uint32_t projectId);
} // namespace quorvin::test
