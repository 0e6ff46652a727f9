#include "support/VarValues.h"

#include <cstdlib>
#include <functional>
#include <limits>
#include <new>

#include "support/Scope.h"

static_assert(kValueHeaderSize == 5 && sizeof(PlcVarValue) == 6);

size_t ImpliedValueSize(const RTS_UI8* value, RTS_UI32 typeId, size_t symbolSize)
{
    if (typeId == IEC_TYPE_STRING || typeId == IEC_TYPE_WSTRING)
    {
        const size_t width = typeId == IEC_TYPE_WSTRING ? sizeof(RTS_WCHAR) : sizeof(char);
        for (size_t end = width; end < symbolSize; end += width)
        {
            if (value[end - width] == 0 && value[end - 1] == 0)
                return end;
        }
    }
    return StoredSize(symbolSize);
}

void VarValues::Append(size_t symbolSize)
{
    if (symbolSize > static_cast<size_t>(std::numeric_limits<RTS_I32>::max()) - kValueHeaderSize)
        throw std::bad_alloc();

    ScopeExit undo([this, count = Count()] { Truncate(count); });
    m_sizes.push_back(symbolSize);
    PlcVarValue*& record = m_records.emplace_back();
    record = static_cast<PlcVarValue*>(std::calloc(1, kValueHeaderSize + StoredSize(symbolSize)));
    if (record == nullptr)
        throw std::bad_alloc();
    undo.Dismiss();
}

void VarValues::Truncate(size_t count)
{
    for (; m_records.size() > count; m_records.pop_back())
        std::free(m_records.back());
    m_sizes.resize(m_records.size());
}

void VarValues::Remove(std::span<const RTS_UI32> indices)
{
    for (const RTS_UI32 index : indices)
        std::free(m_records[index]);
    EraseAt(m_records, indices);
    EraseAt(m_sizes, indices);
}

void VarValues::Store(size_t index, ByteView value, RTS_UI32 timeStamp)
{
    const MutableByteView bytes = Bytes(index);
    const auto end = std::copy_n(value.begin(), std::min(value.size(), bytes.size()), bytes.begin());
    std::fill(end, bytes.end(), std::byte{0});
    m_records[index]->ulTimeStamp = timeStamp;
    m_records[index]->bValid = 1;
}

bool AreAscendingIndices(std::span<const RTS_UI32> indices, size_t count)
{
    return std::ranges::adjacent_find(indices, std::greater_equal()) == indices.end() &&
           (indices.empty() || indices.back() < count);
}
