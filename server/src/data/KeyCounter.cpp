/*
 * Reserves the next integer key for a table's key column. reserveKey checks the table and column
 * against the loaded schema. It accepts only a fixed list of business keys or integer key columns
 * that some registered provider writes, and never a secret column. It optionally narrows the count
 * to one master row. Then, in one transaction, it takes the larger of the TINCREMENTO counter and
 * the column's current maximum, adds one and stores it back. The maximum is read under a Read
 * guard policy, like a client query.
 */
#include "KeyCounter.h"

#include "Exceptions.h"
#include "ProviderRegistry.h"
#include "QueryGuard.h"
#include "Schema.h"
#include "Sqlite.h"

#include <QHash>
#include <functional>
#include <sqlite3.h>

namespace srv {

namespace {
/// Tables whose keys count within a master row: the column that holds the master's key.
const QHash<QString, QString>& scopeColumns()
{
    // Only TOS_AUX counts per master row: "TOS_AUX;57" counts keys among its rows with COD_OS =
    // 57.
    static const QHash<QString, QString> columns = {
        {QStringLiteral("TOS_AUX"), QStringLiteral("COD_OS")},
    };
    return columns;
}

/// The key columns the client's datasets generate in the business tables, by table.
const QHash<QString, QString>& businessKeys()
{
    // Built once on first use; most tables key on CODIGO, and the three inserts after the loop set
    // the other columns.
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> k;
        for (const char* table :
             {"TOS", "TOS_AUX", "TPRO_PRO", "TPRO_PRO_ANEXOS", "TOS_AUX_DESENHOS", "TOS_AUX_ANEXOS", "TCTRL_PH",
              "TAPONTA_ABERTO", "TLISTA_TAREFA", "TTP_MAQU", "TMAQUINA", "TSENSOR", "TTURNOMQ", "TTURNOMQDET",
              "TDIAS_EXCECAO", "TDIAS_EXCECAODET", "TCLIENTE", "TESTADOS", "TPRODUTO", "TFAMILIA", "TFAMGRP", "TFUNCION",
              "TFUNCION_ANEXO", "TEMPRESA", "TDEPARTAMENTO", "CSENHA", "TGRUPO_REFERENCIA", "TREFERENCIA",
              "TNAO_CONFORMIDADE", "TNAO_CONFORMIDADEDET", "TGRUPO_SERV_TERCEIRO", "TSUB_GRUPO_SERV_TER",
              "TCFG_FILA_DDO", "TCFG_FATOS_RELEVANTES", "TCFG_PALLIX", "TCFG_PALLIX_MAQUINAS", "TCFG_PALLIX_PALLIXS",
              "TPALLIX", "TFATOS_RELEVANTES"})
            k.insert(QString::fromLatin1(table), QStringLiteral("CODIGO"));
        k.insert(QStringLiteral("TSERV_TE"), QStringLiteral("AUT_"));
        k.insert(QStringLiteral("TCFG_SER"), QStringLiteral("COD_EMPRESA")); // one row per company
        k.insert(QStringLiteral("TQUERY_GRADE"), QStringLiteral("ID"));      // a text key that holds the number
        return k;
    }();
    return keys;
}

bool isIntegerType(const QString& declared)
{
    // A substring test on the declared type: "INTEGER" and "BIGINT" count as integer,
    // "VARCHAR(10)" does not.
    return declared.contains(QLatin1String("INT"), Qt::CaseInsensitive);
}

/// An integer key column of a table that a provider writes (at any level of its details).
bool providerKey(const ProviderRegistry& providers, const TableInfo& table, const ColumnInfo& column)
{
    if (!isIntegerType(column.declaredType))
        return false;
    bool found = false;
    // Held in a std::function so the lambda can call itself for details nested at any depth.
    std::function<void(const QString&, const QStringList&, const QVector<DetailDef>&)> visit =
        [&](const QString& name, const QStringList& key, const QVector<DetailDef>& details) {
            // An empty key list stands for the table's own primary key.
            if (name.compare(table.name, Qt::CaseInsensitive) == 0
                && (key.isEmpty() ? table.primaryKey : key).contains(column.name, Qt::CaseInsensitive))
                found = true;
            for (const DetailDef& d : details)
                visit(d.table, d.key, d.details);
        };
    // Providers without an update table are skipped; every definition is visited even after a
    // match.
    for (const ProviderDef* def : providers.definitions()) {
        if (!def->table.isEmpty())
            visit(def->table, def->key, def->details);
    }
    return found;
}

mv::EDatabaseError notAKey(const QString& column, const QString& table)
{
    return mv::EDatabaseError(QStringLiteral("O campo %1 da tabela %2 não é um código gerado pelo servidor.").arg(column, table));
}
} // namespace

