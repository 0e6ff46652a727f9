#pragma once

namespace sysfile
{

/// Closes what its users have left open.
void CloseAllFiles();

} // namespace sysfile
