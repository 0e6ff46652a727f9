// The value records of variable lists, and the lists that a device has handed out.
#pragma once

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "quorvin/Symbols.h"
#include "support/Bytes.h"

inline constexpr size_t kValueHeaderSize = offsetof(PlcVarValue, byData);

/// A bit has the size 0 but takes a byte.
constexpr size_t StoredSize(size_t symbolSize)
{
    return std::max<size_t>(symbolSize, 1);
}

inline MutableByteView ValueBytes(PlcVarValue& value, size_t symbolSize)
{
    return {reinterpret_cast<std::byte*>(&value) + kValueHeaderSize, StoredSize(symbolSize)};
}

inline ByteView ValueBytes(const PlcVarValue& value, size_t symbolSize)
{
    return {reinterpret_cast<const std::byte*>(&value) + kValueHeaderSize, StoredSize(symbolSize)};
}

/// How much of a value that a host gives without its size may be read: the symbol's stored size, but of a STRING or
/// WSTRING no more than the text and its terminator.
size_t ImpliedValueSize(const RTS_UI8* value, RTS_UI32 typeId, size_t symbolSize);

/// Owns the value records of one list, and the array of pointers to them that the host sees. A record never moves;
/// the array may when entries are appended.
class VarValues
{
public:
    VarValues() = default;
    VarValues(const VarValues&) = delete;
    VarValues& operator=(const VarValues&) = delete;
    ~VarValues() { Truncate(0); }

    RTS_UI32 Count() const { return static_cast<RTS_UI32>(m_records.size()); }
    PlcVarValue** Array() { return m_records.data(); }
    PlcVarValue& operator[](size_t index) { return *m_records[index]; }
    MutableByteView Bytes(size_t index) { return ValueBytes(*m_records[index], m_sizes[index]); }

    /// Adds a zeroed record, which is not valid yet. Throws std::bad_alloc and then has added nothing.
    void Append(size_t symbolSize);

    /// Frees the records from `count` on.
    void Truncate(size_t count);

    /// Frees the records at the indices, which have to pass AreAscendingIndices, and closes the gaps.
    void Remove(std::span<const RTS_UI32> indices);

    /// Makes the record valid, with as much of `value` as fits and zeros behind it.
    void Store(size_t index, ByteView value, RTS_UI32 timeStamp);

private:
    std::vector<PlcVarValue*> m_records;
    std::vector<size_t> m_sizes;
};

/// Whether the indices rise strictly and are all below `count`.
bool AreAscendingIndices(std::span<const RTS_UI32> indices, size_t count);

/// Erases the elements at such indices in one pass.
template <typename T>
void EraseAt(std::vector<T>& elements, std::span<const RTS_UI32> indices)
{
    size_t kept = 0;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        if (!indices.empty() && indices.front() == i)
            indices = indices.subspan(1);
        else if (kept++ != i)
            elements[kept - 1] = std::move(elements[i]);
    }
    elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(kept), elements.end());
}

/// Owns the lists of a device, so that none outlives it and a stale or foreign handle is never followed.
template <typename List>
class VarListTable
{
public:
    /// Returns the list's handle.
    void* Add(std::unique_ptr<List> list)
    {
        void* handle = list.get();
        m_lists.emplace(handle, std::move(list));
        return handle;
    }

    /// Null for a handle that is not in the table.
    List* Find(const void* handle) const
    {
        const auto found = m_lists.find(handle);
        return found != m_lists.end() ? found->second.get() : nullptr;
    }

    template <typename Function>
    void ForEach(Function function) const
    {
        for (const auto& entry : m_lists)
            function(*entry.second);
    }

    bool Delete(const void* handle) { return m_lists.erase(handle) != 0; }

private:
    std::unordered_map<const void*, std::unique_ptr<List>> m_lists;
};
