// The imports and copies: the two TSMProjeto providers the order copy reads (a service's order
// list, one order with everything under it); TSMImportacaoServico.ImportarServico, which copies a
// product's template service (its orders, with their drawings, attachments, processes and
// outsourced requests) into a new service in one transaction; TSMProjeto.Duplicar, the same copy
// of a whole service; and TSMImportacao, the orders that made a drawing and their processes as
// transfer objects (docs/protocol.md).

#include "ServerClasses.h"

#include "AttachmentStore.h"
#include "ConnectionPool.h"
#include "DateTimeValue.h"
#include "Exceptions.h"
#include "MemTableCodec.h"
#include "Schema.h"
#include "Sqlite.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sqlite3.h>
#include <cmath>

namespace srv::classes {

// The next free key is the larger of the stored counter and the column's largest value, plus one,
// and it is saved as the counter. For example, counter 40 and table maximum 45 give 46, and the
// counter becomes 46. A missing counter row counts as 0. The counter name may differ from the
// table, as with the per-service order counter. When scope > 0, the maximum is taken only over
// rows of kCompany and service scope. The upsert relies on a unique constraint on (TABELA, CAMPO).
qint64 nextKey(sqlite3* db, const QString& counter, const QString& table, const QString& column, qint64 scope)
{
    db::Statement last(db, QStringLiteral("SELECT ULTIMO FROM TINCREMENTO WHERE TABELA = ?1 AND CAMPO = ?2"));
    last.bind(1, counter);
    last.bind(2, column);
    const qint64 stored = last.step() ? last.column(0).toLongLong() : 0;
    QString maxSql = QStringLiteral("SELECT coalesce(MAX(%1), 0) FROM %2").arg(db::quoted(column), db::quoted(table));
    if (scope > 0)
        maxSql += QStringLiteral(" WHERE COD_EMPRESA = ?1 AND COD_OS = ?2");
    db::Statement max(db, maxSql);
    if (scope > 0) {
        max.bind(1, kCompany);
        max.bind(2, scope);
    }
    const qint64 used = max.step() ? max.column(0).toLongLong() : 0;
    const qint64 next = qMax(stored, used) + 1;
    db::Statement save(db, QStringLiteral("INSERT INTO TINCREMENTO (TABELA, CAMPO, ULTIMO) VALUES (?1, ?2, ?3) "
                                          "ON CONFLICT(TABELA, CAMPO) DO UPDATE SET ULTIMO = excluded.ULTIMO"));
    save.bind(1, counter);
    save.bind(2, column);
    save.bind(3, next);
    save.step();
    return next;
}

namespace {

// A detail column paired with the master field it must equal.
QPair<QString, QString> link(const char* detailColumn, const char* masterField)
{
    return {QString::fromLatin1(detailColumn), QString::fromLatin1(masterField)};
}

/// A new process key: the editor reserves processes by AUT_ (CODIGO copies it), so the copy
/// takes a number past both counters and both columns, and leaves both counters on it.
qint64 nextProcessKey(sqlite3* db)
{
    // For example, take AUT_ counter 100, CODIGO counter 98 and a table maximum of 102 in both
    // columns. Each call gives 103, so the key is 103, and the UPDATE then leaves both counters at
    // 103. When the two calls differ, the UPDATE raises the lower counter to the chosen key.
    const QString table = QStringLiteral("TPRO_PRO");
    const qint64 key = qMax(nextKey(db, table, table, QStringLiteral("AUT_")), nextKey(db, table, table, QStringLiteral("CODIGO")));
    db::Statement save(db, QStringLiteral("UPDATE TINCREMENTO SET ULTIMO = ?1 WHERE TABELA = ?2 AND CAMPO IN ('AUT_', 'CODIGO')"));
    save.bind(1, key);
    save.bind(2, table);
    save.step();
    return key;
}

/// A stored file under a new identifier; none stays none.
QVariant copyAttachment(sqlite3* db, const QString& guid)
{
    // A blank or all-space identifier gives a null value, and no row is written.
    if (guid.trimmed().isEmpty())
        return {};
    const QString copy = newAttachmentId();
    // The copy is made inside SQLite with INSERT … SELECT, so the stored file content is never
    // read into this code. ?3 stamps the copy's creation time.
    db::Statement insert(db, QStringLiteral("INSERT INTO TANEXO_ARQUIVO (NOME_TABELA, GUID_ARQUIVO, NOME_ARQUIVO, ARQUIVO, DT_CRIACAO) "
                                            "SELECT NOME_TABELA, ?2, NOME_ARQUIVO, ARQUIVO, ?3 FROM TANEXO_ARQUIVO "
                                            "WHERE GUID_ARQUIVO = ?1"));
    insert.bind(1, guid);
    insert.bind(2, copy);
    insert.bind(3, now());
    insert.step();
    // a row that names a file the server never stored keeps no identifier
    return sqlite3_changes(db) > 0 ? QVariant(copy) : QVariant();
}

using Row = QHash<QString, QVariant>;

/// The rows of `sql` (bound to `args`) as column name → value.
QVector<Row> rows(sqlite3* db, const QString& sql, const QVariantList& args)
{
    // Column names are upper-cased, so lookups by upper-case names work whatever case the query
    // used. When two columns share a name, the later one overwrites the earlier one in the hash.
    db::Statement s(db, sql);
    for (int i = 0; i < args.size(); ++i)
        s.bind(i + 1, args[i]);
    QVector<Row> out;
    while (s.step()) {
        Row r;
        for (int c = 0; c < sqlite3_column_count(s.get()); ++c)
            r.insert(QString::fromUtf8(sqlite3_column_name(s.get(), c)).toUpper(), s.column(c));
        out.append(r);
    }
    return out;
}

/// Inserts `row` into `table`, only the table's own columns.
void insertRow(sqlite3* db, const TableInfo& table, const Row& row)
{
    // Only columns present in both the table and the row are written. Row keys the table lacks are
    // skipped, and table columns the row lacks take their defaults. Placeholders are numbered
    // ?1…?n in the order values are appended.
    QStringList names, marks;
    QVariantList values;
    for (const ColumnInfo& c : table.columns) {
        const auto it = row.constFind(c.name.toUpper());
        if (it == row.constEnd())
            continue;
        names << db::quoted(c.name);
        values << it.value();
        marks << QStringLiteral("?%1").arg(values.size());
    }
    db::Statement insert(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(db::quoted(table.name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (int i = 0; i < values.size(); ++i)
        insert.bind(i + 1, values[i]);
    insert.step();
}

// An unknown table throws, so copyOrders fails while resolving its tables, before its first write.
const TableInfo& tableOf(const Schema& schema, const char* name)
{
    const TableInfo* t = schema.table(QString::fromLatin1(name));
    if (!t)
        throw mv::EDatabaseError(QStringLiteral("Tabela %1 não existe.").arg(QString::fromLatin1(name)));
    return *t;
}

/// The time of day of a setup (stored from the zero date), in hours.
double setupHours(const QVariant& stored)
{
    // Only the time of day is used. For example, "1899-12-30T01:30:00" gives 1.5. Empty or
    // unparsable text gives 0.
    const QDateTime t = mv::data::naiveFromIsoText(stored.toString());
    if (!t.isValid())
        return 0.0;
    return t.time().hour() + t.time().minute() / 60.0 + t.time().second() / 3600.0;
}

/// Decimal hours as "hh:mm:ss" (whole hours with at least two digits).
QString hoursText(double hours)
{
    // Rounds to whole seconds first. For example, 2.5 gives 9000 s and "02:30:00", and 30.25 gives
    // "30:15:00". The width of 2 is a minimum, so hours past 99 still print in full.
    const qint64 seconds = qRound64(hours * 3600.0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

/// The template service of a product: its N_OS_ESTRUTURA names a service by N_OS, else by CODIGO.
qint64 templateService(sqlite3* db, const QString& product, const QString& structure)
{
    // The trimmed text is looked up first as N_OS. Only if no service has that number, and the
    // text is a whole number, is it tried as CODIGO. For example, "1520" finds N_OS "1520" if it
    // exists, else the service with CODIGO 1520.
    const QString n = structure.trimmed();
    if (n.isEmpty())
        throw mv::EDatabaseError(QStringLiteral("O produto %1 não tem serviço de estrutura.").arg(product));
    db::Statement byNumber(db, QStringLiteral("SELECT CODIGO FROM TOS WHERE COD_EMPRESA = ?1 AND N_OS = ?2"));
    byNumber.bind(1, kCompany);
    byNumber.bind(2, n);
    if (byNumber.step())
        return byNumber.column(0).toLongLong();
    bool ok = false;
    const qint64 code = n.toLongLong(&ok);
    if (ok) {
        db::Statement byCode(db, QStringLiteral("SELECT CODIGO FROM TOS WHERE COD_EMPRESA = ?1 AND CODIGO = ?2"));
        byCode.bind(1, kCompany);
        byCode.bind(2, code);
        if (byCode.step())
            return code;
    }
    throw mv::EDatabaseError(QStringLiteral("Serviço de estrutura %1 do produto %2 não encontrado.").arg(n, product));
}

/// Copies every order of service `source` (with its drawings, attachments, processes and their
/// files, and its outsourced requests) into `service` numbered `number`: pieces scaled to
/// `quantity`, times recomputed, nothing done, sent or received; `due` (when valid) as the orders'
/// delivery date. Inside the caller's transaction.
void copyOrders(sqlite3* db, const Schema& schema, qint64 source, qint64 service, const QString& number, qint64 quantity,
                const QDateTime& due)
{
    // All six tables are resolved before any row is written.
    const TableInfo& orders = tableOf(schema, "TOS_AUX");
    const TableInfo& drawings = tableOf(schema, "TOS_AUX_DESENHOS");
    const TableInfo& orderFiles = tableOf(schema, "TOS_AUX_ANEXOS");
    const TableInfo& processes = tableOf(schema, "TPRO_PRO");
    const TableInfo& processFiles = tableOf(schema, "TPRO_PRO_ANEXOS");
    const TableInfo& requests = tableOf(schema, "TSERV_TE");
    const QVariantList ofService{kCompany, source};
    // Orders are numbered per target service, for example "TOS_AUX;57". With scope = service, the
    // first copied order takes the number after the service's highest existing order.
    const QString orderCounter = QStringLiteral("TOS_AUX;") + QString::number(service);

    for (Row order : rows(db, QStringLiteral("SELECT * FROM TOS_AUX WHERE COD_EMPRESA = ?1 AND COD_OS = ?2 ORDER BY CODIGO"),
                          ofService)) {
        // The source order's code. Its drawings, files, processes and requests are looked up by
        // it.
        const qint64 from = order.value(QStringLiteral("CODIGO")).toLongLong();
        const qint64 code = nextKey(db, orderCounter, QStringLiteral("TOS_AUX"), QStringLiteral("CODIGO"), service);
        // For example, number "57" and code 3 give "57/003", and code 1234 gives "57/1234".
        const QString full = number + QLatin1Char('/') + QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0'));
        // Pieces per unit times the service quantity. For example, 2.5 × 4 gives 10. Every process
        // and request of this order uses this one figure.
        const double pieces = order.value(QStringLiteral("QTDE_UN")).toDouble() * double(quantity);
        order[QStringLiteral("COD_OS")] = service;
        order[QStringLiteral("CODIGO")] = code;
        order[QStringLiteral("COD_OS_COMPLETO")] = full;
        order[QStringLiteral("QTDE_PECAS")] = pieces;
        // An invalid date, as duplicar passes, keeps the source order's dates.
        if (due.isValid()) {
            order[QStringLiteral("DT_PREVISTA")] = due;
            order[QStringLiteral("DT_PREV_CON_OS")] = due;
        }
        order[QStringLiteral("CONCLUIDO")] = 0;
        order[QStringLiteral("PRJ_ID")] = newAttachmentId(); // a new Gantt identifier
        insertRow(db, orders, order);

        // The old service and old order, used to read this order's children.
        const QVariantList ofOrder{kCompany, source, from};
        // Drawings and order attachments are copied the same way. Each gets a new CODIGO from a
        // counter named after its table, with no scope, and is re-pointed at the new order.
        for (const auto* t : {&drawings, &orderFiles}) {
            for (Row r : rows(db, QStringLiteral("SELECT * FROM %1 WHERE COD_EMPRESA = ?1 AND COD_OS = ?2 AND COD_OS_AUX = ?3 "
                                                 "ORDER BY CODIGO").arg(db::quoted(t->name)),
                              ofOrder)) {
                r[QStringLiteral("CODIGO")] = nextKey(db, t->name, t->name, QStringLiteral("CODIGO"));
                r[QStringLiteral("COD_OS")] = service;
                r[QStringLiteral("COD_OS_AUX")] = code;
                // The stored file is duplicated, so the copy never shares an identifier with its
                // source. A blank ANEXO stays null.
                r[QStringLiteral("ANEXO")] = copyAttachment(db, r.value(QStringLiteral("ANEXO")).toString());
                insertRow(db, *t, r);
            }
        }

        // Processes are read by SEQ then CODIGO, so their new keys rise in sequence order.
        for (Row p : rows(db, QStringLiteral("SELECT * FROM TPRO_PRO WHERE COD_EMPRESA = ?1 AND COD_OS = ?2 AND COD_OS_AUX = ?3 "
                                             "ORDER BY SEQ, CODIGO"),
                          ofOrder)) {
            const qint64 fromProcess = p.value(QStringLiteral("CODIGO")).toLongLong();
            // One new key serves as both CODIGO and AUT_.
            const qint64 process = nextProcessKey(db);
            // times as the editor computes them: per batch, or setup plus pieces times the unit time
            const double unit = p.value(QStringLiteral("HR_ESTIMADAS_UNI")).toDouble();
            const double setup = setupHours(p.value(QStringLiteral("TEMPO_SETUP")));
            const bool perBatch = p.value(QStringLiteral("TRAVAR_HR_TOTAL")).toInt() == 1;
            // For example, unit time 0.5 h, setup 01:30 (1.5 h) and 10 pieces give 1.5 + 10 × 0.5
            // = 6.5 h, shown as "06:30:00". With 0.4 pieces the count is 1, and a per-batch
            // process always counts 1.
            const double times = perBatch ? 1.0 : qMax(1.0, std::floor(pieces));
            const double total = setup + times * unit;
            p[QStringLiteral("CODIGO")] = process;
            p[QStringLiteral("AUT_")] = process;
            p[QStringLiteral("COD_OS")] = service;
            p[QStringLiteral("COD_OS_AUX")] = code;
            p[QStringLiteral("COD_OS_COMPLETO")] = full;
            p[QStringLiteral("HR_ESTIMADAS")] = total;
            p[QStringLiteral("TOTAL_HRS")] = total;
            p[QStringLiteral("TOTAL_HRS_TIME")] = hoursText(total);
            p[QStringLiteral("ESTIMATIVA_TIME")] = hoursText(total);
            // a new process has done nothing yet
            for (const char* done : {"DT_FINALIZACAO", "HR_FINALIZACAO", "HS_REALIZADAS_TIME", "DT_ENVIO_SERV_TER",
                                     "DT_INCIO_PREVISTO", "DT_TERMINO_PREVISTO"})
                p[QString::fromLatin1(done)] = QVariant();
            p[QStringLiteral("FINALIZADO")] = 0;
            p[QStringLiteral("HS_REALIZADAS")] = 0;
            p[QStringLiteral("MAQ_TRAVADA_PELO_DDO")] = 0;
            insertRow(db, processes, p);
            // Process attachments are found by the old process code alone, then re-pointed at the
            // new process, order and service.
            for (Row f : rows(db, QStringLiteral("SELECT * FROM TPRO_PRO_ANEXOS WHERE COD_PROCESSO = ?1 ORDER BY CODIGO"),
                              {fromProcess})) {
                f[QStringLiteral("CODIGO")] = nextKey(db, QStringLiteral("TPRO_PRO_ANEXOS"), QStringLiteral("TPRO_PRO_ANEXOS"),
                                                      QStringLiteral("CODIGO"));
                f[QStringLiteral("COD_OS")] = service;
                f[QStringLiteral("COD_OS_AUX")] = code;
                f[QStringLiteral("COD_PROCESSO")] = process;
                f[QStringLiteral("ANEXO")] = copyAttachment(db, f.value(QStringLiteral("ANEXO")).toString());
                insertRow(db, processFiles, f);
            }
        }

        // The outsourced requests keep their numbers within the new order (the processes point at
        // them) and start over: nothing sent, received or approved.
        for (Row r : rows(db, QStringLiteral("SELECT * FROM TSERV_TE WHERE COD_EMPRESA = ?1 AND COD_OS = ?2 AND COD_OS_AUX = ?3"),
                          ofOrder)) {
            // The row is built from scratch, so only the listed columns are written and every
            // other column takes its default. AUT_ is kept because the copied process still
            // carries the old COD_SERV_TERCEIRO, and the two are joined on AUT_ =
            // COD_SERV_TERCEIRO. QTDE is the order's scaled piece count.
            const Row kept{{QStringLiteral("COD_EMPRESA"), kCompany},
                           {QStringLiteral("COD_OS"), service},
                           {QStringLiteral("COD_OS_AUX"), code},
                           {QStringLiteral("AUT_"), r.value(QStringLiteral("AUT_"))},
                           {QStringLiteral("COD_OS_COMPLETO"), full},
                           {QStringLiteral("N_SERVICO"), QString::number(service)},
                           {QStringLiteral("POSICAO_DESENHO"), r.value(QStringLiteral("POSICAO_DESENHO"))},
                           {QStringLiteral("COD_FORNECEDOR"), r.value(QStringLiteral("COD_FORNECEDOR"))},
                           {QStringLiteral("FORNECEDOR"), r.value(QStringLiteral("FORNECEDOR"))},
                           {QStringLiteral("DESCRICAO"), r.value(QStringLiteral("DESCRICAO"))},
                           {QStringLiteral("QTDE_UN"), r.value(QStringLiteral("QTDE_UN"))},
                           {QStringLiteral("QTDE"), pieces},
                           {QStringLiteral("UNIDADE"), r.value(QStringLiteral("UNIDADE"))},
                           {QStringLiteral("COD_GRUPO_SERV_TER"), r.value(QStringLiteral("COD_GRUPO_SERV_TER"))},
                           {QStringLiteral("GRUPO_SERV_TER"), r.value(QStringLiteral("GRUPO_SERV_TER"))},
                           {QStringLiteral("COD_SUB_GRU_SERV_TER"), r.value(QStringLiteral("COD_SUB_GRU_SERV_TER"))},
                           {QStringLiteral("SUB_GRUPO_SERV_TER"), r.value(QStringLiteral("SUB_GRUPO_SERV_TER"))},
                           {QStringLiteral("DATA"), now()},
                           {QStringLiteral("ENVIADO"), 0},
                           {QStringLiteral("RECEBIDO"), 0},
                           {QStringLiteral("SOLICITADO"), 0},
                           {QStringLiteral("SERVICOAPROVADO"), 0},
                           {QStringLiteral("QTDE_RECEBIDA"), 0}};
            insertRow(db, requests, kept);
        }
    }
}

/// Days since 1899-12-30 of a stored date-time (the time as the fraction); 0 for none.
double daysOf(const QVariant& stored)
{
    // For example, "1899-12-31T12:00:00" gives 1.5, and "1899-12-30T01:30:00" gives 0.0625. Empty
    // or unparsable text gives 0.
    const QDateTime t = mv::data::naiveFromIsoText(stored.toString());
    if (!t.isValid())
        return 0.0;
    // The reference instant is built once and shared by every call.
    static const QDateTime zero = mv::data::naiveDateTime(QDate(1899, 12, 30));
    return double(zero.msecsTo(t)) / 86400000.0;
}

/// The other orders of the company that made `drawing` and have processes, as an in-memory
/// table (order, drawing, revision, subtitle, delivery, customer, pieces); empty text when none.
QString revisionsOf(sqlite3* db, qint64 company, const QString& drawing, const QString& order)
{
    // The drawing is compared trimmed on both sides. IS NOT also keeps rows whose COD_OS_COMPLETO
    // is null. The newest services come first.
    const QVector<Row> found = rows(
        db,
        QStringLiteral("SELECT A.COD_OS_COMPLETO, A.N_DESENHO, A.REVISAO_DESENHO, A.SUBTITULO, A.DT_PREVISTA, O.CLIENTE, "
                       "A.QTDE_PECAS FROM TOS_AUX A JOIN TOS O ON O.COD_EMPRESA = A.COD_EMPRESA AND O.CODIGO = A.COD_OS "
                       "WHERE A.COD_EMPRESA = ?1 AND trim(A.N_DESENHO) = ?2 AND A.COD_OS_COMPLETO IS NOT ?3 "
                       "AND EXISTS (SELECT 1 FROM TPRO_PRO P WHERE P.COD_EMPRESA = A.COD_EMPRESA AND P.COD_OS = A.COD_OS "
                       "AND P.COD_OS_AUX = A.CODIGO) ORDER BY A.COD_OS DESC, A.CODIGO"),
        {company, drawing.trimmed(), order});
    // A blank drawing gives empty text even when rows with a blank N_DESENHO matched.
    if (found.isEmpty() || drawing.trimmed().isEmpty())
        return QString();
    mv::data::DataPacket table;
    auto field = [](const char* name, mv::data::FieldType type, int size = 0) {
        mv::data::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.size = size;
        return f;
    };
    using mv::data::FieldType;
    table.def.fields = {field("COD_OS_COMPLETO", FieldType::String, 13), field("N_DESENHO", FieldType::String, 50),
                        field("REVISAO_DESENHO", FieldType::String, 20), field("SUBTITULO", FieldType::String, 100),
                        field("DT_PREVISTA", FieldType::DateTime),       field("CLIENTE", FieldType::String, 60),
                        field("QTDE_PECAS", FieldType::Integer)};
    for (const Row& r : found) {
        // A null date gives a null cell. Pieces are rounded half away from zero, so 12.5 gives 13.
        // A null piece count stays null.
        const QDateTime due = mv::data::naiveFromIsoText(r.value(QStringLiteral("DT_PREVISTA")).toString());
        const QVariant pieces = r.value(QStringLiteral("QTDE_PECAS")).isNull()
            ? QVariant()
            : QVariant(qint64(std::llround(r.value(QStringLiteral("QTDE_PECAS")).toDouble())));
        table.rows.push_back(mv::data::PacketRow{{r.value(QStringLiteral("COD_OS_COMPLETO")), r.value(QStringLiteral("N_DESENHO")),
                                                  r.value(QStringLiteral("REVISAO_DESENHO")), r.value(QStringLiteral("SUBTITULO")),
                                                  due.isValid() ? QVariant(due) : QVariant(), r.value(QStringLiteral("CLIENTE")),
                                                  pieces},
                                                 {}});
    }
    return mv::data::encodeMemTable(table);
}

/// The processes of one order by sequence as a JSON array of transfer objects; [] for an
/// unknown or empty order. Setup in days, the other times in decimal hours.
QString processesOf(sqlite3* db, qint64 company, const QString& order)
{
    // Objects are numbered from 1 in the order the processes are read.
    QJsonArray out;
    int id = 0;
    // The request is matched through AUT_ = COD_SERV_TERCEIRO. Its supplier columns are aliased
    // S_, so they cannot overwrite any same-named columns of P.* in the upper-cased row hash. With
    // no request, they are null.
    for (const Row& p : rows(db,
                             QStringLiteral("SELECT P.*, S.COD_FORNECEDOR AS S_COD_FORNECEDOR, S.FORNECEDOR AS S_FORNECEDOR "
                                            "FROM TPRO_PRO P LEFT JOIN TSERV_TE S ON S.COD_EMPRESA = P.COD_EMPRESA "
                                            "AND S.COD_OS = P.COD_OS AND S.COD_OS_AUX = P.COD_OS_AUX AND S.AUT_ = P.COD_SERV_TERCEIRO "
                                            "WHERE P.COD_EMPRESA = ?1 AND P.COD_OS_COMPLETO = ?2 ORDER BY P.SEQ, P.CODIGO"),
                             {company, order})) {
        // A missing or null column gives 0 for integer and number fields and an empty string for
        // text fields.
        auto integer = [&p](const char* c) { return QJsonValue(p.value(QString::fromLatin1(c)).toLongLong()); };
        auto number = [&p](const char* c) { return QJsonValue(p.value(QString::fromLatin1(c)).toDouble()); };
        auto text = [&p](const char* c) {
            const QVariant v = p.value(QString::fromLatin1(c));
            return QJsonValue(v.isNull() ? QString() : v.toString());
        };
        QJsonObject f;
        f.insert(QStringLiteral("FCodEmpresa"), integer("COD_EMPRESA"));
        f.insert(QStringLiteral("FCodOs"), integer("COD_OS"));
        f.insert(QStringLiteral("FCodOsAux"), integer("COD_OS_AUX"));
        f.insert(QStringLiteral("FCodigo"), integer("CODIGO"));
        // SEQ is rounded to a whole number, so 2.6 gives 3.
        f.insert(QStringLiteral("FSeq"), QJsonValue(qint64(std::llround(p.value(QStringLiteral("SEQ")).toDouble()))));
        f.insert(QStringLiteral("FCodGrupoRecurso"), integer("COD_TP_SERVICO"));
        f.insert(QStringLiteral("FGrupoRecurso"), text("TIPOSERVICO"));
        f.insert(QStringLiteral("FCodRecurso"), integer("COD_MAQUINA"));
        f.insert(QStringLiteral("FRecurso"), text("MAQUINA"));
        // Setup and the two planned dates go out as days from the zero date (01:30 is 0.0625),
        // while the other times stay in hours.
        f.insert(QStringLiteral("FTempoSetup"), daysOf(p.value(QStringLiteral("TEMPO_SETUP"))));
        f.insert(QStringLiteral("FTempoProcesso"), number("HR_ESTIMADAS_UNI"));
        f.insert(QStringLiteral("FTempoTotal"), number("HR_ESTIMADAS"));
        f.insert(QStringLiteral("FObs"), text("OBS"));
        f.insert(QStringLiteral("FTarefaTitulo"), text("TAREFA_TITULO"));
        f.insert(QStringLiteral("FFinalizado"), integer("FINALIZADO"));
        f.insert(QStringLiteral("FDtTerminoPrevisto"), daysOf(p.value(QStringLiteral("DT_TERMINO_PREVISTO"))));
        f.insert(QStringLiteral("FDtInicioPrevisto"), daysOf(p.value(QStringLiteral("DT_INCIO_PREVISTO"))));
        f.insert(QStringLiteral("FTravarHrTotal"), integer("TRAVAR_HR_TOTAL"));
        f.insert(QStringLiteral("FTempoRealizado"), number("HS_REALIZADAS"));
        f.insert(QStringLiteral("FCodServTerceiro"), text("COD_SERV_TERCEIRO"));
        f.insert(QStringLiteral("FCod_Fornecedor"), text("S_COD_FORNECEDOR"));
        f.insert(QStringLiteral("FFornecedor"), text("S_FORNECEDOR"));
        // Each process is wrapped with its type name, its running id and its fields.
        out.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("Zarvik.Melvane.Model.TPRO_PRO")},
                               {QStringLiteral("id"), ++id},
                               {QStringLiteral("fields"), f}});
    }
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

/// A whole number typed by the user, as text; `what` names it in the refusal.
qint64 wholeNumber(const QString& text, const QString& what)
{
    // The text is trimmed first, so " 12 " gives 12. "12a" or an empty text is refused, and the
    // message names what and quotes the raw text.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw mv::EDatabaseError(QStringLiteral("%1 inválido: %2.").arg(what, text));
    return n;
}

/// A copy of a service under a new code (its number the code's text) with that quantity: its
/// orders scaled, their processes, files and requests as the service import copies them, and
/// none of its state (finished flags, time logs, completion figures). Returns the new code.
qint64 duplicar(sqlite3* db, const Schema& schema, qint64 source, qint64 quantity)
{
    // The quantity is checked before the transaction starts.
    if (quantity < 1)
        throw mv::EDatabaseError(QStringLiteral("A quantidade de serviço tem que ser no mínimo 1!"));
    db::Transaction transaction(db);
    QVector<Row> found = rows(db, QStringLiteral("SELECT * FROM TOS WHERE COD_EMPRESA = ?1 AND CODIGO = ?2"), {kCompany, source});
    if (found.isEmpty())
        throw mv::EDatabaseError(QStringLiteral("Serviço %1 não encontrado.").arg(source));
    // The new code comes from the unscoped TOS counter, and its text becomes N_OS.
    const qint64 service = nextKey(db, QStringLiteral("TOS"), QStringLiteral("TOS"), QStringLiteral("CODIGO"));
    Row os = found.first();
    os[QStringLiteral("CODIGO")] = service;
    os[QStringLiteral("N_OS")] = QString::number(service);
    // The quantity is stored as a real number.
    os[QStringLiteral("QTDE")] = double(quantity);
    os[QStringLiteral("DT_ENTRADA")] = now();
    for (const char* state : {"APROVADO", "CONCLUIDO", "CANCELADO"})
        os[QString::fromLatin1(state)] = 0;
    for (const char* state : {"DT_APROVACAO", "DT_CONCLUSAO", "DT_CANCELAMENTO", "MOTIVO_CANCELAMENTO", "CHAVE_FOLLOWUP"})
        os[QString::fromLatin1(state)] = QVariant();
    insertRow(db, tableOf(schema, "TOS"), os);
    // An invalid date keeps the source orders' delivery dates.
    copyOrders(db, schema, source, service, QString::number(service), quantity, QDateTime());
    transaction.commit();
    return service;
}

void importarServico(sqlite3* db, const Schema& schema, CallContext& call)
{
    bool ok = false;
    const QString codeText = call.text(QStringLiteral("pCodigoNovoServico")).trimmed();
    const qint64 service = codeText.toLongLong(&ok);
    // The code must be a positive whole number after trimming. For example, "0", "-3" and "abc"
    // are refused.
    if (!ok || service <= 0)
        throw mv::EDatabaseError(QStringLiteral("Código de serviço inválido: %1.").arg(codeText));
    const QString product = call.text(QStringLiteral("pNomeEstrutura"));
    const qint64 quantity = call.integer(QStringLiteral("pQtdeNovoServico"));
    if (quantity < 1)
        throw mv::EDatabaseError(QStringLiteral("A quantidade de serviço tem que ser no mínimo 1!"));
    // An invalid date makes copyOrders keep the template's delivery dates.
    const QDateTime due = mv::data::asNaive(call.dateTime(QStringLiteral("pDataPrevista")));

    db::Transaction transaction(db);
    // The product is matched by exact NOME. No match and more than one match are both refused.
    const QVector<Row> products = rows(db, QStringLiteral("SELECT N_OS_ESTRUTURA FROM TPRODUTO WHERE NOME = ?1"), {product});
    if (products.isEmpty())
        throw mv::EDatabaseError(QStringLiteral("Produto não encontrado: %1.").arg(product));
    if (products.size() > 1)
        throw mv::EDatabaseError(QStringLiteral("Há mais de um produto com o nome %1.").arg(product));
    const qint64 source = templateService(db, product, products.first().value(QStringLiteral("N_OS_ESTRUTURA")).toString());
    // A service cannot be copied into itself.
    if (source == service)
        throw mv::EDatabaseError(QStringLiteral("O serviço %1 é a própria estrutura do produto %2.").arg(service).arg(product));

    // The new service may not be stored yet: its code then stands for its number.
    const QVector<Row> target = rows(db, QStringLiteral("SELECT N_OS FROM TOS WHERE COD_EMPRESA = ?1 AND CODIGO = ?2"),
                                     {kCompany, service});
    // Only orders and their children are written here, and no TOS row is created for the new
    // service.
    const QString number = target.isEmpty() ? codeText : target.first().value(QStringLiteral("N_OS")).toString();

    copyOrders(db, schema, source, service, number, quantity, due);
    transaction.commit();
}

} // namespace

void registerImportacaoProviders(ProviderRegistry& registry)
{
    const auto company = link("COD_EMPRESA", "COD_EMPRESA");
    // A service and its order list; read-only, opened empty and then by the chosen service's key.
    ProviderDef lista = readOnly("TSMProjeto", "dspTOS_Lista",
                                 QStringLiteral("SELECT COD_EMPRESA, CODIGO, N_OS, TITULO FROM TOS"));
    // Orders are linked to the listed service by company and COD_OS = the service's CODIGO, and
    // listed by order code.
    DetailDef listaOs = nested("qryTOS_AUX_LISTA", "TOS_AUX", {company, link("COD_OS", "CODIGO")});
    listaOs.orderBy = QStringLiteral("CODIGO");
    lista.details = {listaOs};
    registry.add(lista);

    // One order with its drawings, attachments and processes (with theirs), as the copy reads it.
    const QVector<QPair<QString, QString>> ofOrder{company, link("COD_OS", "COD_OS"), link("COD_OS_AUX", "CODIGO")};
    // Process attachments hang under each process through COD_PROCESSO = the process's CODIGO,
    // along with company, service and order.
    DetailDef processes = nested("qryTPRO_PRO_Importar", "TPRO_PRO", ofOrder,
                                 {nested("qryTPRO_PRO_ANEXOS_Importar", "TPRO_PRO_ANEXOS",
                                         {company, link("COD_OS", "COD_OS"), link("COD_OS_AUX", "COD_OS_AUX"),
                                          link("COD_PROCESSO", "CODIGO")})});
    processes.orderBy = QStringLiteral("SEQ, CODIGO");
    // The drawings, order attachments and processes each link to the order by company, COD_OS and
    // COD_OS_AUX = the order's CODIGO.
    ProviderDef ordem = readOnly("TSMProjeto", "dspTOS_AUX_Importar", QStringLiteral("SELECT * FROM TOS_AUX"));
    ordem.details = {nested("qryTOS_AUX_DESENHOS_Importar", "TOS_AUX_DESENHOS", ofOrder),
                     nested("qryTOS_AUX_ANEXOS_Importar", "TOS_AUX_ANEXOS", ofOrder), processes};
    registry.add(ordem);
}

void registerImportacaoMethods(MethodRegistry& registry, ConnectionPool& pool, const Schema& schema)
{
    registry.add(QStringLiteral("TSMImportacaoServico.ImportarServico"),
                 {in("pCodigoNovoServico"), in("pNomeEstrutura"), in("pQtdeNovoServico", ValueType::Integer),
                  in("pDataPrevista", ValueType::DateTime)},
                 [&pool, &schema](CallContext& call) {
                     // importarServico runs its own transaction on this leased connection.
                     auto lease = pool.acquire();
                     importarServico(lease.db(), schema, call);
                 });

    // By position: company, drawing number, the asking order (left out of the answer), and the
    // revisions out.
    registry.add(QStringLiteral("TSMImportacao.ConsultarRevisaoAtualizada"),
                 {in("pCodEmpresa", ValueType::Integer), in("pNumeroDesenho"), in("pCodigoOSCompleto"), out("pRevisoes")},
                 [&pool](CallContext& call) {
                     // When no other order made the drawing, the out value is empty text.
                     auto lease = pool.acquire();
                     call.setOut(QStringLiteral("pRevisoes"),
                                 revisionsOf(lease.db(), call.integer(QStringLiteral("pCodEmpresa")),
                                             call.text(QStringLiteral("pNumeroDesenho")),
                                             call.text(QStringLiteral("pCodigoOSCompleto"))));
                 });
    registry.add(QStringLiteral("TSMImportacao.GetProcessosByDesenho"),
                 {in("AEmpresa", ValueType::Integer), in("ACodigoOSCompleto"), result(ValueType::String)},
                 [&pool](CallContext& call) {
                     // The order is trimmed here before the processes are looked up by
                     // COD_OS_COMPLETO.
                     auto lease = pool.acquire();
                     call.setReturn(processesOf(lease.db(), call.integer(QStringLiteral("AEmpresa")),
                                                call.text(QStringLiteral("ACodigoOSCompleto")).trimmed()));
                 });
    // The new service's code comes back, so the editor shows the copy it asked for.
    registry.add(QStringLiteral("TSMProjeto.Duplicar"), {in("AStrJsonQtd"), in("AStrJsonDuplicar"), result(ValueType::Integer)},
                 [&pool, &schema](CallContext& call) {
                     // Both values are parsed before a connection is leased, so malformed text is
                     // refused without touching the database.
                     const qint64 quantity = wholeNumber(call.text(QStringLiteral("AStrJsonQtd")), QStringLiteral("Quantidade"));
                     const qint64 source = wholeNumber(call.text(QStringLiteral("AStrJsonDuplicar")), QStringLiteral("Serviço"));
                     auto lease = pool.acquire();
                     call.setReturn(duplicar(lease.db(), schema, source, quantity));
                 });
}

} // namespace srv::classes
