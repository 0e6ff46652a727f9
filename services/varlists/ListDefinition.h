#pragma once

#include "services/Reply.h"
#include "services/Request.h"
#include "services/varlists/IecVarList.h"

class CPLCComBase3;

namespace quorvin::online
{

/// Where a variable lies, for a PLC that leaves it to the client to resolve names.
struct VariableAddress
{
    const TypeInterface* typeInterface;
    RTS_UI32 area;
    RTS_UI32 offset;
    RTS_UI32 size;
};

struct DefinitionResult
{
    RTS_RESULT code; ///< the PLC's, where it gave one
    bool extensionRefused = false;
};

/// Tells the PLC the variables of a new list, or further ones of a list it has, in as many requests as that takes.
class ListDefinition
{
public:
    /// With addresses, one for each name, those are sent instead of the names.
    ListDefinition(CPLCComBase3& device, IecVarList& list, RTS_UI32 projectId, std::span<const char* const> names,
                   std::span<const VariableAddress> addresses);

    /// After a failure the list holds whatever the PLC had answered until then. Throws std::bad_alloc.
    DefinitionResult Run();

private:
    size_t Answered() const { return m_list.Count() - m_countBefore; }

    void DefineNext();
    void AddVariables(Request& request);
    bool AddName(Request& request, std::string_view name) const;
    void AddAddress(Request& request, size_t index) const;

    void Take(Tag& tag);
    void TakeFlags(RTS_UI32 flags);
    void TakeResult(RTS_UI16 result);
    void TakeVariable(Tag& tag);
    void TakeRefusal(Tag& tag);

    CPLCComBase3& m_device;
    IecVarList& m_list;
    const RTS_UI32 m_projectId;
    const std::span<const char* const> m_names;
    const std::span<const VariableAddress> m_addresses;
    const RTS_UI32 m_countBefore;
    const bool m_extending;

    size_t m_sent = 0; ///< counted from the first name
    bool m_moreToCome = false;
    bool m_extensionRefused = false;
    RTS_RESULT m_result = ERR_OK;
};

} // namespace quorvin::online
