// What the named objects that other processes open have in common.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <windows.h>

/// The name in the name space that all sessions share.
inline std::string GlobalObjectName(std::string_view name)
{
    return std::string("Global\\").append(name);
}

/// A security descriptor that grants `access` to the group Authenticated Users. It allocates nothing, so it is simply
/// built where an object is created.
class AuthenticatedUsersAccess
{
public:
    explicit AuthenticatedUsersAccess(ACCESS_MASK access);
    AuthenticatedUsersAccess(const AuthenticatedUsersAccess&) = delete;
    AuthenticatedUsersAccess& operator=(const AuthenticatedUsersAccess&) = delete;

    /// Null, which stands for the default security, when the descriptor could not be built.
    SECURITY_ATTRIBUTES* Attributes() { return m_built ? &m_attributes : nullptr; }

private:
    alignas(DWORD) std::byte m_list[sizeof(ACL) + offsetof(ACCESS_ALLOWED_ACE, SidStart) + sizeof(SID)]{};
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{sizeof(SECURITY_ATTRIBUTES), &m_descriptor, FALSE};
    bool m_built;
};
