// Input: a byte of symbol options, then the PLC's replies to a load and to the lookups after it. See ScriptedReplies.
#include <cstdlib>

#include "Components/CM/CMUtils.h"
#include "tests/fuzz/ScriptedReplies.h"

namespace
{

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void LookInto(CPLCComBase& plc, const std::string& name)
{
    PlcSymbolDesc symbol;
    for (const char* rest : {"[0]", "[1][1].m", ".m.m"})
        Require(plc.GetSymbol((name + rest).c_str(), &symbol) != PLCCOM_OK || *symbol.pszType != '\0');

    PlcSymbolDesc* descendants = nullptr;
    RTS_UI32 count = 0;
    if (plc.ExpandSymbol(name.c_str(), &descendants, &count) != PLCCOM_OK)
        return;
    // Expansion may yield only what lies below name, so each descendant's name must be longer than
    // it.
    for (const PlcSymbolDesc& descendant : std::span(descendants, count))
        Require(std::string_view(descendant.pszName).size() > name.size() && *descendant.pszType != '\0');
    Require(plc.ReleaseExpandedSymbols(descendants) == PLCCOM_OK);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader input(AsBytes(data, size));
    const RTS_UI8 options = input.U8();
    ScriptedReplies plc(input);
    // This has to come before GetSymbols, since the options take effect while symbols are loaded.
    plc.SetSymbolOptions(options);

    PlcSymbolDesc* symbols = nullptr;
    RTS_UI32 count = 0;
    if (plc.GetSymbols(&symbols, &count) != PLCCOM_OK)
    {
        // Nothing may remain from a failed load: position 0 means that no symbol sorts before this
        // name.
        Require(plc.FindSymbolInsertPos("\xFF") == 0);
        return 0;
    }
    for (RTS_UI32 i = 0; i < count; ++i)
    {
        // Equal neighbours are allowed, so names may repeat or differ only in case.
        Require(i == 0 || CMUtlStrICmp(symbols[i - 1].pszName, symbols[i].pszName) <= 0);
        Require(plc.FindSymbol(symbols[i].pszName, nullptr) != nullptr);
    }

    char address[8];
    plc.GetSymbolAddress(0, address, sizeof(address));
    // The first and last names are the two ends of the sorted list; with one symbol, both calls
    // look into the same one.
    LookInto(plc, symbols[0].pszName);
    LookInto(plc, symbols[count - 1].pszName);
    return 0;
}
