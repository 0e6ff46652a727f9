#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "support/Text.h"

/// Finds the position of a name, in any letter case, in constant time. The names are not copied: they have to stay
/// where they are for as long as the index is used.
class NameIndex
{
public:
    NameIndex() = default;

    /// Indexes `nameAt(0)` to `nameAt(count - 1)`. Of equal names the first is found.
    template <typename NameAt>
    NameIndex(size_t count, NameAt nameAt) : m_slots(std::bit_ceil(2 * count + 1))
    {
        m_names.reserve(count);
        while (m_names.size() < count)
        {
            const std::string_view name = m_names.emplace_back(nameAt(m_names.size()));
            const uint32_t hash = HashOf(name);
            if (Slot& slot = m_slots[SlotOf(name, hash)]; slot.position == kFree)
                slot = {hash, static_cast<uint32_t>(m_names.size() - 1)};
        }
    }

    std::optional<uint32_t> Find(std::string_view name) const
    {
        const uint32_t position = m_slots.empty() ? kFree : m_slots[SlotOf(name, HashOf(name))].position;
        return position != kFree ? std::optional(position) : std::nullopt;
    }

private:
    static constexpr uint32_t kFree = 0xFFFFFFFF;

    struct Slot
    {
        uint32_t hash = 0;
        uint32_t position = kFree;
    };

    /// FNV-1a, with the high half folded in because only the low bits pick the slot.
    static uint32_t HashOf(std::string_view name)
    {
        uint32_t hash = 2166136261U;
        for (const char c : name)
            hash = (hash ^ static_cast<unsigned char>(ToLowerAscii(c))) * 16777619U;
        return hash ^ hash >> 16;
    }

    /// The slot of the name, or the free one where it would go. At least half of the slots are free.
    size_t SlotOf(std::string_view name, uint32_t hash) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask)
        {
            const Slot& slot = m_slots[i];
            if (slot.position == kFree || (slot.hash == hash && EqualsIgnoringCase(m_names[slot.position], name)))
                return i;
        }
    }

    std::vector<Slot> m_slots;
    std::vector<std::string_view> m_names;
};
