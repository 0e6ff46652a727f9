// What the library hands to a host, and how it is freed: texts and replies with delete[], records and listings with
// delete. The functions that allocate throw std::bad_alloc, except DuplicateText.
#pragma once

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>

#include "quorvin/DirInfo.h"
#include "quorvin/PLCComBase.h"
#include "support/Bytes.h"
#include "support/Result.h"

/// A terminated copy; null without memory.
inline char* DuplicateText(std::string_view text) noexcept
{
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (copy != nullptr)
        copy[text.copy(copy, text.size())] = '\0';
    return copy;
}

/// Null stays null.
inline char* DuplicateText(const char* text) noexcept
{
    return text != nullptr ? DuplicateText(std::string_view(text)) : nullptr;
}

inline void FreeText(char*& text) noexcept
{
    delete[] text;
    text = nullptr;
}

/// Puts a copy of `text` into a field that owns its text.
inline void ReplaceText(char*& field, std::string_view text)
{
    char* copy = DuplicateText(text);
    if (copy == nullptr)
        throw std::bad_alloc();
    FreeText(field);
    field = copy;
}

/// Build a listing in a std::unique_ptr<CDirInfo>, and release it to the caller once it is complete.
inline void AddToListing(CDirInfo& listing, const char* name, RTS_UI32 flag)
{
    if (listing.AddEntry(name, flag) == 0)
        throw std::bad_alloc();
}

/// Owns a reply that SendService allocated.
using OwnedReply = std::unique_ptr<RTS_UI8[]>;

/// The output arguments of SendService: the caller's own buffer, a place for a new one, or no interest in the reply.
class ReplyOutput
{
public:
    /// Notes the capacity of a caller's buffer and sets the size to 0, where it stays unless a reply is delivered.
    ReplyOutput(RTS_UI8** buffer, RTS_UI32* size) : m_buffer(buffer), m_size(size)
    {
        if (HasCallersBuffer() && size != nullptr)
            m_capacity = *size;
        SetOptional(size, 0);
    }

    /// False for a caller's buffer without its capacity: answer PLCCOM_INVALID_PARAMETER and send nothing.
    bool IsValid() const { return !HasCallersBuffer() || m_size != nullptr; }

    /// PLCCOM_BUFFER_TOO_SMALL when the caller's buffer cannot hold the reply. An empty reply allocates nothing.
    PlcComResult Deliver(ByteView reply) const
    {
        if (HasCallersBuffer() && reply.size() > m_capacity)
            return PLCCOM_BUFFER_TOO_SMALL;
        if (m_buffer != nullptr && !reply.empty())
        {
            if (*m_buffer == nullptr)
                *m_buffer = new RTS_UI8[reply.size()];
            std::ranges::copy(reply, AsMutableBytes(*m_buffer, reply.size()).begin());
        }
        SetOptional(m_size, static_cast<RTS_UI32>(reply.size()));
        return PLCCOM_OK;
    }

private:
    bool HasCallersBuffer() const { return m_buffer != nullptr && *m_buffer != nullptr; }

    RTS_UI8** m_buffer;
    RTS_UI32* m_size;
    RTS_UI32 m_capacity = 0;
};
