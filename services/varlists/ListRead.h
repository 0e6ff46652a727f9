#pragma once

#include <optional>

#include "services/Reply.h"
#include "services/Request.h"
#include "services/varlists/IecVarList.h"

class CPLCComBase3;

namespace quorvin::online
{

enum class ReadKind
{
    All,
    Changed, ///< what the PLC has seen change since the last read
    Written, ///< what this client has written since then, which the PLC may have changed back unseen
};

/// One pass over a list. It reads each list of the chain, in as many requests as that takes.
class ListRead
{
public:
    /// The lock is held while values are stored. Only ReadKind::Written needs the flags; without them, changes are
    /// noted in the list.
    ListRead(CPLCComBase3& device, IecVarList& list, ReadKind kind, RTS_HANDLE valueLock, RTS_UI32* varFlags);

    /// PLCCOM_OK, PLCCOM_PROJECT_CHANGED or PLCCOM_FAILED. Throws std::bad_alloc.
    PlcComResult Run();

    /// The variables that the PLC has spoken about, and the refused ones that were passed.
    RTS_UI32 Reached() const { return m_reached; }

private:
    PlcComResult ReadPlcList(const PlcList& plcList);
    bool IsDue(RTS_UI32 index) const;
    void PassUndue();

    void AddFlags(Request& request) const;
    void AddStart(Request& request, bool continued) const;
    void AddWritten(Request& request);

    PlcComResult TakeReply(Reply reply);
    void Take(Tag& tag);
    void TakeResult(RTS_UI16 result);
    void TakeHandle(RTS_UI32 handle);
    void TakeValue(Tag& tag);
    void TakePiece(Tag& tag, RTS_UI32 pieceSize);
    void TakeVariableResult(Tag& tag);
    void Store(ByteView value);
    void Invalidate(RTS_UI16 result);
    void NextVariable();

    CPLCComBase3& m_device;
    IecVarList& m_list;
    const ReadKind m_kind;
    RTS_HANDLE m_valueLock;
    RTS_UI32* m_varFlags;

    RTS_UI32 m_position = 0;
    RTS_UI32 m_end = 0; ///< of the PLC list being read
    RTS_UI32 m_reached = 0;
    RTS_UI32 m_timeStamp = 0;
    RTS_UI16 m_result = kPlcOk;
    bool m_moreToCome = false;
    bool m_lost = false; ///< the PLC has named a variable that is not there, so its values have no place

    // Of the variable at the position.
    bool m_announced = false;
    RTS_UI32 m_received = 0;
    std::optional<RTS_UI32> m_pieceSize;
};

} // namespace quorvin::online
