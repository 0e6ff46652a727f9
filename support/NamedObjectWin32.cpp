#include "support/NamedObjectWin32.h"

AuthenticatedUsersAccess::AuthenticatedUsersAccess(ACCESS_MASK access)
{
    SID group{SID_REVISION, 1, {SECURITY_NT_AUTHORITY}, {SECURITY_AUTHENTICATED_USER_RID}};
    auto* list = reinterpret_cast<ACL*>(m_list);
    m_built = InitializeAcl(list, sizeof(m_list), ACL_REVISION) &&
              AddAccessAllowedAce(list, ACL_REVISION, access, &group) &&
              InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorDacl(&m_descriptor, TRUE, list, FALSE);
}
