#include "services/varlists/ListRead.h"

#include "Components/SysSem/SysSem.h"
#include "services/PLCComBase3.h"
#include "services/VariableTags.h"

namespace quorvin::online
{

ListRead::ListRead(CPLCComBase3& device, IecVarList& list, ReadKind kind, RTS_HANDLE valueLock, RTS_UI32* varFlags)
    : m_device(device), m_list(list), m_kind(kind), m_valueLock(valueLock), m_varFlags(varFlags)
{
}

PlcComResult ListRead::Run()
{
    for (const PlcList& plcList : m_list.chain)
    {
        if (const PlcComResult result = ReadPlcList(plcList); result != PLCCOM_OK)
            return result;
    }
    return PLCCOM_OK;
}

PlcComResult ListRead::ReadPlcList(const PlcList& plcList)
{
    m_position = plcList.first;
    m_end = plcList.end;
    m_announced = false;
    PassUndue();
    if (m_kind == ReadKind::Written && m_position == m_end)
        return PLCCOM_OK;

    for (bool continued = false;; continued = true)
    {
        m_moreToCome = false;
        Request request = m_device.NewRequest(kReadList);
        AddFlags(request);
        AddStart(request, continued);
        request.Number(kTagListId, plcList.id);
        if (m_kind == ReadKind::Written)
            AddWritten(request);

        const std::pair before(m_position, m_received);
        if (const PlcComResult result = TakeReply(m_device.Exchange(request)); result != PLCCOM_OK)
            return result;
        if ((!m_moreToCome && m_received == 0) || m_position == m_end)
            return PLCCOM_OK;
        if (before == std::pair(m_position, m_received))
            return PLCCOM_FAILED;
    }
}

bool ListRead::IsDue(RTS_UI32 index) const
{
    return !m_list.entries[index].IsRefused() &&
           (m_kind != ReadKind::Written ||
            (m_varFlags[index] & (PLCCOM_VAR_WRITTEN | PLCCOM_VAR_CHANGED)) == PLCCOM_VAR_WRITTEN);
}

/// The PLC sends nothing for these variables.
void ListRead::PassUndue()
{
    for (; m_position < m_end && !IsDue(m_position); ++m_position)
        ++m_reached;
}

void ListRead::AddFlags(Request& request) const
{
    const RTS_UI32 readFlags = m_kind == ReadKind::Written   ? kListSelectedVariables
                               : m_kind == ReadKind::Changed ? kListDataChange
                                                             : 0;
    if (readFlags != (m_list.flags & kListDataChange))
        request.Number(TAG_IECVARACC_FLAGS, readFlags | (m_list.flags & ~kListDataChange));
}

void ListRead::AddStart(Request& request, bool continued) const
{
    if (!continued || m_kind == ReadKind::Written)
        return;
    request.Number(kTagStartHandle, m_list.entries[m_position].handle);
    if (m_received != 0)
        request.Number(kTagValueOffset, m_received);
}

void ListRead::AddWritten(Request& request)
{
    request.Number(kTagHandle, m_list.entries[m_position].handle);

    // A value under way is asked for alone, so that its offset cannot be taken for another's.
    if (m_received != 0)
    {
        request.Number(kTagValueOffset, m_received);
        m_moreToCome = true;
    }
    for (RTS_UI32 i = m_position + 1; i < m_end && !m_moreToCome; ++i)
    {
        if (IsDue(i))
            m_moreToCome = !request.TryAdd([&] { request.Number(kTagHandle, m_list.entries[i].handle); });
    }
}

PlcComResult ListRead::TakeReply(Reply reply)
{
    if (!reply.Accepted())
        return PLCCOM_FAILED;

    const SysSemGuard lock(m_valueLock);
    m_pieceSize.reset();
    const RTS_UI32 first = m_position;
    if (!reply.Walk([&](Tag& tag) { Take(tag); }))
    {
        // The reply does not fit the list, so its values may be those of other variables. A host that waits for the
        // lock would get them before it learns of the failure.
        for (RTS_UI32 i = first; i < m_position; ++i)
            m_list.values[i].bValid = 0;
        return PLCCOM_FAILED;
    }
    if (m_result == kPlcNoSuchObject || m_result == kPlcInvalidList)
        return PLCCOM_PROJECT_CHANGED;
    return m_result == kPlcOk && reply.Error() == kPlcOk ? PLCCOM_OK : PLCCOM_FAILED;
}

void ListRead::Take(Tag& tag)
{
    switch (tag.Id())
    {
    case TAG_IECVARACC_RESULT:
    case TAG_IECVARACC_VAR_ERROR:
        TakeResult(tag.U16());
        break;
    case kTagReadHeader:
        if ((tag.U32() & kListTimeStamp) != 0)
            m_timeStamp = tag.U32();
        break;
    case kTagHandle:
        if (const RTS_UI32 handle = tag.U32(); tag.Ok())
            TakeHandle(handle);
        break;
    case kTagPieceSize:
        m_pieceSize = tag.U32();
        break;
    case TAG_IECVARACC_VAR_READ:
        TakeValue(tag);
        break;
    case TAG_IECVARACC_VAR_RESULT:
        TakeVariableResult(tag);
        break;
    default:
        break;
    }
}

void ListRead::TakeResult(RTS_UI16 result)
{
    if (result == kPlcMoreToCome)
    {
        m_moreToCome = true;
    }
    else if (result != kPlcOk)
    {
        device::Trace(m_device, "CPLCComBase3: SendVarList[TAG_IECVARACC_RESULT] failed: Result=%d", result);
        m_result = result;
    }
}

void ListRead::TakeHandle(RTS_UI32 handle)
{
    RTS_UI32 index = m_position;
    while (index < m_end && (m_list.entries[index].handle != handle || m_list.entries[index].IsRefused()))
        ++index;

    if (index == m_end)
    {
        m_result = kPlcNoSuchObject;
        m_lost = true;
        return;
    }
    if (index != m_position && m_received != 0)
        Invalidate(ERR_FAILED);
    m_position = index;
    m_announced = true;
}

void ListRead::TakeValue(Tag& tag)
{
    const RTS_UI32 quality = tag.U32();
    const std::optional<RTS_UI32> pieceSize = std::exchange(m_pieceSize, std::nullopt);
    if (m_lost || !tag.Require(m_position < m_end))
        return;

    if (quality != 0)
    {
        device::Trace(m_device, "CPLCComBase3: SendVarList[TAG_IECVARACC_VAR_READ] failed: Quality=%ld", quality);
        Invalidate(ERR_FAILED);
    }
    else if (pieceSize || m_received != 0)
    {
        TakePiece(tag, pieceSize.value_or(0));
    }
    else if (const ByteView value = tag.Bytes(m_list.entries[m_position].size); tag.Ok())
    {
        Store(value);
    }
}

void ListRead::TakePiece(Tag& tag, RTS_UI32 pieceSize)
{
    const RTS_UI32 size = m_list.entries[m_position].size;
    if (pieceSize == 0 || pieceSize > size - m_received)
    {
        device::LogError(
            m_device, "CPLCComBase3: SendVarList splitted read failed: Symbolsize=%ld, Piecesize=%ld, Pieceoffset=%ld",
            size, pieceSize, m_received);
        Invalidate(ERR_FAILED);
        return;
    }

    const ByteView piece = tag.Bytes(pieceSize);
    std::vector<std::byte>& pieces = m_list.pieces;
    pieces.resize(m_received);
    pieces.insert(pieces.end(), piece.begin(), piece.end());
    m_received = static_cast<RTS_UI32>(pieces.size());
    if (m_received == size)
        Store(pieces);
}

void ListRead::TakeVariableResult(Tag& tag)
{
    const RTS_UI16 result = tag.U16();
    if (m_lost || !tag.Require(m_position < m_end))
        return;

    if (result != kPlcOk)
    {
        device::Trace(m_device, "CPLCComBase3: SendVarList[TAG_IECVARACC_VAR_RESULT] failed: Result=%d", result);
        Invalidate(result == kPlcNoSuchObject ? result : m_result);
    }
    else if (m_received != 0)
    {
        Invalidate(ERR_FAILED);
    }
    else
    {
        NextVariable();
    }
}

void ListRead::Store(ByteView value)
{
    m_list.values.Store(m_position, value, m_timeStamp);
    NextVariable();
}

void ListRead::Invalidate(RTS_UI16 result)
{
    m_result = result;
    m_list.values[m_position].bValid = 0;
    NextVariable();
}

void ListRead::NextVariable()
{
    if (m_varFlags != nullptr && (m_announced || m_kind == ReadKind::Written))
        m_varFlags[m_position] |= PLCCOM_VAR_CHANGED;
    else if (m_announced && m_kind == ReadKind::Changed)
        m_list.changed.push_back(m_position);

    m_announced = false;
    m_received = 0;
    ++m_reached;
    ++m_position;
    PassUndue();
}

} // namespace quorvin::online
