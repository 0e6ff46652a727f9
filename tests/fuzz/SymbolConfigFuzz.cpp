// Any document either is refused, or gives symbols that can all be found and lie within their memory.
#include <cstdlib>
#include <cstring>

#include "client/IecTypes.h"
#include "client/SimulatedSymbols.h"

using namespace quorvin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<sim3::SymbolConfig> config = sim3::ParseSymbolConfig(AsText(AsBytes(data, size)));
    if (!config)
        return 0;

    const std::unique_ptr<Hash> typeNames = iectypes::MakeTypeNameTable();
    // The input's length picks the expansion: size 4 turns off only simple arrays, 3 only complex
    // ones, 12 both. The lambda refers to typeNames, which therefore has to outlive its use.
    const sim3::ExpansionOptions options{
        .typeIdByName = [&](const char* name,
                            RTS_UI32 bytes) { return iectypes::TypeIdByName(&*typeNames, name, bytes); },
        .expandSimpleArrays = size % 4 != 0,
        .expandComplexArrays = size % 3 != 0,
        .memoryLimit = 1 << 20};
    std::optional<std::string> missingType;
    const auto symbols = sim3::SimulatedSymbols::Expand(std::move(*config), options, missingType);
    if (symbols == nullptr)
        return 0;

    RTS_UI32 index = 0;
    for (const PlcSymbolDesc& symbol : symbols->Descriptions())
    {
        // A miss counts as index + 1 and aborts; a hit on an earlier symbol of the same name
        // passes.
        if (symbols->Find(symbol.pszName).value_or(index + 1) > index)
            std::abort();
        // The index moves on only here, after Find was compared with it. Filling the whole span
        // lets a memory checker catch a range outside the symbols' storage.
        const MutableByteView memory = symbols->Memory(index++);
        std::memset(memory.data(), symbol.pszType[0], memory.size());
    }
    return 0;
}
