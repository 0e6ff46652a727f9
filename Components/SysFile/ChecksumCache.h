// The checksums of files, kept in the settings under their mapped names. Settings files never get an entry.
#pragma once

#include <optional>
#include <string>

#include "quorvin/Types.h"

namespace sysfile
{

std::optional<RTS_UI32> CachedChecksum(const std::string& name, RTS_SIZE limit);
void CacheChecksum(const std::string& name, RTS_SIZE limit, RTS_UI32 crc);
void ForgetChecksum(const std::string& name);
void MoveChecksum(const std::string& oldName, const std::string& newName);

/// Takes over the checksums that another component announces, where that one is present.
void SubscribeToChecksums();
void UnsubscribeFromChecksums();

} // namespace sysfile
