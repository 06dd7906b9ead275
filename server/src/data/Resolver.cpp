#include "Resolver.h"

#include "Exceptions.h"
#include "ProviderRegistry.h"
#include "Schema.h"
#include "Sqlite.h"

#include <QRegularExpression>
#include <deque>
#include <map>
#include <optional>
#include <sqlite3.h>

namespace srv {

using mv::data::ApplyError;
using mv::data::ApplyResult;
using mv::data::Delta;
using mv::data::DeltaOp;
using mv::data::DeltaRow;
using mv::data::DeltaRows;
using mv::data::FieldType;
using mv::data::PacketDef;

namespace {

const QString kNotFound = QStringLiteral("Registro não encontrado ou alterado por outro usuário.");

/// A row refused by the database or by the resolver's own checks.
struct Refusal {
    QString message;
    int code = 0;
};

/// How one level of the delta maps onto its table.
struct LevelPlan {
    const TableInfo* table = nullptr;
    std::vector<int> columnOf;              // per delta field: index into table->columns, -1 skipped
    std::vector<bool> masked;               // per delta field: a write-only secret (its mark is no value)
    std::vector<std::pair<int, QString>> serverFields; // delta fields naming a column only the server writes
    std::vector<int> keyFields;             // delta fields that locate a row
    std::vector<std::pair<int, int>> linkFields; // per link: (this level's field, master level's field), -1 absent
    std::vector<std::unique_ptr<LevelPlan>> nested; // one per DataSet field, in field order
};

/// Where a delta field's value goes: its origin when it has one (it must be this table), else its name.
int namedColumn(const mv::data::FieldDef& f, const TableInfo& table);

int columnFor(const mv::data::FieldDef& f, const TableInfo& table)
{
    if (f.readOnly)
        return -1;
    return namedColumn(f, table);
}

/// The table column a delta field names, whatever the field's flags say.
int namedColumn(const mv::data::FieldDef& f, const TableInfo& table)
{
    if (f.type == FieldType::DataSet)
        return -1;
    QString column = f.name;
    if (!f.origin.isEmpty()) {
        const qsizetype dot = f.origin.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || f.origin.left(dot).compare(table.name, Qt::CaseInsensitive) != 0)
            return -1;
        column = f.origin.mid(dot + 1);
    }
    if (!isPlainIdentifier(column))
        return -1;
    for (int i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::unique_ptr<LevelPlan> planLevel(const Schema& schema, const PacketDef& def, const QString& tableName,
                                     const QStringList& declaredKey, const QVector<DetailDef>& details,
                                     const PacketDef* masterDef, const QVector<QPair<QString, QString>>& link,
                                     const QStringList& masked, const QStringList& serverColumns)
{
    auto plan = std::make_unique<LevelPlan>();
    plan->table = schema.table(tableName);
    if (!plan->table)
        throw mv::EDatabaseError(QStringLiteral("Tabela de atualização %1 não existe.").arg(tableName));
    const TableInfo& table = *plan->table;
    // A delta for another table would find none of its columns here and write nothing, yet be
    // answered as committed.
    if (!def.table.isEmpty() && def.table.compare(table.name, Qt::CaseInsensitive) != 0)
        throw mv::EDatabaseError(QStringLiteral("Tabela de atualização %1 não pertence a este provedor.").arg(def.table));

    bool anyKey = false;
    for (int i = 0; i < def.fields.size(); ++i) {
        const int c = columnFor(def.fields[i], table);
        plan->columnOf.push_back(c);
        plan->masked.push_back(c >= 0 && masked.contains(table.name + QLatin1Char('.') + table.columns[c].name, Qt::CaseInsensitive));
        // Judged by the column named, not by the client's read-only flag.
        if (const int n = namedColumn(def.fields[i], table); n >= 0) {
            const QString nome = table.name + QLatin1Char('.') + table.columns[n].name;
            if (serverColumns.contains(nome, Qt::CaseInsensitive)) {
                plan->columnOf.back() = -1;
                plan->serverFields.emplace_back(i, table.columns[n].name);
            }
        }
        if (c >= 0 && (def.fields[i].flags & mv::data::pfInKey))
            anyKey = true;
    }
    // Rows are located by the client's key fields; without any, by the declared key, then by
    // every InWhere field compared null-safely.
    for (int i = 0; anyKey && i < def.fields.size(); ++i) {
        if (plan->columnOf[size_t(i)] >= 0 && (def.fields[i].flags & mv::data::pfInKey))
            plan->keyFields.push_back(i);
    }
    if (plan->keyFields.empty()) {
        const QStringList key = !declaredKey.isEmpty() ? declaredKey : table.primaryKey;
        for (const QString& k : key) {
            for (int i = 0; i < def.fields.size(); ++i) {
                const int c = plan->columnOf[size_t(i)];
                if (c >= 0 && table.columns[c].name.compare(k, Qt::CaseInsensitive) == 0)
                    plan->keyFields.push_back(i);
            }
        }
        if (int(plan->keyFields.size()) != key.size())
            plan->keyFields.clear();
    }
    if (plan->keyFields.empty()) {
        for (int i = 0; i < def.fields.size(); ++i) {
            if (plan->columnOf[size_t(i)] >= 0 && (def.fields[i].flags & mv::data::pfInWhere))
                plan->keyFields.push_back(i);
        }
    }

    if (masterDef) {
        for (const auto& [childColumn, masterField] : link)
            plan->linkFields.emplace_back(def.indexOf(childColumn), masterDef->indexOf(masterField));
    }

    for (int i = 0; i < def.fields.size(); ++i) {
        const mv::data::FieldDef& f = def.fields[i];
        if (f.type != FieldType::DataSet)
            continue;
        const DetailDef* detail = nullptr;
        for (const DetailDef& d : details) {
            if (d.field.compare(f.name, Qt::CaseInsensitive) == 0)
                detail = &d;
        }
        if (!detail)
            throw mv::EDatabaseError(QStringLiteral("O detalhe %1 não pertence a este provedor.").arg(f.name));
        if (!f.nested)
            throw mv::EDatabaseError(QStringLiteral("O detalhe %1 veio sem a sua estrutura.").arg(f.name));
        plan->nested.push_back(
            planLevel(schema, *f.nested, detail->table, detail->key, detail->details, &def, detail->link, masked,
                      serverColumns));
    }
    return plan;
}

QVariant currentValue(const DeltaRow& row, int field)
{
    const size_t i = size_t(field);
    switch (row.op) {
    case DeltaOp::Insert:
        return i < row.values.size() ? row.values[i] : QVariant();
    case DeltaOp::Update:
        if (i < row.changed.size() && row.changed[i] && i < row.values.size())
            return row.values[i];
        return i < row.oldValues.size() ? row.oldValues[i] : QVariant();
    default:
        return i < row.oldValues.size() ? row.oldValues[i] : QVariant();
    }
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString);
}

class Applier {
public:
    Applier(sqlite3* db, int maxErrors, ApplyResult& result) : m_db(db), m_maxErrors(maxErrors), m_result(result) {}

