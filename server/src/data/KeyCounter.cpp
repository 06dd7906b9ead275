#include "KeyCounter.h"

#include "Exceptions.h"
#include "Schema.h"
#include "Sqlite.h"

#include <QHash>
#include <sqlite3.h>

namespace srv {

namespace {
/// Tables whose keys count within a master row: the column that holds the master's key.
const QHash<QString, QString>& scopeColumns()
{
    static const QHash<QString, QString> columns = {
        {QStringLiteral("TOS_AUX"), QStringLiteral("COD_OS")},
    };
    return columns;
}

bool isIntegerType(const QString& declared)
{
    return declared.contains(QLatin1String("INT"), Qt::CaseInsensitive);
}
} // namespace

qint64 reserveKey(sqlite3* db, const Schema& schema, const QString& tableArg, const QString& columnName)
{
    const QString tableName = tableArg.section(QLatin1Char(';'), 0, 0).trimmed();
    const bool scoped = tableArg.contains(QLatin1Char(';'));
    const QString scopeText = tableArg.section(QLatin1Char(';'), 1).trimmed();

    const TableInfo* table = isPlainIdentifier(tableName) ? schema.table(tableName) : nullptr;
    if (!table)
        throw mv::EDatabaseError(QStringLiteral("Tabela inválida para gerar código: %1.").arg(tableArg));
    const ColumnInfo* column = isPlainIdentifier(columnName) ? table->column(columnName) : nullptr;
    if (!column)
        throw mv::EDatabaseError(QStringLiteral("Campo %1 não existe na tabela %2.").arg(columnName, table->name));

    const ColumnInfo* scopeColumn = nullptr;
    qint64 scope = 0;
    if (scoped) {
        bool ok = false;
        scope = scopeText.toLongLong(&ok);
        const QString scopeName = scopeColumns().value(table->name.toUpper());
        scopeColumn = scopeName.isEmpty() ? nullptr : table->column(scopeName);
        if (!scopeColumn)
            throw mv::EDatabaseError(QStringLiteral("A tabela %1 não tem códigos por registro mestre.").arg(table->name));
        if (!ok)
            throw mv::EDatabaseError(QStringLiteral("Código mestre inválido para gerar código: %1.").arg(tableArg));
    }
    // The counter row is named after the table and, when scoped, the master's key.
    const QString counterName = scoped ? table->name + QLatin1Char(';') + QString::number(scope) : table->name;

    // A text key (stored as digits) is compared by its number.
    const QString valueExpr = isIntegerType(column->declaredType) ? db::quoted(column->name)
                                                                    : QStringLiteral("CAST(%1 AS INTEGER)").arg(db::quoted(column->name));
    QString maxSql = QStringLiteral("SELECT coalesce(MAX(%1), 0) FROM %2").arg(valueExpr, db::quoted(table->name));
    if (scopeColumn)
        maxSql += QStringLiteral(" WHERE %1 = ?1").arg(db::quoted(scopeColumn->name));

    db::Transaction transaction(db);
    db::Statement last(db, QStringLiteral("SELECT ULTIMO FROM TINCREMENTO WHERE TABELA = ?1 AND CAMPO = ?2"));
    last.bind(1, counterName);
    last.bind(2, column->name);
    const qint64 stored = last.step() ? last.column(0).toLongLong() : 0;
    last = db::Statement();

    db::Statement max(db, maxSql);
    if (scopeColumn)
        max.bind(1, scope);
    const qint64 used = max.step() ? max.column(0).toLongLong() : 0;
    max = db::Statement();

    const qint64 next = qMax(stored, used) + 1;
    db::Statement save(db, QStringLiteral("INSERT INTO TINCREMENTO (TABELA, CAMPO, ULTIMO) VALUES (?1, ?2, ?3) "
                                          "ON CONFLICT(TABELA, CAMPO) DO UPDATE SET ULTIMO = excluded.ULTIMO"));
    save.bind(1, counterName);
    save.bind(2, column->name);
    save.bind(3, next);
    save.step();
    save = db::Statement();
    transaction.commit();
    return next;
}

} // namespace srv
