// How making a request fails. The gateway client's functions turn these into their results.
#pragma once

#include "quorvin/Types.h"

namespace gateway
{

class cException
{
public:
    RTS_RESULT Result() const { return m_result; }

protected:
    explicit cException(RTS_RESULT result) : m_result(result) {}

private:
    RTS_RESULT m_result;
};

struct cMemoryException : cException
{
    cMemoryException() : cException(ERR_NO_BUFFER) {}
};

struct cParameterException : cException
{
    cParameterException() : cException(ERR_PARAMETER) {}
};

struct cResultException : cException
{
    explicit cResultException(RTS_RESULT result) : cException(result) {}
};

inline void RequireArgument(bool valid)
{
    if (!valid)
        throw cParameterException();
}

} // namespace gateway
