#pragma once
// The errors the program's global handler would show, collected while the object lives.

#include "ApplicationEvents.h"

#include <QObject>
#include <QStringList>

namespace testing {

class ReportedErrors {
public:
    ReportedErrors()
    {
        mv::ApplicationEvents::instance().subscribe(&m_owner, [this](const std::exception_ptr& e) {
            texts << mv::ApplicationEvents::describe(e);
        });
    }
    QStringList texts;

private:
    QObject m_owner;
};

} // namespace testing
