#pragma once

#include "Components/CmpBinTagUtil/CmpBinTagUtil.h"
#include "services/Catalogue.h"
#include "support/ByteWriter.h"

namespace quorvin::online
{

/// Builds one request in place, with its numbers in the PLC's byte order. The first failure sticks, so a caller writes
/// all its tags without asking; a request that has failed is never sent.
///
///     request.Number(kTagListId, id).Begin(kTagValue).U32(size).Bytes(value).End();
class Request
{
public:
    Request(MutableByteView buffer, std::endian order, RTS_UI32 sessionId, Service service);
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    Service Kind() const { return m_service; }
    bool Ok() const { return m_ok; }

    /// The bytes that can still be appended to the open tag, or that are left for further tags.
    RTS_UI32 Available() const { return m_ok ? BTagWriterGetAvailableBuffer(&m_writer) : 0; }

    /// Opens a tag of either kind.
    Request& Begin(RTS_UI32 tag, BTagAlignment alignment = kBTagAlign40);

    /// Closes the innermost tag, a data tag behind fill bytes.
    Request& End();

    // The content of the open data tag.
    Request& U16(RTS_UI16 value);
    Request& U32(RTS_UI32 value);
    Request& Bytes(ByteView bytes);
    Request& TerminatedText(std::string_view text);

    /// Bytes for the caller to fill, before the tag grows any further; empty when they do not fit.
    MutableByteView Reserve(size_t size);

    // Whole tags.
    Request& Number(RTS_UI32 tag, RTS_UI32 value) { return Begin(tag).U32(value).End(); }
    Request& Text(RTS_UI32 tag, std::string_view text, BTagAlignment alignment = kBTagAlign42);

    /// A text behind its size in 16 bits, terminator included.
    Request& CountedText(RTS_UI32 tag, std::string_view text);

    /// A tag at the top level whose 32-bit number is known only later: `count.U32(n)`.
    ByteWriter NumberToFollow(RTS_UI32 tag);

    /// Keeps what `write` adds if all of it fits, else takes it back. A `write` that returns false takes it back too.
    template <typename Write>
    bool TryAdd(Write&& write)
    {
        if (!m_ok)
            return false;
        BTagWriterSavepoint savepoint;
        BTagWriterCreateSavepoint(&m_writer, &savepoint);
        bool wanted = true;
        if constexpr (std::is_same_v<std::invoke_result_t<Write>, bool>)
            wanted = write();
        else
            write();
        if (wanted && m_ok)
            return true;
        m_ok = BTagWriterRestoreSavepoint(&m_writer, &savepoint) == ERR_OK;
        return false;
    }

    /// The whole message; empty when anything has failed. Nothing can be added afterwards.
    ByteView Finish();

private:
    template <typename Function, typename... Args>
    Request& Step(Function function, Args... args);

    BTagWriter m_writer;
    std::endian m_order;
    Service m_service;
    bool m_ok = true;
};

} // namespace quorvin::online
