#include "arti/devices/ValuesToWrite.h"

#include <algorithm>

#include "support/Text.h"
#include "support/VarValues.h"

namespace quorvin::arti
{
namespace
{

/// Also with a length, as in "STRING(80)".
bool IsString(std::string_view typeText)
{
    return EqualsIgnoringCase(typeText.substr(0, typeText.find_first_of("([ ")), "STRING");
}

} // namespace

bool ValuesToWrite::FitTo(size_t index, std::string_view typeText, RTS_UI32 symbolSize)
{
    const RTS_UI8*& value = m_values[index];
    const RTS_UI32 givenSize = m_sizes != nullptr ? m_sizes[index] : 0;
    if (value == nullptr || !IsString(typeText))
        return givenSize == 0 || givenSize >= symbolSize;

    std::vector<RTS_UI8>& copy = m_copies.emplace_back(StoredSize(symbolSize));
    const size_t size = givenSize != 0 ? givenSize : ImpliedValueSize(value, IEC_TYPE_STRING, symbolSize);
    std::copy_n(value, std::min(size, copy.size()), copy.begin());
    value = copy.data();
    return true;
}

} // namespace quorvin::arti
