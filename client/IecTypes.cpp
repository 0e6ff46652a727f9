#include "client/IecTypes.h"

#include "quorvin/Symbols.h"
#include "support/Scope.h"
#include "support/Text.h"

namespace quorvin::iectypes
{
namespace
{

struct ElementaryType
{
    const char* name;
    RTS_UI32 id;
};

constexpr ElementaryType kElementaryTypes[] = {
    {"BOOL", IEC_TYPE_BOOL},       {"SINT", IEC_TYPE_SINT},   {"USINT", IEC_TYPE_USINT}, {"BYTE", IEC_TYPE_BYTE},
    {"INT", IEC_TYPE_INT},         {"UINT", IEC_TYPE_UINT},   {"WORD", IEC_TYPE_WORD},   {"DINT", IEC_TYPE_DINT},
    {"UDINT", IEC_TYPE_UDINT},     {"DWORD", IEC_TYPE_DWORD}, {"DATE", IEC_TYPE_DATE},   {"DT", IEC_TYPE_DT},
    {"TOD", IEC_TYPE_TOD},         {"TIME", IEC_TYPE_TIME},   {"REAL", IEC_TYPE_REAL},   {"LREAL", IEC_TYPE_LREAL},
    {"STRING", IEC_TYPE_STRING},   {"LINT", IEC_TYPE_LINT},   {"ULINT", IEC_TYPE_ULINT}, {"LTIME", IEC_TYPE_LTIME},
    {"WSTRING", IEC_TYPE_WSTRING}, {"LWORD", IEC_TYPE_LWORD}, {"BIT", IEC_TYPE_BIT},
};

/// What stands between the last dimension of an array and its element type.
constexpr std::string_view kElementLead = "] OF ";

} // namespace

std::unique_ptr<Hash> MakeTypeNameTable() noexcept
{
    std::unique_ptr<Hash> table;
    NoThrow([&] {
        table = std::make_unique<Hash>();
        for (const ElementaryType& type : kElementaryTypes)
            table->Insert(type.name, std::make_unique<HashVarType>(type.id).release());
    });
    return table;
}

RTS_UI32 TypeIdByName(const Hash* table, const char* name, RTS_UI32 size)
{
    if (const HashContent* elementary = table != nullptr ? table->Find(name) : nullptr)
        return static_cast<const HashVarType*>(elementary)->GetTypeId();

    const std::string_view text = name;
    if (EqualsIgnoringCase(text, "POINTER") || EqualsIgnoringCase(text, "REF"))
        return IEC_KIND_POINTER | (size == sizeof(RTS_UI16) ? IEC_TYPE_WORD : IEC_TYPE_DWORD);
    if (EqualsIgnoringCase(text, "ENUM"))
        return IEC_KIND_ENUM | (size == sizeof(RTS_UI32) ? IEC_TYPE_DWORD : IEC_TYPE_WORD);
    if (EqualsIgnoringCase(text, "DATA"))
        return IEC_KIND_DATA | IEC_TYPE_BYTE;
    if (!StartsWithIgnoringCase(text, "ARRAY"))
        return IEC_TYPE_USER_DEFINED;

    const size_t bracket = text.rfind(']');
    if (bracket == std::string_view::npos || text.size() - bracket <= kElementLead.size())
        return IEC_KIND_UNTYPED_ARRAY | IEC_TYPE_BYTE;
    return IEC_KIND_ARRAY | TypeIdByName(table, name + bracket + kElementLead.size(), size);
}

} // namespace quorvin::iectypes