qint64 reserveKey(sqlite3* db, QueryGuard& guard, const Schema& schema, const ProviderRegistry& providers,
                  const QString& tableArg, const QString& columnName)
{
    // "TOS_AUX;57" gives table "TOS_AUX", scoped and scope text "57"; "TOS" is unscoped;
    // "TOS_AUX;" is scoped with empty scope text, which fails the number check below.
    const QString tableName = tableArg.section(QLatin1Char(';'), 0, 0).trimmed();
    const bool scoped = tableArg.contains(QLatin1Char(';'));
    const QString scopeText = tableArg.section(QLatin1Char(';'), 1).trimmed();

    // Both names must be plain identifiers naming schema objects before anything is built into
    // SQL; the SQL then uses the schema's own names.
    const TableInfo* table = isPlainIdentifier(tableName) ? schema.table(tableName) : nullptr;
    if (!table)
        throw mv::EDatabaseError(QStringLiteral("Tabela inválida para gerar código: %1.").arg(tableArg));
    const ColumnInfo* column = isPlainIdentifier(columnName) ? table->column(columnName) : nullptr;
    if (!column)
        throw mv::EDatabaseError(QStringLiteral("Campo %1 não existe na tabela %2.").arg(columnName, table->name));
    // The table name is upper-cased because the list keys are upper case; the column comparison
    // ignores case.
    const bool listed = businessKeys().value(table->name.toUpper()).compare(column->name, Qt::CaseInsensitive) == 0;
    if (column->secret || !(listed || providerKey(providers, *table, *column)))
        throw notAKey(column->name, table->name);

    const ColumnInfo* scopeColumn = nullptr;
    qint64 scope = 0;
    if (scoped) {
        bool ok = false;
        scope = scopeText.toLongLong(&ok);
        const QString scopeName = scopeColumns().value(table->name.toUpper());
        scopeColumn = scopeName.isEmpty() ? nullptr : table->column(scopeName);
        // The scope column is checked before the number, so a table without per-master keys is
        // reported as such even when the scope text is not a number.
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
    // coalesce turns an empty table or scope into 0, so the first key reserved there is 1 unless
    // the counter is higher.
    QString maxSql = QStringLiteral("SELECT coalesce(MAX(%1), 0) FROM %2").arg(valueExpr, db::quoted(table->name));
    if (scopeColumn)
        maxSql += QStringLiteral(" WHERE %1 = ?1").arg(db::quoted(scopeColumn->name));

    // The counter read, the maximum and the save share one transaction, so the stored counter and
    // the returned key agree.
    db::Transaction transaction(db);
    db::Statement last(db, QStringLiteral("SELECT ULTIMO FROM TINCREMENTO WHERE TABELA = ?1 AND CAMPO = ?2"));
    last.bind(1, counterName);
    last.bind(2, column->name);
    // No counter row yet counts as 0.
    const qint64 stored = last.step() ? last.column(0).toLongLong() : 0;
    last = db::Statement();

    qint64 used = 0;
    {
        // As a client's read: a column the guard hides counts nothing.
        GuardPolicy read;
        read.mode = GuardPolicy::Mode::Read;
        QueryGuard::Scope asRead(guard, read);
        db::Statement max(guard.prepare(db, maxSql));
        if (scopeColumn)
            max.bind(1, scope);
        used = max.step() ? max.column(0).toLongLong() : 0;
    }

    // Counter 10 and MAX 14 give 15; counter 20 and MAX 14 give 21, so keys written without a
    // reservation are skipped and a reserved but unused key is never handed out again.
    const qint64 next = qMax(stored, used) + 1;
    // Inserts the counter row on first use and overwrites ULTIMO afterwards, keyed by table (or
    // table;scope) and column.
    db::Statement save(db, QStringLiteral("INSERT INTO TINCREMENTO (TABELA, CAMPO, ULTIMO) VALUES (?1, ?2, ?3) "
                                          "ON CONFLICT(TABELA, CAMPO) DO UPDATE SET ULTIMO = excluded.ULTIMO"));
    save.bind(1, counterName);
    save.bind(2, column->name);
    save.bind(3, next);
    save.step();
    // Finalized before the commit so no statement is left running in the transaction.
    save = db::Statement();
    transaction.commit();
    return next;
}

} // namespace srv