    /// False when the apply must stop (and everything is rolled back).
    bool level(const LevelPlan& plan, const DeltaRows& rows, const DeltaRow* master)
    {
        for (const DeltaRow& source : rows) {
            // An inserted detail takes its link fields from the master: a copy of the row's own
            // values only (its nested rows are read from the source).
            DeltaRow linked;
            const bool link = master && source.op == DeltaOp::Insert && !plan.linkFields.empty();
            if (link) {
                linked.ref = source.ref;
                linked.op = source.op;
                linked.values = source.values;
                takeLinkFromMaster(plan, linked, *master);
            }
            const DeltaRow& row = link ? linked : source;

            std::optional<db::Savepoint> savepoint;
            if (m_maxErrors != 0)
                savepoint.emplace(m_db);
            std::optional<Refusal> refusal;
            bool stop = false;
            if (row.op == DeltaOp::Delete) {
                stop = !children(plan, source, row);
                if (!stop)
                    refusal = write(plan, row);
            } else {
                refusal = write(plan, row);
                if (!refusal)
                    stop = !children(plan, source, row);
            }
            if (stop)
                return false;
            if (refusal) {
                m_result.errors.push_back(ApplyError{row.ref, row.op, refusal->message, refusal->code});
                m_result.errorCount = int(m_result.errors.size());
                if (m_maxErrors == 0 || (m_maxErrors > 0 && m_result.errorCount > m_maxErrors))
                    return false;
                // A trigger's RAISE(ROLLBACK) and some I/O and memory errors end the whole
                // transaction: later rows would then commit on their own.
                if (transactionLost())
                    return false;
                savepoint->rollback();
                if (transactionLost())
                    return false;
            } else if (savepoint) {
                savepoint->release();
            }
        }
        return true;
    }

