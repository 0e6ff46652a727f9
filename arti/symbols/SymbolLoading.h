// Getting a sorted symbol table from a local file or from the PLC.
#pragma once

#include "arti/symbols/SymCall.h"

namespace quorvin::arti
{

/// Each may be null.
struct SymbolFileNames
{
    const char* plcFile = nullptr;
    const char* localFile = nullptr;
    const char* project = nullptr; ///< names the local copy when there is no localFile
};

/// A file that cannot be read fails without a last error.
std::optional<SymbolTable> LoadLocalSymbols(const SymCall& call, const SymbolFileNames& names);

/// From the local copy if that belongs to the PLC's project, else from the PLC. For a channel that has a record.
std::optional<SymbolTable> FillSymbolList(const SymCall& call, RTS_UI32 timeout, const SymbolFileNames& names);

} // namespace quorvin::arti
