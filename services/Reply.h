#pragma once

#include <optional>

#include "Components/CmpBinTagUtil/CmpBinTagUtil.h"
#include "quorvin/PLCComBase.h"
#include "services/Catalogue.h"
#include "support/ByteReader.h"

namespace quorvin::online
{

/// One tag of a reply, as a reader over its content in the PLC's byte order. Reading past its end, or a `Require` that
/// does not hold, ends the walk with a failure. A read that fails gives zeros, so ask Ok() before acting on values in a
/// way that the failure of the walk cannot undo.
class Tag : public ByteReader
{
public:
    RTS_UI32 Id() const { return m_id; }

    /// The rest of the content, up to its first zero.
    std::string_view RestAsText() { return Text(Remaining()); }

    /// The bytes from the read position to the next 4-byte boundary of the reply.
    size_t FillSize() const { return AlignUp(m_offset + Position(), 4) - m_offset - Position(); }

    /// Calls `visit(Tag&)` for each tag inside this complex tag.
    template <typename Visit>
    void Walk(Visit&& visit)
    {
        Require(WalkLevel(m_reader, Order(), visit));
    }

private:
    friend class Reply;

    /// The reader's current tag.
    Tag(BTagReader& reader, std::endian order);

    /// Visits the tags up to the end of the reader's current level, and stays on that level.
    template <typename Visit>
    static bool WalkLevel(BTagReader& reader, std::endian order, Visit& visit)
    {
        while (BTagReaderPeekNext(&reader) == kBTagFollows)
        {
            if (BTagReaderMoveNext(&reader, nullptr) != ERR_OK)
                return false;
            Tag tag(reader, order);
            visit(tag);
            if (!tag.Ok())
                return false;
            BTagReaderSkipContent(&reader);
            BTagReaderMoveNext(&reader, nullptr);
        }
        return true;
    }

    BTagReader& m_reader;
    RTS_UI32 m_id;
    RTS_UI32 m_offset;
};

/// How an exchange ended. It refers to the transport's buffer, and is valid until the next exchange or Close.
class [[nodiscard]] Reply
{
public:
    /// No reply came.
    explicit Reply(PlcComResult failure) : m_result(failure) {}

    /// Checks the header of a message against its size and the request.
    Reply(ByteView message, std::endian order, Service request);

    /// PLCCOM_OK when a well-formed reply came, of whatever service. A walk that fails makes it PLCCOM_FAILED.
    PlcComResult Result() const { return m_result; }
    bool Failed() const { return m_result != PLCCOM_OK; }

    /// It came, and answers the request's service.
    bool Accepted() const { return !Failed() && m_matches; }

    /// Calls `visit(Tag&)` for each tag at the top level; tags that it leaves alone are skipped. False unless the reply
    /// is accepted and every tag held what was read from it.
    template <typename Visit>
    [[nodiscard]] bool Walk(Visit&& visit)
    {
        if (!Accepted())
            return false;
        const auto noteErrorAndVisit = [&](Tag& tag) {
            if (tag.Id() == TAG_ERROR)
                NoteError(tag);
            if (tag.Ok())
                visit(tag);
        };
        BTagReader reader;
        BTagReaderInit(&reader, m_content.data(), static_cast<RTS_UI32>(m_content.size()));
        if (!Tag::WalkLevel(reader, m_order, noteErrorAndVisit))
            m_result = PLCCOM_FAILED;
        return !Failed();
    }

    /// Walk, but for the tags inside each complex tag at the top level that has this id.
    template <typename Visit>
    [[nodiscard]] bool WalkInside(RTS_UI32 id, Visit&& visit)
    {
        return Walk([&](Tag& tag) {
            if (tag.Id() == id)
                tag.Walk(visit);
        });
    }

    /// A walk for the 16-bit result in the tags with this id: the first that is not kPlcOk, if there is one. Nothing
    /// when there is no such tag, or the walk fails.
    std::optional<RTS_UI16> FindResult(RTS_UI32 id);

    /// After the walk: the first error other than kPlcOk in a TAG_ERROR at the top level.
    RTS_UI16 Error() const { return m_error; }

private:
    void NoteError(Tag& tag);

    PlcComResult m_result = PLCCOM_OK;
    bool m_matches = false;
    RTS_UI16 m_error = kPlcOk;
    ByteView m_content;
    std::endian m_order = std::endian::little;
};

/// What a TAG_ERROR means where a service that the PLC lacks may be told from one that failed.
constexpr PlcComResult ResultOfError(RTS_UI16 error)
{
    if (error == kPlcOk)
        return PLCCOM_OK;
    return error == kPlcUnknownService ? PLCCOM_NOT_SUPPORTED : PLCCOM_FAILED;
}

} // namespace quorvin::online