    bool transactionLost() const { return sqlite3_get_autocommit(m_db) != 0; }

private:
    /// The nested rows of `source`, with `master` (the row as written) giving their link fields.
    bool children(const LevelPlan& plan, const DeltaRow& source, const DeltaRow& master)
    {
        for (size_t n = 0; n < plan.nested.size() && n < source.nested.size(); ++n) {
            if (!level(*plan.nested[n], source.nested[n], &master))
                return false;
        }
        return true;
    }

    void takeLinkFromMaster(const LevelPlan& plan, DeltaRow& row, const DeltaRow& master)
    {
        for (const auto& [field, masterField] : plan.linkFields) {
            if (field < 0 || masterField < 0)
                continue;
            const QVariant v = currentValue(master, masterField);
            if (isNull(v))
                continue;
            if (size_t(field) >= row.values.size())
                row.values.resize(size_t(field) + 1);
            row.values[size_t(field)] = v;
        }
    }

    std::optional<Refusal> write(const LevelPlan& plan, const DeltaRow& row)
    {
        if (row.op == DeltaOp::None)
            return std::nullopt;
        for (const auto& [f, coluna] : plan.serverFields) {
            const size_t i = size_t(f);
            const bool escreve = i < row.values.size()
                                 && ((row.op == DeltaOp::Insert && !isNull(row.values[i]))
                                     || (row.op == DeltaOp::Update && i < row.changed.size() && row.changed[i]));
            if (escreve)
                return Refusal{QStringLiteral("A coluna %1 é calculada pelo servidor e não pode ser gravada.").arg(coluna)};
        }
        // The fields this row writes (insert: its non-null values; update: its changed ones),
        // then, for update and delete, the key fields that locate it.
        std::vector<int>& fields = m_fields;
        fields.clear();
        for (size_t f = 0; f < plan.columnOf.size(); ++f) {
            if (plan.columnOf[f] < 0 || f >= row.values.size())
                continue;
            // A write-only secret sent back as read (its mark) stays as stored.
            if (plan.masked[f] && row.values[f].typeId() == QMetaType::QString && row.values[f].toString() == SecretMark)
                continue;
            if (row.op == DeltaOp::Insert && !isNull(row.values[f]))
                fields.push_back(int(f));
            else if (row.op == DeltaOp::Update && f < row.changed.size() && row.changed[f])
                fields.push_back(int(f));
        }
        if (row.op == DeltaOp::Update && fields.empty())
            return std::nullopt;
        if (row.op != DeltaOp::Insert && plan.keyFields.empty())
            return Refusal{QStringLiteral("Não foi possível localizar o registro em %1: nenhum campo-chave.")
                               .arg(plan.table->name)};

        sqlite3_stmt* stmt = nullptr;
        if (const std::optional<Refusal> failed = statement(plan, row.op, fields, stmt))
            return failed;
        // The row outlives the step; every parameter is bound again for each row of a shape.
        int at = 1;
        for (int f : fields)
            db::bindLastingValue(stmt, at++, row.values[size_t(f)]);
        if (row.op != DeltaOp::Insert) {
            for (int f : plan.keyFields) {
                if (size_t(f) < row.oldValues.size())
                    db::bindLastingValue(stmt, at++, row.oldValues[size_t(f)]);
                else
                    sqlite3_bind_null(stmt, at++);
            }
        }
        const int rc = sqlite3_step(stmt);
        std::optional<Refusal> refused;
        if (rc != SQLITE_DONE)
            refused = Refusal{refusalMessage(m_db, sqlite3_extended_errcode(m_db)), sqlite3_extended_errcode(m_db)};
        sqlite3_reset(stmt);
        if (refused)
            return refused;
        if (row.op != DeltaOp::Insert) {
            const int changed = sqlite3_changes(m_db);
            if (changed == 0)
                return Refusal{kNotFound};
            if (changed > 1)
                return Refusal{QStringLiteral("A chave informada corresponde a mais de um registro em %1; nada foi alterado.")
                                   .arg(plan.table->name)};
        }
        return std::nullopt;
    }

