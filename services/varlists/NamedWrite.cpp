#include "services/varlists/NamedWrite.h"

#include "services/PLCComBase3.h"
#include "services/VariableTags.h"

namespace quorvin::online
{
namespace
{

/// The room that a value, or a piece with its offset, needs beside its bytes.
constexpr size_t kValueOverhead = 14;
constexpr size_t kPieceOverhead = 24;

/// No elementary value is cut in two.
constexpr size_t kPieceUnit = 8;

} // namespace

void AddValueToWrite(Request& request, ByteView value)
{
    request.Begin(kTagValueToWrite).U32(static_cast<RTS_UI32>(value.size())).Bytes(value).End();
}

NamedWrite::NamedWrite(CPLCComBase3& device, RTS_UI32 flags, std::span<const NamedValue> values)
    : m_device(device), m_flags(flags), m_values(values)
{
}

RTS_RESULT NamedWrite::Run()
{
    RTS_RESULT result = ERR_OK;
    while (result == ERR_OK && !m_values.empty())
        result = WriteNext();
    return result;
}

// A piece goes alone, so that what the PLC says about the request's last value is about that piece.
RTS_RESULT NamedWrite::WriteNext()
{
    Request request = m_device.NewRequest(kWriteVars);
    request.Number(TAG_IECVARACC_FLAGS, m_flags);
    m_count = 0;
    while (m_written == 0 && m_count < m_values.size() && request.TryAdd([&] { return AddWhole(request); }))
        ++m_count;
    if (m_count == 0 && !AddPiece(request))
        return ERR_FAILED;

    size_t taken = m_lastLength;
    m_moreToCome = false;
    const bool answered = m_device.Exchange(request).Walk([&](Tag& tag) {
        if (tag.Id() == kTagPieceSize)
            taken = std::min<size_t>(tag.U32(), m_lastLength);
        else if (tag.Id() == TAG_IECVARACC_RESULT || tag.Id() == TAG_IECVARACC_VAR_RESULT || tag.Id() == TAG_ERROR)
            NoteResult(tag.Id(), tag.U16());
    });
    if (!answered || m_result != ERR_OK)
        return answered ? m_result : ERR_FAILED;

    m_values = m_values.subspan(m_count - 1);
    m_written += taken;
    if (m_written < m_values.front().value.size())
        return OkOrFailed(taken != 0);

    m_values = m_values.subspan(1);
    m_written = 0;
    return m_moreToCome ? kPlcMoreToCome : ERR_OK;
}

bool NamedWrite::AddWhole(Request& request)
{
    const auto& [name, value] = m_values[m_count];
    if (request.Text(kTagSymbolName, name, kBTagAlign40).Available() <= uint64_t{value.size()} + kValueOverhead)
        return false;
    AddValueToWrite(request, value);
    if (request.Ok())
        m_lastLength = value.size();
    return true;
}

bool NamedWrite::AddPiece(Request& request)
{
    const auto& [name, value] = m_values.front();
    const size_t available = request.Text(kTagSymbolName, name, kBTagAlign40).Available();
    if (available < kPieceOverhead + kPieceUnit)
        return false;

    m_count = 1;
    m_lastLength = std::min(value.size() - m_written, (available - kPieceOverhead) / kPieceUnit * kPieceUnit);
    request.Number(kTagValueOffset, static_cast<RTS_UI32>(m_written));
    AddValueToWrite(request, value.subspan(m_written, m_lastLength));
    return true;
}

void NamedWrite::NoteResult(RTS_UI32 tag, RTS_UI16 result)
{
    m_moreToCome = m_moreToCome || result == kPlcMoreToCome;
    if (result == kPlcOk || result == kPlcMoreToCome)
        return;

    const char* text = "CPLCComBase3: WriteVars[TAG_IECVARACC_VAR_RESULT] failed: Result=%d";
    if (tag == TAG_ERROR)
        text = "CPLCComBase3: WriteVars[TAG_ERROR] failed: Result=%d";
    else if (tag == TAG_IECVARACC_RESULT)
        text = "CPLCComBase3: WriteVars[TAG_IECVARACC_RESULT] failed: Result=%d";
    else if (result == kPlcSizeMismatch)
        text = "CPLCComBase3: WriteVars[TAG_IECVARACC_VAR_RESULT] failed: Result=%d, symbol size did not match";
    m_device.Log(QUORVIN_LOG_ERROR, ERR_OK, text, result);
    m_result = result;
}

} // namespace quorvin::online
