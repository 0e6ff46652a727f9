#pragma once

#include <span>

#include "services/Reply.h"
#include "services/Request.h"

class CPLCComBase3;

namespace quorvin::online
{

struct NamedValue
{
    std::string_view name;
    ByteView value;
};

/// Writes variables by name: as many in a request as fit, and a value that fits none in pieces.
class NamedWrite
{
public:
    NamedWrite(CPLCComBase3& device, RTS_UI32 flags, std::span<const NamedValue> values);

    /// ERR_OK, the PLC's result or ERR_FAILED. After a failure, some of the values may have been written.
    RTS_RESULT Run();

private:
    RTS_RESULT WriteNext();
    bool AddWhole(Request& request);
    bool AddPiece(Request& request);
    void NoteResult(RTS_UI32 tag, RTS_UI16 result);

    CPLCComBase3& m_device;
    const RTS_UI32 m_flags;
    std::span<const NamedValue> m_values; ///< those not yet done
    size_t m_written = 0;                 ///< bytes of the first of them

    // Of the request under way.
    size_t m_count = 0;
    size_t m_lastLength = 0;
    RTS_RESULT m_result = ERR_OK;
    bool m_moreToCome = false;
};

/// The tag that carries a value to the PLC.
void AddValueToWrite(Request& request, ByteView value);

} // namespace quorvin::online