    /// The prepared statement for this level, operation and set of written fields: built and
    /// prepared on first use, then reused for every row of the same shape in this apply.
    std::optional<Refusal> statement(const LevelPlan& plan, DeltaOp op, const std::vector<int>& fields,
                                     sqlite3_stmt*& out)
    {
        std::vector<int>& key = m_key;
        key.assign(1, int(op));
        key.insert(key.end(), fields.begin(), fields.end());
        // Rows of a level mostly share one shape: the last one is checked first.
        Shapes* level = nullptr;
        for (Shapes& s : m_statements)
            if (s.plan == &plan)
                level = &s;
        if (!level)
            level = &m_statements.emplace_back(Shapes{&plan, {}, {}, nullptr});
        if (level->last && level->lastKey == key) {
            out = level->last;
            return std::nullopt;
        }
        auto& shapes = level->byKey;
        const auto found = shapes.find(key);
        if (found != shapes.end()) {
            out = found->second.get();
            level->lastKey = key;
            level->last = out;
            return std::nullopt;
        }

        const TableInfo& table = *plan.table;
        auto column = [&](int f) { return db::quoted(table.columns[plan.columnOf[size_t(f)]].name); };
        QString sql;
        switch (op) {
        case DeltaOp::Insert: {
            QStringList columns, marks;
            for (int f : fields) {
                columns << column(f);
                marks << QStringLiteral("?");
            }
            if (columns.isEmpty())
                sql = QStringLiteral("INSERT INTO ") + db::quoted(table.name) + QStringLiteral(" DEFAULT VALUES");
            else
                sql = QStringLiteral("INSERT INTO ") + db::quoted(table.name) + QStringLiteral(" (") + columns.join(QLatin1Char(','))
                      + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            break;
        }
        case DeltaOp::Update: {
            QStringList sets;
            for (int f : fields)
                sets << column(f) + QStringLiteral(" = ?");
            sql = QStringLiteral("UPDATE ") + db::quoted(table.name) + QStringLiteral(" SET ") + sets.join(QLatin1Char(','));
            break;
        }
        default:
            sql = QStringLiteral("DELETE FROM ") + db::quoted(table.name);
            break;
        }
        if (op != DeltaOp::Insert) {
            QStringList parts;
            for (int f : plan.keyFields)
                parts << column(f) + QStringLiteral(" IS ?");
            sql += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
        }

        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
            return Refusal{refusalMessage(m_db, sqlite3_extended_errcode(m_db)), sqlite3_extended_errcode(m_db)};
        out = raw;
        shapes.emplace(key, db::Statement(raw));
        level->lastKey = key;
        level->last = raw;
        return std::nullopt;
    }

    sqlite3* m_db;
    int m_maxErrors;
    ApplyResult& m_result;
    // Per level, the statements by operation and written fields, and the one used last.
    struct Shapes {
        const LevelPlan* plan;
        std::map<std::vector<int>, db::Statement> byKey;
        std::vector<int> lastKey;
        sqlite3_stmt* last;
    };
    std::deque<Shapes> m_statements;
    std::vector<int> m_fields;
    std::vector<int> m_key;
};

} // namespace

QString refusalMessage(sqlite3* db, int code)
{
    if (const QString interrupted = db::knownErrorText(db); !interrupted.isEmpty())
        return interrupted;
    const QString raw = QString::fromUtf8(sqlite3_errmsg(db));
    static const QRegularExpression failed(QStringLiteral("^(?:UNIQUE|NOT NULL|CHECK) constraint failed: (.*)$"));
    const QRegularExpressionMatch m = failed.match(raw);
    switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return QStringLiteral("Já existe um registro com esta chave (%1).").arg(m.hasMatch() ? m.captured(1) : raw);
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("O campo %1 é obrigatório.").arg(m.hasMatch() ? m.captured(1) : raw);
    case SQLITE_CONSTRAINT_CHECK:
        return QStringLiteral("Valor recusado pela regra %1.").arg(m.hasMatch() ? m.captured(1) : raw);
    case SQLITE_CONSTRAINT_TRIGGER:
        return raw; // the schema's own message, e.g. RAISE(ABORT, '...')
    default:
        return QStringLiteral("Erro ao gravar: ") + raw;
    }
}

Resolver::Resolver(sqlite3* db, const Schema& schema, const ProviderDef& provider)
    : m_db(db), m_schema(schema), m_provider(provider)
{
}

ApplyResult Resolver::apply(const Delta& delta, int maxErrors)
{
    if (m_provider.table.isEmpty())
        throw mv::EDatabaseError(QStringLiteral("O provedor %1.%2 não aceita gravações.")
                                     .arg(m_provider.serverClass, m_provider.name));
    const auto plan = planLevel(m_schema, delta.def, m_provider.table, m_provider.key, m_provider.details, nullptr, {},
                                 m_provider.maskedSecrets, m_provider.serverColumns);

    ApplyResult result;
    db::Transaction transaction(m_db);
    Applier applier(m_db, maxErrors, result);
    if (!applier.level(*plan, delta.rows, nullptr) || sqlite3_get_autocommit(m_db)) {
        transaction.rollback();
        result.committed = false;
        return result;
    }
    transaction.commit();
    result.committed = true;
    return result;
}

} // namespace srv
