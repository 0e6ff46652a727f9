/*
 * Compares the PLC's project id with the one in the channel's record and turns the outcome into a
 * last error for callers that need both to be equal.
 */
#include "arti/symbols/SymCall.h"

namespace quorvin::arti
{

RTS_UI8 SymCall::CheckProject(RTS_UI32 timeout) const
{
    RTS_UI32 projectId = 0;
    if (!Check(m_record->ReadIdentity(timeout, projectId)))
        return SYMARTI_SDD_FAILED;
    if (projectId == 0)
        return SYMARTI_SDD_NOPROJECT;
    // Adopting the id first makes the comparison below come out as unchanged.
    if (m_record->adoptProjectChanges)
        m_record->projectId = projectId;
    return projectId == m_record->projectId ? SYMARTI_SDD_UNCHANGED : SYMARTI_SDD_CHANGED;
}

bool SymCall::RequireUnchanged(RTS_UI8 projectState) const
{
    if (projectState == SYMARTI_SDD_NOPROJECT)
        return Fail(SYMARTI_NO_PROJECT);
    if (projectState == SYMARTI_SDD_CHANGED)
        return Fail(SYMARTI_SYMBOLS_CHANGED);
    // A failed check gives false too, with the error that CheckProject stored.
    return projectState == SYMARTI_SDD_UNCHANGED;
}

} // namespace quorvin::arti
