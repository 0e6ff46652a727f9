#pragma once

#include <optional>
#include <string>

#include "quorvin/Node.h"
#include "support/ByteReader.h"

namespace gateway
{

enum class NodeLayout
{
    GwNodeRecordV0, ///< without target type, target version and vendor name
    GwNodeRecord
};

struct Node
{
    RTS_UI32 channels = 0;
    NodeAddress address{};
    NodeAddress parent{};
    RTS_UI32 targetType = 0;
    RTS_UI32 targetId = 0;
    RTS_UI32 targetVersion = 0;
    std::u16string nodeName;
    std::u16string deviceName;
    std::u16string vendorName;
};

/// Walks the body of a resolve reply, up to the first record that is malformed.
class NodeListReader
{
public:
    NodeListReader(ByteView body, NodeLayout layout) : m_in(body), m_layout(layout), m_left(m_in.U32()) {}

    std::optional<Node> Next();

private:
    ByteReader m_in;
    NodeLayout m_layout;
    RTS_UI32 m_left;
};

} // namespace gateway
