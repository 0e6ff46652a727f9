// Input: a PLC ini file. It is read twice, since the first reading may ask for the second to be merged into it.
#include <cstdlib>
#include <cstring>

#include "client/ConfigRecords.h"
#include "client/PlcIni.h"

using namespace quorvin;

namespace
{

constexpr size_t kLongestValue = 254;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsOneValue(const char* text)
{
    return text != nullptr && std::strlen(text) <= kLongestValue && std::strpbrk(text, "\r\n") == nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const IniFile ini(std::string(reinterpret_cast<const char*>(data), size));
    // Both live outside the loop, so the second reading finds what the first one left in them.
    PlcConfig config;
    PlcDeviceDesc desc;
    const RTS_I32 index = FindPlc(ini, "A");
    // An unlisted A falls back to id 0, which may be another PLC or none, so the name check below
    // applies only when A was found.
    config.ulId = index != kPlcNotListed ? index : 0;

    for (int reading = 0; reading < 2; ++reading)
    {
        const bool listed = ReadPlc(ini, config, desc);
        Require(index == kPlcNotListed || (listed && std::strcmp(config.pszName, "A") == 0));
        // The bound holds after the second reading too, so merging must not pile up more
        // parameters than the file has bytes.
        Require(config.it <= IT_ARTI3 && desc.ulNumParams <= size);
        for (const PlcParameter& parameter : ParametersOf(desc))
        {
            Require(IsOneValue(parameter.pszName) && IsOneValue(parameter.pValue->value.pszValue));
            ParamListGetInt(parameter.pszName, 0, &desc);
        }
    }
    PlcDeviceDescFree(&desc);
    return 0;
}
