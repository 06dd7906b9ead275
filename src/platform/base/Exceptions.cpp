/*
 * Gives what() the message as UTF-8, cached in a mutable member.
 */
#include "Exceptions.h"

namespace mv {

const char* Exception::what() const noexcept
{
    if (m_what.isEmpty())
        m_what = m_message.toUtf8();
    return m_what.constData();
}

} // namespace mv
