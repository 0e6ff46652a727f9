#pragma once

#include <algorithm>
#include <array>
#include <map>

#include "support/Bytes.h"

namespace quorvin::agent
{

/// A copy of a PLC's %M memory. Only the pages that sectors cover exist, since a hundred whole images would not fit
/// beside the host into a 32-bit process; the rest reads as zeros.
class MemoryImage
{
public:
    /// Makes the pages of a range, so that writing it needs no memory.
    void Reserve(size_t offset, size_t size)
    {
        ForEachPiece(offset, size, [this](Piece piece) { m_pages.try_emplace(piece.page); });
    }

    void Write(size_t offset, ByteView bytes)
    {
        ForEachPiece(offset, bytes.size(), [&](Piece piece) {
            std::ranges::copy(bytes.subspan(piece.inRange, piece.size), m_pages[piece.page].begin() + piece.inPage);
        });
    }

    void Read(size_t offset, MutableByteView buffer) const
    {
        static constexpr Page kZeros{};
        ForEachPiece(offset, buffer.size(), [&](Piece piece) {
            const auto found = m_pages.find(piece.page);
            const ByteView page = found != m_pages.end() ? found->second : kZeros;
            std::ranges::copy(page.subspan(piece.inPage, piece.size), buffer.subspan(piece.inRange).begin());
        });
    }

private:
    static constexpr size_t kPageSize = 256;
    using Page = std::array<std::byte, kPageSize>;

    /// What a range has on one page, and where that stands in both.
    struct Piece
    {
        size_t page;
        size_t inPage;
        size_t inRange;
        size_t size;
    };

    template <typename Visit>
    static void ForEachPiece(size_t offset, size_t size, Visit visit)
    {
        for (size_t done = 0; done < size;)
        {
            const size_t inPage = (offset + done) % kPageSize;
            const Piece piece{(offset + done) / kPageSize, inPage, done, std::min(kPageSize - inPage, size - done)};
            visit(piece);
            done += piece.size;
        }
    }

    std::map<size_t, Page> m_pages;
};

} // namespace quorvin::agent
