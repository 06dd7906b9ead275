#pragma once
// The server methods the stand-in offers, by "Class.Method". Each subsystem registers its methods
// in one place at start-up, before the server accepts connections; lookups are then read-only and
// safe from every connection thread.

#include "CallContext.h"
#include "MethodValue.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace srv {

/// A method's body. It reads its inputs from the context, sets outputs and the return value, and
/// raises an mv::Exception (any of the family) to refuse; the message reaches the client verbatim.
using MethodHandler = std::function<void(CallContext&)>;

struct MethodInfo {
    QString name;                  ///< "Class.Method" as registered
    QVector<MethodParam> params;   ///< signature order, "ReturnParameter" (dir Return) included
    /// Callable by a restricted session (a user without access or inactive).
    bool allowRestricted = false;
};

class MethodRegistry {
public:
    /// Registers a method; a name registered again replaces the earlier one.
    void add(MethodInfo info, MethodHandler handler);
    /// Shorthand for add() with a signature list.
    void add(const QString& name, QVector<MethodParam> params, MethodHandler handler, bool allowRestricted = false);

    struct Entry {
        MethodInfo info;
        MethodHandler handler;
    };
    /// The entry for a name compared without regard to case; nullptr when unknown.
    const Entry* find(const QString& name) const;
    QStringList names() const;

private:
    QHash<QString, Entry> m_entries; // keyed by upper-cased name
};

} // namespace srv
