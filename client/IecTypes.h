// IEC type ids from the type names that PLCs and symbol files give.
#pragma once

#include <memory>

#include "quorvin/Hash.h"

namespace quorvin::iectypes
{

/// The elementary types, each as a HashVarType; null without memory.
std::unique_ptr<Hash> MakeTypeNameTable() noexcept;

/// `size` is that of the symbol; it tells the width of a pointer or an enumeration. The table may be null.
RTS_UI32 TypeIdByName(const Hash* table, const char* name, RTS_UI32 size);

} // namespace quorvin::iectypes
