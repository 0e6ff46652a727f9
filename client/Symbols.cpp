#include "quorvin/Symbols.h"

static_assert(sizeof(void*) != 4 || sizeof(PlcSymbolDesc) == 28);

PlcSymbolDesc::PlcSymbolDesc() : pszName(), ulTypeId(), pszType(), usArea(), ulOffset(), ulSize(), szAccess() {}

PlcSymbolDesc& PlcSymbolDesc::operator=(const PlcSymbolDesc& other) = default;
PlcSymbolDesc::~PlcSymbolDesc() = default;
