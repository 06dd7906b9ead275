#pragma once
// Declarations of the providers the server offers, by "Class.provider". Each subsystem adds its
// providers in one function at start-up (SystemProviders.cpp for the system ones); lookups are
// read-only afterwards and safe from every connection thread.

#include "DataPacket.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

struct sqlite3;

namespace srv {

struct Session;

/// A nested detail: the rows of `table` linked to each master row, delivered in the dataset
/// field `field` of that row, with details of its own at any depth.
struct DetailDef {
    QString field;                           ///< dataset field name, e.g. "qryTOS_AUX"
    QString table;                           ///< source and update table
    QVector<QPair<QString, QString>> link;   ///< (detail column, master field)
    QString where;                           ///< extra condition on the detail rows, server text
    QString orderBy;                         ///< empty: the update key
    QStringList key;                         ///< update key; empty: the table's primary key
    QVector<DetailDef> details;
};

/// What a write-only secret reads as where it is set.
inline const QString SecretMark = QString(8, QChar(0x25CF));

struct ProviderDef {
    QString serverClass;                     ///< "TSMSistema"
    QString name;                            ///< "dspPesquisa"
    /// Default query; may name declared parameters and the session's user as :ZM_SESSION_USER
    /// (always the logged-in user's CODIGO, whatever the client sends). Empty: no default.
    QString sql;
    mv::data::Params params;                 ///< declared parameters with their types and defaults
    QString table;                           ///< update table; empty: read-only
    QStringList key;                         ///< update key; empty: the table's primary key
    QVector<DetailDef> details;
    bool acceptsCommandText = true;          ///< a client's SELECT may replace the default query
    /// What execute() may change, as "UPDATE TABLE.COLUMN", "INSERT TABLE" or "DELETE TABLE";
    /// empty: the provider executes nothing.
    QStringList commands;
    /// Secret columns ("TABLE.COLUMN", marked in the schema) this provider returns; every other
    /// secret reads as null.
    QStringList revealedSecrets;
    /// Secret columns of its update table this provider keeps write-only: a read gets
    /// SecretMark where one is set (null where not), never the value; a write stores what the
    /// client typed, clears it with null and leaves it alone when it sends the mark back.
    QStringList maskedSecrets;
    /// The rows execute() may touch, as a condition (server text) on the update table's columns
    /// written "ROW.COLUMN", met by every row before and after the change; a statement that
    /// would touch another row fails whole. Empty: any row.
    QString executeRows;
    /// Columns of its update table ("TABLE.COLUMN") that only the server computes: they are sent
    /// read-only, and a delta that writes one is refused.
    QStringList serverColumns;
    /// Usable by a restricted session (a user without access or inactive).
    bool allowRestricted = false;
    /// Only an administrator's session writes through it (applyUpdates, execute); reads stay open.
    bool administratorWrites = false;
    /// A named parameter of the text that the client gives no value is refused, not read as null.
    bool requireParamValues = false;
    /// Computed columns are typed as the dialect would: text as a plain string, texts that are
    /// all dates as dates (the client tells categories and series apart by these types).
    bool dialectTypes = false;
    /// Runs before a delta is applied, in the apply's connection; raises to refuse it whole
    /// (rules the schema cannot state, e.g. who may change which row).
    std::function<void(sqlite3* db, const Session& session, const mv::data::Delta& delta)> checkDelta;
    /// The rows a session may read, as a condition (server text) on the statement's columns;
    /// empty: every row.
    std::function<QString(const Session& session)> rowCondition;
};

class ProviderRegistry {
public:
    /// Adds a provider; a name added again replaces the earlier one.
    void add(ProviderDef def);
    /// Case-insensitive lookup; nullptr when unknown.
    const ProviderDef* find(const QString& serverClass, const QString& provider) const;
    QStringList names() const;               ///< "Class.provider", sorted
    QList<const ProviderDef*> definitions() const;

private:
    QHash<QString, ProviderDef> m_defs;      // upper-cased "CLASS.PROVIDER"
};

/// Registers the providers of the system classes (TSMSistema, TSMUsuario).
void registerSystemProviders(ProviderRegistry& registry);

} // namespace srv
