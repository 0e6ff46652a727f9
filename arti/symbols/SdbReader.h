// The .sdb file: the binary symbol file of an older PLC's project. All its numbers are little-endian.
#pragma once

#include <optional>

#include "arti/symbols/SymbolTable.h"
#include "support/Bytes.h"

namespace quorvin::arti
{

struct SdbOptions
{
    bool checkIntegrity = true;             ///< compare the header's file size and CRC with the image
    RTS_HANDLE logger = RTS_INVALID_HANDLE; ///< is told of records that had to be skipped
};

/// The symbols in the order of the file, not sorted yet; nothing for a damaged file. The table keeps no reference to
/// the image. Throws std::bad_alloc.
std::optional<SymbolTable> ParseBinarySymFile(ByteView image, const SdbOptions& options = {});

} // namespace quorvin::arti
