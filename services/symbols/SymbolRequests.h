// The services through which a PLC tells its symbols and types. All of them may throw std::bad_alloc.
#pragma once

#include <optional>

#include "services/symbols/SymbolNode.h"

class CPLCComBase3;

namespace quorvin::online
{

/// A node that has symbols or further nodes below it.
struct BranchNode
{
    std::string name;
    RTS_UI32 typeInterface = kNoTypeInterface;
    RTS_UI32 browsed = 0; ///< the children that the PLC has told so far
};

struct SymbolConfiguration
{
    RTS_I32 result = 0;
    std::vector<BranchNode> roots;
    std::vector<TypeInterface> interfaces;
    std::optional<RTS_UI32> projectId;
};

/// Nothing when the exchange fails. The name may be empty.
std::optional<SymbolConfiguration> RequestSymbolConfiguration(CPLCComBase3& device, std::string_view deviceName);

/// All leaves below the nodes, in the order they arrive. Nothing when an exchange fails or makes no progress.
std::optional<std::vector<SymbolNode>> BrowseLeaves(CPLCComBase3& device, std::vector<BranchNode> pending,
                                                    bool withAddresses);

/// Fills `type`, whose key is set.
TypeLookup RequestTypeDescription(CPLCComBase3& device, TypeDesc& type, bool withOffsets);

} // namespace quorvin::online
