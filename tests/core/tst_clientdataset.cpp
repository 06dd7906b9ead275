// The program's client dataset end to end: the stand-in server on a free loopback port over a
// fresh database with test tables, reached through the real connection, provider connection and
// server-method classes. The statement shapes are checked against a recording provider.

#include "Dispatcher.h"
#include "Exceptions.h"
#include "Field.h"
#include "PacketCodec.h"
#include "Provider.h"
#include "ScriptedPresenter.h"
#include "StandInServer.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Consts.h"

#include <QCborMap>
#include <QTest>

using mv::data::DataSetState;
using mv::data::FieldType;

namespace {

// The server class under which every provider is registered; answerParts also names it in its raw
// request.
const QString kClass = QStringLiteral("TSMTesteCds");

// TCDS_NAV's keys 3, 7 and 12 have gaps, so moving next or prior must look up the neighbour rather
// than add one. TCDS_NUM's keys 9, 10 and 100 would sort as 10, 100, 9 if compared as text. The
// trigger on TCDS_TXT aborts any insert with a negative VALOR. TCDS_OS, TCDS_ETAPA and TCDS_PROC
// form a three-level tree: service 1 has orders 11 and 12 with three processes each, and service 2
// has order 21 with one process.
const char* const kTables = R"(
    CREATE TABLE TCDS_NAV (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, DESCRICAO VARCHAR(40),
                           ATIVO INTEGER);
    INSERT INTO TCDS_NAV VALUES (3, 1, 'A', 1), (7, 1, 'B', 0), (12, 1, 'C', 1);
    CREATE TABLE TCDS_NUM (CODIGO INTEGER NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(10));
    INSERT INTO TCDS_NUM VALUES (9, 'NOVE'), (10, 'DEZ'), (100, 'CEM');
    CREATE TABLE TCDS_TXT (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, NOME VARCHAR(20),
                           NOME_W NVARCHAR(20), CURTO VARCHAR(5), OBS TEXT, TITULO VARCHAR(40) NOT NULL,
                           COD_CLIENTE INTEGER NOT NULL, VALOR INTEGER);
    CREATE TRIGGER TCDS_TXT_VALOR BEFORE INSERT ON TCDS_TXT WHEN NEW.VALOR < 0
      BEGIN SELECT RAISE(ABORT, 'Valor negativo não é permitido.'); END;
    CREATE TABLE TCDS_OS (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, TITULO VARCHAR(40));
    CREATE TABLE TCDS_ETAPA (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, COD_OS INTEGER NOT NULL,
                             NUMERO INTEGER);
    CREATE TABLE TCDS_PROC (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, COD_ETAPA INTEGER NOT NULL,
                            SEQ INTEGER);
    INSERT INTO TCDS_OS VALUES (1, 1, 'MOLDE'), (2, 1, 'OUTRO');
    INSERT INTO TCDS_ETAPA VALUES (11, 1, 1, 1), (12, 1, 1, 2), (21, 1, 2, 1);
    INSERT INTO TCDS_PROC VALUES (111, 1, 11, 1), (112, 1, 11, 2), (113, 1, 11, 3),
                                 (121, 1, 12, 1), (122, 1, 12, 2), (123, 1, 12, 3), (211, 1, 21, 1);
)";

/// Every field type over 4,500 rows, more than two blocks of an answer: each column null on rows
/// of its own, two all-null rows where the first block ends, empty texts and blobs, and two
/// nested rows under each of the first 3,000.
const char* const kTypes = R"(
    CREATE TABLE TCDS_TIPOS (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, PEQ SMALLINT, GRANDE BIGINT,
                             REAL_ DOUBLE, VALOR NUMERIC(15,2), DIA DATE, HORA TIME, MOMENTO TIMESTAMP,
                             NOME VARCHAR(20), NOME_W NVARCHAR(20), SIGLA CHAR(3), OBS TEXT, OBS_W NTEXT,
                             ATIVO BOOLEAN, DADOS BLOB, FOTO IMAGE);
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4500)
    INSERT INTO TCDS_TIPOS SELECT i, 1,
        CASE WHEN i % 13 = 1 THEN NULL ELSE i % 600 - 300 END,
        CASE WHEN i % 13 = 2 THEN NULL ELSE i * 2147483659 END,
        CASE WHEN i % 13 = 3 THEN NULL ELSE i / 7.0 END,
        CASE WHEN i % 13 = 4 THEN NULL ELSE round(i * 1.25 - 2000, 2) END,
        CASE WHEN i % 13 = 5 THEN NULL ELSE date('2024-02-28', '+' || i || ' days') END,
        CASE WHEN i % 13 = 6 THEN NULL ELSE strftime('%H:%M:%f', i * 19.125, 'unixepoch') END,
        CASE WHEN i % 13 = 7 THEN NULL ELSE strftime('%Y-%m-%d %H:%M:%f', 1700000000 + i * 3671.5, 'unixepoch') END,
        CASE WHEN i % 13 = 8 THEN NULL WHEN i % 11 = 0 THEN '' ELSE 'NOME ' || i END,
        CASE WHEN i % 13 = 9 THEN NULL ELSE 'Ação ' || i || ' ß€' END,
        CASE WHEN i % 13 = 10 THEN NULL ELSE substr('ABCDEFGHIJ', i % 8 + 1, 3) END,
        CASE WHEN i % 13 = 11 THEN NULL ELSE substr(hex(zeroblob(200)), 1, i % 300) || char(10) || i END,
        CASE WHEN i % 13 = 12 THEN NULL ELSE 'Observação' || char(13, 10) || i END,
        CASE WHEN i % 17 = 3 THEN NULL ELSE i % 2 END,
        CASE WHEN i % 17 = 5 THEN NULL WHEN i % 19 = 0 THEN zeroblob(0) ELSE randomblob(1 + i % 40) END,
        CASE WHEN i % 17 = 7 THEN NULL ELSE randomblob(i % 100) END
      FROM n;
    UPDATE TCDS_TIPOS SET COD_EMPRESA = NULL, PEQ = NULL, GRANDE = NULL, REAL_ = NULL, VALOR = NULL, DIA = NULL,
                          HORA = NULL, MOMENTO = NULL, NOME = NULL, NOME_W = NULL, SIGLA = NULL, OBS = NULL,
                          OBS_W = NULL, ATIVO = NULL, DADOS = NULL, FOTO = NULL
      WHERE CODIGO IN (2000, 2001);
    CREATE TABLE TCDS_TIPOS_F (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, COD_TIPO INTEGER NOT NULL,
                               DESCR VARCHAR(20), QTDE DOUBLE, QUANDO TIMESTAMP);
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000)
    INSERT INTO TCDS_TIPOS_F SELECT i, 1, (i * 7) % 3000 + 1,
        CASE WHEN i % 5 = 0 THEN NULL ELSE 'F' || i END,
        CASE WHEN i % 7 = 0 THEN NULL ELSE i * 0.5 END,
        CASE WHEN i % 9 = 0 THEN NULL ELSE datetime(1600000000 + i * 60, 'unixepoch') END
      FROM n;
)";

/// The stand-in with the test tables and their providers.
std::unique_ptr<StandInServer> startServer()
{
    // Both scripts run as one when the database is created; the callback registers one provider
    // per test table.
    return std::make_unique<StandInServer>(kClass, QString::fromUtf8(kTables) + QString::fromUtf8(kTypes),
                                           [](srv::ProviderRegistry& providers, srv::MethodRegistry&) {
        providers.add(StandInServer::provider(kClass, QStringLiteral("dspNav"), QStringLiteral("TCDS_NAV")));
        providers.add(StandInServer::provider(kClass, QStringLiteral("dspNum"), QStringLiteral("TCDS_NUM")));
        providers.add(StandInServer::provider(kClass, QStringLiteral("dspTxt"), QStringLiteral("TCDS_TXT")));
        srv::ProviderDef os = StandInServer::provider(kClass, QStringLiteral("dspOS"), QStringLiteral("TCDS_OS"));
        // qryETAPA hangs under dspOS through COD_OS, and qryPROC hangs under qryETAPA through
        // COD_ETAPA, so one dspOS answer carries all three levels.
        os.details = {StandInServer::detail(QStringLiteral("qryETAPA"), QStringLiteral("TCDS_ETAPA"), QStringLiteral("COD_OS"),
                                            {StandInServer::detail(QStringLiteral("qryPROC"), QStringLiteral("TCDS_PROC"),
                                                                   QStringLiteral("COD_ETAPA"))})};
        providers.add(os);
        srv::ProviderDef types = StandInServer::provider(kClass, QStringLiteral("dspTipos"), QStringLiteral("TCDS_TIPOS"));
        // dspTipos carries the child rows of TCDS_TIPOS_F, linked by COD_TIPO.
        types.details = {StandInServer::detail(QStringLiteral("qryFILHOS"), QStringLiteral("TCDS_TIPOS_F"),
                                               QStringLiteral("COD_TIPO"))};
        providers.add(types);
    });
}

/// A service with its orders and their processes, three nested levels.
struct Tree {
    TMvClientDataSet os, etapa, proc;

    // Only os is bound to a provider; etapa and proc are bound as nested datasets of their
    // masters, so their rows arrive with the master's rows.
    explicit Tree(StandInServer& stand)
    {
        stand.bind(os, QStringLiteral("dspOS"), QStringLiteral("TCDS_OS"));
        StandInServer::bindNested(etapa, QStringLiteral("cdsEtapa"), os, QStringLiteral("qryETAPA"),
                                  QStringLiteral("TCDS_ETAPA"));
        StandInServer::bindNested(proc, QStringLiteral("cdsProc"), etapa, QStringLiteral("qryPROC"),
                                  QStringLiteral("TCDS_PROC"));
    }
};

int key(const TMvClientDataSet& cds)
{
    return cds.fieldByName(u"CODIGO").asInteger();
}

// Collapses whitespace and drops the spaces just inside parentheses, so statements that differ
// only in layout compare equal. For example, "SELECT  ( x )" becomes "SELECT ( x )", then "SELECT
// (x )", then "SELECT (x)".
QString normalised(const QString& sql)
{
    return sql.simplified().replace(QStringLiteral("( "), QStringLiteral("(")).replace(QStringLiteral(" )"),
                                                                                       QStringLiteral(")"));
}

/// Records what a dataset asks for and answers one row with CODIGO 7.
class RecordingProvider : public mv::data::Provider {
public:
    // One recorded request: the statement, its parameters and how many rows were asked for.
    struct Call {
        QString commandText;
        mv::data::Params params;
        int packetRecords;
    };
    QList<Call> calls;

    // Every call is logged. The answer always describes TMAQUINA with a single integer CODIGO
    // field and carries the row 7 unless packetRecords is 0, which asks for the structure only.
    mv::data::DataPacket getRecords(const QString& commandText, const mv::data::Params& params,
                                    int packetRecords) override
    {
        calls.append({commandText, params, packetRecords});
        mv::data::DataPacket packet;
        packet.def.table = QStringLiteral("TMAQUINA");
        mv::data::FieldDef f;
        f.name = QStringLiteral("CODIGO");
        f.type = FieldType::Integer;
        packet.def.fields.append(f);
        if (packetRecords != 0)
            packet.rows.push_back(mv::data::PacketRow{{QVariant(7)}, {}});
        return packet;
    }
    // Reports success for any delta; the statements test never sends changes through it.
    mv::data::ApplyResult applyUpdates(const mv::data::Delta&, int) override { return {true, 0, {}}; }
    void execute(const QString&, const mv::data::Params&) override {}
};

/// A provider of the server class that hands its dataset packet rows, as every read did before
/// the rows came as typed columns: the reference the columns are held to.
class RowsProvider : public mv::data::Provider {
public:
    // Sends every request to the server class's ProviderConnection under the given provider name,
    // so its dataset receives packet rows, the reference the column-loaded datasets are compared
    // with.
    RowsProvider(mv::net::ProviderConnection& server, QString name) : m_server(server), m_name(std::move(name)) {}

    mv::data::DataPacket getRecords(const QString& commandText, const mv::data::Params& params,
                                    int packetRecords) override
    {
        return m_server.getRecords(m_name, commandText, params, packetRecords);
    }
    mv::data::ApplyResult applyUpdates(const mv::data::Delta& delta, int maxErrors) override
    {
        return m_server.applyUpdates(m_name, delta, maxErrors);
    }
    void execute(const QString& commandText, const mv::data::Params& params) override
    {
        m_server.execute(m_name, commandText, params);
    }

private:
    mv::net::ProviderConnection& m_server;
    QString m_name;
};

/// The first cell where two row lists differ in value, type or nullness, nested rows included;
/// empty when they hold the same.
QString firstDifference(const mv::data::PacketRows& a, const mv::data::PacketRows& b, const QString& at = {})
{
    // The location string names where the mismatch is, for example "/3.nested" for the children of
    // the fourth row.
    if (a.size() != b.size())
        return QStringLiteral("%1: %2 rows against %3").arg(at).arg(a.size()).arg(b.size());
    for (std::size_t r = 0; r < a.size(); ++r) {
        // The location grows as at/row, with ".nested" for child lists; "/3.nested/1" is the
        // second child row of the fourth row.
        const QString here = QStringLiteral("%1/%2").arg(at).arg(r);
        // A differing number of values or of nested lists is reported before any cell is compared.
        if (a[r].values.size() != b[r].values.size() || a[r].nested.size() != b[r].nested.size())
            return here + QStringLiteral(": another number of values");
        for (std::size_t f = 0; f < a[r].values.size(); ++f) {
            const QVariant& x = a[r].values[f];
            const QVariant& y = b[r].values[f];
            // Validity and metatype are compared as well as the value, because QVariant equality
            // can hold across numeric types (an int 1 against a qlonglong 1).
            if (x.isValid() != y.isValid() || x.metaType() != y.metaType() || x != y)
                return QStringLiteral("%1 field %2: %3 (%4) against %5 (%6)")
                    .arg(here).arg(f).arg(x.toString(), QString::fromLatin1(x.typeName()), y.toString(),
                                          QString::fromLatin1(y.typeName()));
        }
        // Each nested list is compared in turn, and the first difference found in it is returned
        // as it stands.
        for (std::size_t k = 0; k < a[r].nested.size(); ++k)
            if (QString d = firstDifference(a[r].nested[k], b[r].nested[k], here + QStringLiteral(".nested")); !d.isEmpty())
                return d;
    }
    return {};
}

/// The parts a getRecords answer came in ahead of its result.
int answerParts(StandInServer& stand, const QString& provider, const QString& commandText, int packetRecords)
{
    int parts = 0;
    // Sends a raw getRecords with blocks enabled and counts the part callbacks that arrive before
    // the result.
    const QCborMap result = stand.connection().call(QCborMap{{QStringLiteral("op"), QStringLiteral("getRecords")},
                                                             {QStringLiteral("class"), kClass},
                                                             {QStringLiteral("provider"), provider},
                                                             {QStringLiteral("commandText"), commandText},
                                                             {QStringLiteral("packetRecords"), packetRecords},
                                                             {QStringLiteral("blocks"), true}},
                                                    {}, [&parts](const QCborMap&) { ++parts; });
    // Returns -1 when the result's own parts count disagrees with the parts received, so any
    // mismatch fails the caller's comparison.
    return int(result.value(QLatin1String("parts")).toInteger(0)) == parts ? parts : -1;
}

enum class Move { First, Prior, Next, Last };

void run(TMvClientDataSet& cds, Move move)
{
    switch (move) {
    case Move::First: cds.keyFirst(); break;
    case Move::Prior: cds.keyPrior(); break;
    case Move::Next: cds.keyNext(); break;
    case Move::Last: cds.keyLast(); break;
    }
}

} // namespace

// Registers Move as a metatype so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Move)

class TestClientDataSet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Dropping the server after each test gives the next one a fresh database, so key reservations
    // and rows do not carry over.
    void cleanup() { m_stand.reset(); }

    void newRecordKeys();
    void keyWithoutConnection();
    void keyNavigation_data();
    void keyNavigation();
    void statements_data();
    void statements();
    void selectByInc();
    void navigationRefusals();
    void openEmpty();
    void upperCase_data();
    void upperCase();
    void requiredFields();
    void untouchedRowsAreLeftAsLoaded();
    void deleteCascade();
    void nestedDeletePutsMasterInEdit();
    void tableNameCheck();
    void orderNumberSwap_data();
    void orderNumberSwap();
    void reconcileErrorLosesNoChange();
    void helpers();
    void columnsLoadAsRows_data();
    void columnsLoadAsRows();

private:
    /// A fresh server and database for each test that talks to one.
    StandInServer& stand()
    {
        // Created on first use, so tests that never talk to a server start none.
        if (!m_stand)
            m_stand = startServer();
        return *m_stand;
    }
    std::unique_ptr<StandInServer> m_stand;
};

void TestClientDataSet::newRecordKeys()
{
    TMvClientDataSet cds;
    stand().bind(cds, QStringLiteral("dspNav"), QStringLiteral("TCDS_NAV"));
    QVariant keyInEvent;
    cds.events.onNewRecord = [&](mv::data::DataSet& d) { keyInEvent = d.fieldByName(u"CODIGO").value(); };
    cds.OpenEmpty();

    // Append fills COD_EMPRESA with 1 and reserves the next key from the server: 13, after
    // TCDS_NAV's highest stored key 12.
    cds.append();
    QCOMPARE(cds.fieldByName(u"COD_EMPRESA").asInteger(), 1);
    QCOMPARE(key(cds), 13);
    QCOMPARE(keyInEvent.toInt(), 13); // the window's own new-record event sees the key already
    cds.cancel();
    cds.append();
    QCOMPARE(key(cds), 14); // every request reserves a new value
    cds.cancel();

    int handlerCalls = 0;
    // A handler that sets handled supplies the key itself, and the server is not asked.
    cds.OnGetIncrement = [&](bool& handled, int& value) {
        ++handlerCalls;
        handled = true;
        value = 99;
    };
    cds.append();
    QCOMPARE(key(cds), 99);
    cds.cancel();
    cds.OnGetIncrement = [](bool&, int&) {}; // declines
    cds.append();
    // With the handler declining, the server is asked again; 13 and 14 were already reserved, so
    // it answers 15.
    QCOMPARE(key(cds), 15); // 99 cost no reservation on the server
    QCOMPARE(handlerCalls, 1);
    cds.cancel();

    // A nested dataset asks through its master's connection.
    Tree tree(stand());
    QVERIFY(tree.os.SelectByInc(1));
    tree.etapa.append();
    // Reservations are per table: TCDS_ETAPA's highest key is 21, so the next one is 22.
    QCOMPARE(key(tree.etapa), 22);
    // The link field is filled from the master's current row, service 1.
    QCOMPARE(tree.etapa.fieldByName(u"COD_OS").asInteger(), 1);
    QCOMPARE(tree.etapa.fieldByName(u"COD_EMPRESA").asInteger(), 1);
}

void TestClientDataSet::keyWithoutConnection()
{
    TMvClientDataSet cds;
    cds.setNomeTabela(QStringLiteral("TLOCAL"));
    cds.setNomeCampoInc(QStringLiteral("CODIGO"));
    cds.addField(QStringLiteral("CODIGO"), FieldType::Integer);
    cds.addField(QStringLiteral("COD_EMPRESA"), FieldType::Integer);
    cds.createDataSet();
    cds.append();
    // With no connection to reserve a key from, append puts -1 in the increment field, while
    // COD_EMPRESA still gets 1.
    QCOMPARE(key(cds), -1);
    QCOMPARE(cds.fieldByName(u"COD_EMPRESA").asInteger(), 1);
}

void TestClientDataSet::keyNavigation_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("from"); // 0: opened empty
    QTest::addColumn<Move>("move");
    QTest::addColumn<int>("expected"); // 0: open and empty

    const QString nav = QStringLiteral("TCDS_NAV");
    // From 7 in TCDS_NAV (3, 7, 12), the neighbours are 3 and 12, and first and last are 3 and 12.
    QTest::newRow("next") << nav << QString() << 7 << Move::Next << 12;
    QTest::newRow("prior") << nav << QString() << 7 << Move::Prior << 3;
    QTest::newRow("first") << nav << QString() << 7 << Move::First << 3;
    QTest::newRow("last") << nav << QString() << 7 << Move::Last << 12;
    // Moving next from a dataset opened empty gives the first row.
    QTest::newRow("next from an empty window") << nav << QString() << 0 << Move::Next << 3;
    // Moving past either end leaves the dataset open but empty.
    QTest::newRow("next past the last") << nav << QString() << 12 << Move::Next << 0;
    QTest::newRow("prior before the first") << nav << QString() << 3 << Move::Prior << 0;
    // Rows 3 and 12 have ATIVO 1 and row 7 has 0, so the filtered moves skip 7.
    const QString active = QStringLiteral("(coalesce(ATIVO,0)=1)");
    QTest::newRow("filtered next") << nav << active << 3 << Move::Next << 12;
    QTest::newRow("filtered prior") << nav << active << 12 << Move::Prior << 3;
    const QString inactive = QStringLiteral("ATIVO = 0");
    // Only row 7 is inactive, so first and last both land on it.
    QTest::newRow("filtered first") << nav << inactive << 12 << Move::First << 7;
    QTest::newRow("filtered last") << nav << inactive << 3 << Move::Last << 7;
    // Unbracketed, the second alternative would let key 3 through in both.
    QTest::newRow("filter with or, next") << nav << QStringLiteral("DESCRICAO = 'C' or DESCRICAO = 'A'") << 3
                                          << Move::Next << 12;
    QTest::newRow("filter with or, prior") << nav << QStringLiteral("DESCRICAO = 'A' or DESCRICAO = 'C'") << 7
                                           << Move::Prior << 3;
    // Compared as text, "10" and "100" sort before "9", so moving next from 9 would find nothing.
    QTest::newRow("keys compare as numbers") << QStringLiteral("TCDS_NUM") << QString() << 9 << Move::Next << 10;
}

void TestClientDataSet::keyNavigation()
{
    QFETCH(QString, table);
    QFETCH(QString, filter);
    QFETCH(int, from);
    QFETCH(Move, move);
    QFETCH(int, expected);

    TMvClientDataSet cds;
    stand().bind(cds, table == QLatin1String("TCDS_NUM") ? QStringLiteral("dspNum") : QStringLiteral("dspNav"), table);
    if (from == 0)
        cds.OpenEmpty();
    else
        QVERIFY(cds.SelectByInc(from));
    // The filter is set after positioning, so it only shapes the move's query.
    cds.setFilterText(filter);
    run(cds, move);

    QVERIFY(cds.active());
    // Every key move asks for a single row, so navigating never loads the whole table.
    QCOMPARE(cds.packetRecords(), 1);
    if (expected == 0) {
        QVERIFY(cds.isEmpty());
    } else {
        QCOMPARE(cds.recordCount(), 1);
        QCOMPARE(key(cds), expected);
    }
}

// The exact statement each move sends for TMAQUINA positioned on key 7. Next and prior use TOP 1
// with > or <, and first and last use min or max over the alias T1. A filter is added in brackets
// after the key condition, or as the only WHERE for min and max.
void TestClientDataSet::statements_data()
{
    QTest::addColumn<Move>("move");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");

    const QString f = QStringLiteral("(coalesce(MOTIVO_PARADA,0)=1)");
    QTest::newRow("next")
        << Move::Next << QString()
        << "SELECT * FROM TMAQUINA WHERE TMAQUINA.CODIGO = (SELECT TOP 1 TMAQUINA.CODIGO FROM TMAQUINA WHERE "
           "(TMAQUINA.CODIGO > '7') ORDER BY TMAQUINA.CODIGO)";
    QTest::newRow("next, filtered")
        << Move::Next << f
        << "SELECT * FROM TMAQUINA WHERE TMAQUINA.CODIGO = (SELECT TOP 1 TMAQUINA.CODIGO FROM TMAQUINA WHERE "
           "(TMAQUINA.CODIGO > '7') and ((coalesce(MOTIVO_PARADA,0)=1)) ORDER BY TMAQUINA.CODIGO)";
    QTest::newRow("prior") << Move::Prior << QString()
                           << "SELECT * FROM TMAQUINA WHERE TMAQUINA.CODIGO = (select top 1 CODIGO from TMAQUINA "
                              "where (CODIGO < '7') order by CODIGO desc)";
    QTest::newRow("prior, filtered") << Move::Prior << f
                                     << "SELECT * FROM TMAQUINA WHERE TMAQUINA.CODIGO = (select top 1 CODIGO from "
                                        "TMAQUINA where (CODIGO < '7') and ((coalesce(MOTIVO_PARADA,0)=1)) order by "
                                        "CODIGO desc)";
    QTest::newRow("last") << Move::Last << QString()
                          << "SELECT * from TMAQUINA where TMAQUINA.CODIGO = (select max(T1.CODIGO) from TMAQUINA as T1)";
    QTest::newRow("last, filtered") << Move::Last << f
                                    << "SELECT * from TMAQUINA where TMAQUINA.CODIGO = (select max(T1.CODIGO) from "
                                       "TMAQUINA as T1 where ((coalesce(MOTIVO_PARADA,0)=1)))";
    QTest::newRow("first") << Move::First << QString()
                           << "SELECT * FROM TMAQUINA WHERE TMAQUINA.CODIGO = (select min(T1.CODIGO) from TMAQUINA as T1)";
    QTest::newRow("first, filtered") << Move::First << f
                                     << "SELECT * FROM TMAQUINA WHERE TMAQUINA.CODIGO = (select min(T1.CODIGO) from "
                                        "TMAQUINA as T1 where ((coalesce(MOTIVO_PARADA,0)=1)))";
}

void TestClientDataSet::statements()
{
    QFETCH(Move, move);
    QFETCH(QString, filter);
    QFETCH(QString, expected);

    // The recorder is shared with the dataset so its log can be read after each call.
    auto recorder = std::make_shared<RecordingProvider>();
    TMvClientDataSet cds;
    cds.setProvider(recorder);
    cds.setNomeTabela(QStringLiteral("TMAQUINA"));
    cds.setNomeCampoInc(QStringLiteral("CODIGO"));
    cds.open();
    // Opening gets the recorder's single row, so the moves start from key 7.
    QCOMPARE(key(cds), 7);
    cds.setFilterText(filter);
    run(cds, move);

    QCOMPARE(normalised(recorder->calls.last().commandText), normalised(expected));
    QCOMPARE(recorder->calls.last().packetRecords, 1);

    if (move == Move::Next) { // the select list and the two key look-ups are common to every query
        // The select-list lines are joined, so the statement's layout depends on how these lines
        // are split.
        cds.setQuerySemFiltro({QStringLiteral("SELECT CODIGO,"), QStringLiteral("  DESCRICAO")});
        cds.OpenEmpty();
        // OpenEmpty sends the select list with only FROM and asks for no rows.
        QCOMPARE(normalised(recorder->calls.last().commandText),
                 QStringLiteral("SELECT CODIGO, DESCRICAO FROM TMAQUINA"));
        QCOMPARE(recorder->calls.last().packetRecords, 0);

        recorder->calls.clear();
        QVERIFY(cds.SelectByInc(7));
        // SelectByInc sends two requests with the same statement and an Incremento parameter.
        QCOMPARE(recorder->calls.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const auto& call = recorder->calls[i];
            QCOMPARE(normalised(call.commandText),
                     QStringLiteral("SELECT CODIGO, DESCRICAO from TMAQUINA where (TMAQUINA.CODIGO = :Incremento)"));
            QCOMPARE(call.packetRecords, 1);
            QCOMPARE(call.params.size(), 1);
            QCOMPARE(call.params[0].name, QStringLiteral("Incremento"));
            QCOMPARE(call.params[0].type, FieldType::Integer);
            // The first request carries -1 and the second the requested key 7.
            QCOMPARE(call.params[0].value.toInt(), i == 0 ? -1 : 7);
        }
    }
}

void TestClientDataSet::selectByInc()
{
    TMvClientDataSet cds;
    stand().bind(cds, QStringLiteral("dspNav"), QStringLiteral("TCDS_NAV"));
    QVERIFY(cds.SelectByInc(7));
    QCOMPARE(cds.recordCount(), 1);
    QCOMPARE(cds.fieldByName(u"DESCRICAO").asString(), QStringLiteral("B"));
    // A missing key returns false and leaves the dataset open and empty, not closed.
    QVERIFY(!cds.SelectByInc(5));
    QVERIFY(cds.active());
    QVERIFY(cds.isEmpty());

    // Nested: a locate among the loaded rows, no query.
    Tree tree(stand());
    // The nested datasets now hold service 1's orders 11 and 12 and their processes.
    QVERIFY(tree.os.SelectByInc(1));
    QVERIFY(tree.etapa.SelectByInc(12));
    QCOMPARE(key(tree.etapa), 12);
    QVERIFY(!tree.etapa.SelectByInc(21)); // another service's order
    QCOMPARE(key(tree.etapa), 12);
    tree.etapa.keyFirst(); // ordinary moves inside the loaded rows
    QCOMPARE(key(tree.etapa), 11);
    QCOMPARE(key(tree.os), 1);
}

void TestClientDataSet::navigationRefusals()
{
    TMvClientDataSet cds;
    stand().bind(cds, QStringLiteral("dspNav"), QStringLiteral("TCDS_NAV"));
    QVERIFY(cds.SelectByInc(7));
    cds.edit();
    cds.fieldByName(u"DESCRICAO").setAsString(QStringLiteral("NOVA"));
    // A key move while a row is in edit raises and leaves the edit in place.
    QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, cds.keyNext());
    QCOMPARE(cds.state(), DataSetState::Edit);
    cds.post();
    // A posted but unapplied change also blocks key moves, and the change is kept.
    QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, cds.keyLast());
    QCOMPARE(cds.changeCount(), 1);
    QCOMPARE(cds.fieldByName(u"DESCRICAO").asString(), QStringLiteral("NOVA"));
    // applyUpdates returns the error count; with none, moves work again.
    QCOMPARE(cds.applyUpdates(0), 0);
    cds.keyNext();
    QCOMPARE(key(cds), 12);

    cds.setNomeCampoInc(QStringLiteral("NAO_EXISTE"));
    // An increment field the dataset lacks raises EFieldNotFound before any query is sent.
    QVERIFY_THROWS_EXCEPTION(mv::EFieldNotFound, cds.keyPrior());
    cds.setNomeCampoInc(QStringLiteral("CODIGO"));

    // A statement the server rejects: its error comes through and the dataset stays closed.
    cds.setFilterText(QStringLiteral("COLUNA_INEXISTENTE = 1"));
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, cds.keyPrior());
    // The server's rejection leaves the dataset closed.
    QVERIFY(!cds.active());
    cds.setFilterText(QString());
    // Clearing the filter is enough; keyLast opens the dataset again on key 12.
    cds.keyLast();
    QCOMPARE(key(cds), 12);
}

void TestClientDataSet::openEmpty()
{
    TMvClientDataSet cds;
    stand().bind(cds, QStringLiteral("dspNav"), QStringLiteral("TCDS_NAV"));
    cds.setQuerySemFiltro({QStringLiteral("SELECT CODIGO, DESCRICAO")});
    cds.OpenEmpty();
    QVERIFY(cds.active());
    QVERIFY(cds.isEmpty());
    // Only the two selected columns exist.
    QCOMPARE(cds.fieldCount(), 2);
    QCOMPARE(cds.packetRecords(), 0);

    cds.append();
    cds.fieldByName(u"DESCRICAO").setAsString(QStringLiteral("nova"));
    // The appended row gets key 13, and its lower-case text is stored upper-cased.
    QCOMPARE(cds.applyUpdates(0), 0);
    QCOMPARE(stand().scalar(QStringLiteral("SELECT DESCRICAO FROM TCDS_NAV WHERE CODIGO = 13")).toString(),
             QStringLiteral("NOVA"));
}

void TestClientDataSet::upperCase_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("assignedAtPost");

    // assignedAtPost says whether post rewrote the field, which fires onChange; that happens only
    // when upper-casing changes the text.
    QTest::newRow("plain string with accents") << "NOME" << QVariant(u"ação çé"_qs) << QVariant(u"AÇÃO ÇÉ"_qs) << true;
    // NVARCHAR and TEXT columns keep their case.
    QTest::newRow("wide string left alone") << "NOME_W" << QVariant(u"ação"_qs) << QVariant(u"ação"_qs) << false;
    QTest::newRow("memo left alone") << "OBS" << QVariant(u"obs"_qs) << QVariant(u"obs"_qs) << false;
    QTest::newRow("null stays null") << "NOME" << QVariant() << QVariant() << false;
    QTest::newRow("already upper case") << "NOME" << QVariant(u"JÁ"_qs) << QVariant(u"JÁ"_qs) << false;
    // ß upper-cases to SS, so "maßes" becomes "MASSES" (6 characters), which is cut to CURTO's 5:
    // "MASSE".
    QTest::newRow("lengthened text cut to size") << "CURTO" << QVariant(u"maßes"_qs) << QVariant(u"MASSE"_qs) << true;
}

void TestClientDataSet::upperCase()
{
    QFETCH(QString, field);
    QFETCH(QVariant, typed);
    QFETCH(QVariant, stored);
    QFETCH(bool, assignedAtPost);

    TMvClientDataSet cds;
    stand().bind(cds, QStringLiteral("dspTxt"), QStringLiteral("TCDS_TXT"));
    cds.OpenEmpty();
    cds.append();
    // The required TITULO and COD_CLIENTE are filled so the post can succeed.
    cds.fieldByName(u"TITULO").setAsString(QStringLiteral("T"));
    cds.fieldByName(u"COD_CLIENTE").setAsInteger(1);
    mv::data::Field& f = cds.fieldByName(field);
    f.setValue(typed);
    int changes = 0;
    // Installed after setValue, so only an assignment made during post is counted.
    f.onChange = [&](mv::data::Field&) { ++changes; };
    cds.post();
    QCOMPARE(changes, assignedAtPost ? 1 : 0);
    QCOMPARE(f.value(), stored);

    QCOMPARE(cds.applyUpdates(0), 0);
    // Reads back what the database holds for the row just applied.
    const QVariant inDb = stand().scalar(QStringLiteral("SELECT %1 FROM TCDS_TXT WHERE CODIGO = %2")
                                                    .arg(field)
                                                    .arg(key(cds)));
    // A null stays null in the database.
    QCOMPARE(inDb.isValid(), stored.isValid());
    if (stored.isValid())
        QCOMPARE(inDb.toString(), stored.toString());
}

void TestClientDataSet::requiredFields()
{
    TMvClientDataSet cds;
    stand().bind(cds, QStringLiteral("dspTxt"), QStringLiteral("TCDS_TXT"));
    cds.OpenEmpty();
    cds.fieldByName(u"TITULO").setDisplayLabel(u"Título"_qs);
    cds.fieldByName(u"COD_CLIENTE").setDisplayLabel(u"Cliente (Código)"_qs);
    cds.append();
    // Text of only spaces counts as blank.
    cds.fieldByName(u"TITULO").setAsString(QStringLiteral("   "));
    try {
        cds.post();
        QFAIL("post with blank required fields");
    } catch (const EInformationException& e) {
        // The message lists the display labels of the blank required fields in field order,
        // separated by CRLF.
        QCOMPARE(e.message(), u"Preencha os campo(s) obrigatório(s) abaixo para prosseguir:\r\n\r\n"
                              u"Título\r\nCliente (Código)\r\n"_qs);
    }
    // The failed post leaves the row in insert, so the user can complete it.
    QCOMPARE(cds.state(), DataSetState::Insert);
    cds.fieldByName(u"TITULO").setAsString(QStringLiteral("x"));
    cds.fieldByName(u"COD_CLIENTE").setAsInteger(5);
    cds.post();
    QCOMPARE(cds.state(), DataSetState::Browse);
}

void TestClientDataSet::untouchedRowsAreLeftAsLoaded()
{
    // An old row in lower case with a blank required title: browsing over it in edit must not
    // upper-case it, log it or stop on the required fields.
    stand().exec(QStringLiteral("INSERT INTO TCDS_TXT (CODIGO, COD_EMPRESA, NOME, TITULO, COD_CLIENTE) "
                                "VALUES (50, 1, 'minúsculo', '', 1), (51, 1, 'outro', 'T', 1)"));
    TMvClientDataSet cds;
    stand().bind(cds, QStringLiteral("dspTxt"), QStringLiteral("TCDS_TXT"));
    cds.setCommandText(QStringLiteral("SELECT * FROM TCDS_TXT WHERE CODIGO IN (50, 51) ORDER BY CODIGO"));
    cds.open();
    int posts = 0;
    // Counts posts; moving over untouched rows must cause none.
    cds.events.beforePost = [&](mv::data::DataSet&) { ++posts; };
    cds.edit();
    cds.next();
    cds.prior();
    cds.edit();
    cds.close();
    QCOMPARE(posts, 0);
    cds.open();
    QCOMPARE(cds.fieldByName(u"NOME").asString(), u"minúsculo"_qs);
    // Neither the close nor the moves logged a change, and the lower-case name is still as loaded.
    QCOMPARE(cds.changeCount(), 0);

    cds.edit();
    cds.fieldByName(u"COD_CLIENTE").setAsInteger(2);
    QVERIFY_THROWS_EXCEPTION(EInformationException, cds.next()); // a changed row is checked
    QCOMPARE(cds.state(), DataSetState::Edit);
    cds.cancel();
}

void TestClientDataSet::deleteCascade()
{
    Tree tree(stand());
    // Deletions nest (a row's cascade runs inside its delete), so a stack pairs each row's
    // before-event with its after-event; `deleted` gets the rows in the order they went.
    QStringList pending, deleted;
    for (TMvClientDataSet* d : {&tree.os, &tree.etapa, &tree.proc}) {
        const QString tag = d == &tree.os ? QStringLiteral("S") : d == &tree.etapa ? QStringLiteral("E") : QStringLiteral("P");
        // Each before-delete pushes a tag, S, E or P, followed by the row's key.
        d->events.beforeDelete = [tag, &pending](mv::data::DataSet& ds) {
            pending << tag + ds.fieldByName(u"CODIGO").asString();
        };
        // The innermost delete finishes first, so its tag is the last one pushed.
        d->events.afterDelete = [&pending, &deleted](mv::data::DataSet&) { deleted << pending.takeLast(); };
    }
    QVERIFY(tree.os.SelectByInc(1));
    // Removing service 1 deletes its processes and orders first, from the last row backwards.
    tree.os.remove();
    // Every process before its order, every order before the service.
    QCOMPARE(deleted, QStringList({QStringLiteral("P123"), QStringLiteral("P122"), QStringLiteral("P121"),
                                   QStringLiteral("E12"), QStringLiteral("P113"), QStringLiteral("P112"),
                                   QStringLiteral("P111"), QStringLiteral("E11"), QStringLiteral("S1")}));
    // A single apply on the master sends all three levels' deletions.
    QCOMPARE(tree.os.applyUpdates(0), 0);
    QCOMPARE(stand().scalar(QStringLiteral("SELECT count(*) FROM TCDS_OS WHERE CODIGO = 1")).toInt(), 0);
    QCOMPARE(stand().scalar(QStringLiteral("SELECT count(*) FROM TCDS_ETAPA WHERE COD_OS = 1")).toInt(), 0);
    QCOMPARE(stand().scalar(QStringLiteral("SELECT count(*) FROM TCDS_PROC WHERE COD_ETAPA IN (11, 12)")).toInt(), 0);
    QCOMPARE(stand().scalar(QStringLiteral("SELECT count(*) FROM TCDS_PROC")).toInt(), 1); // the other service's
}

void TestClientDataSet::nestedDeletePutsMasterInEdit()
{
    Tree tree(stand());
    QVERIFY(tree.os.SelectByInc(1));
    QCOMPARE(tree.os.state(), DataSetState::Browse);
    // Moves to order 12, the last one loaded for service 1.
    tree.etapa.last();
    tree.etapa.remove();
    // Deleting a nested row leaves its master in edit.
    QCOMPARE(tree.os.state(), DataSetState::Edit);
    QCOMPARE(tree.etapa.recordCount(), 1);
    // Applying through the master removes order 12's processes, while order 11's three remain.
    QCOMPARE(tree.os.applyUpdates(0), 0);
    QCOMPARE(stand().scalar(QStringLiteral("SELECT count(*) FROM TCDS_PROC WHERE COD_ETAPA = 12")).toInt(), 0);
    QCOMPARE(stand().scalar(QStringLiteral("SELECT count(*) FROM TCDS_PROC WHERE COD_ETAPA = 11")).toInt(), 3);
}

void TestClientDataSet::tableNameCheck()
{
    TMvClientDataSet local;
    local.setObjectName(QStringLiteral("cdsX"));
    local.addField(QStringLiteral("CODIGO"), FieldType::Integer);
    try {
        // The message names the dataset by its object name.
        local.createDataSet();
        QFAIL("opened without a table name");
    } catch (const mv::Exception& e) {
        QCOMPARE(e.message(), u"cdsX: necessário definir o nome da tabela!"_qs);
    }
    QVERIFY(!local.active());

    Tree tree(stand());
    // A nested dataset with a blank table name makes opening the root fail, and the message names
    // the nested dataset.
    tree.proc.setNomeTabela(QStringLiteral("  "));
    try {
        tree.os.SelectByInc(1);
        QFAIL("a nested dataset opened without a table name");
    } catch (const mv::Exception& e) {
        QCOMPARE(e.message(), u"cdsProc: necessário definir o nome da tabela!"_qs);
    }
}

// Rows A, B and C start with SEQ 1, 2 and 3. A move swaps SEQ with the neighbour in index order
// only when the named field is among the index fields, matched regardless of case and surrounding
// spaces. Nothing happens at the end of the order, and the current row stays the one moved.
void TestClientDataSet::orderNumberSwap_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("toNext");
    QTest::addColumn<QList<int>>("sequence"); // SEQ of rows A, B, C afterwards
    QTest::addColumn<QString>("current");

    QTest::newRow("to next") << "SEQ" << 2 << true << QList<int>{1, 3, 2} << "B";
    QTest::newRow("to previous") << "SEQ" << 2 << false << QList<int>{2, 1, 3} << "B";
    QTest::newRow("last row to next") << "SEQ" << 3 << true << QList<int>{1, 2, 3} << "C";
    QTest::newRow("ordered by another field") << "NOME" << 2 << true << QList<int>{1, 2, 3} << "B";
    QTest::newRow("sequence after another index field") << "NOME; seq " << 2 << true << QList<int>{1, 3, 2} << "B";
}

void TestClientDataSet::orderNumberSwap()
{
    QFETCH(QString, index);
    QFETCH(int, from);
    QFETCH(bool, toNext);
    QFETCH(QList<int>, sequence);
    QFETCH(QString, current);

    TMvClientDataSet cds;
    cds.setNomeTabela(QStringLiteral("TSEQ"));
    cds.addField(QStringLiteral("NOME"), FieldType::String, 5);
    cds.addField(QStringLiteral("SEQ"), FieldType::Integer);
    cds.createDataSet();
    // The three rows are posted in order A, B, C.
    for (const auto& [nome, seq] : {std::pair{"A", 1}, {"B", 2}, {"C", 3}}) {
        cds.append();
        cds.fieldByName(u"NOME").setAsString(QString::fromLatin1(nome));
        cds.fieldByName(u"SEQ").setAsInteger(seq);
        cds.post();
    }
    cds.setIndexFieldNames(index);
    QVERIFY(cds.locate(QStringLiteral("SEQ"), from));
    cds.disableControls(); // a caller's own disable stays
    cds.MoveRecordToNextPosition(QString()); // not the ordering field: nothing
    toNext ? cds.MoveRecordToNextPosition(QStringLiteral("seq")) : cds.MoveRecordToPreviousPosition(QStringLiteral("seq"));
    // The caller's own disableControls still holds after the move.
    QVERIFY(cds.controlsDisabled());
    cds.enableControls();
    QVERIFY(!cds.controlsDisabled());

    QCOMPARE(cds.fieldByName(u"NOME").asString(), current);
    QList<int> got;
    for (const char* nome : {"A", "B", "C"}) {
        // Each row's SEQ is read by name, independent of the current position.
        QVariant seq = cds.lookup(QStringLiteral("NOME"), QString::fromLatin1(nome), QStringLiteral("SEQ"));
        got << seq.toInt();
    }
    QCOMPARE(got, sequence);
}

void TestClientDataSet::reconcileErrorLosesNoChange()
{
    // Captures the messages the dataset shows during the test.
    ScriptedPresenter presenter;
    TMvClientDataSet cds;
    stand().bind(cds, QStringLiteral("dspTxt"), QStringLiteral("TCDS_TXT"));
    cds.OpenEmpty();
    cds.append();
    cds.fieldByName(u"TITULO").setAsString(QStringLiteral("t"));
    cds.fieldByName(u"COD_CLIENTE").setAsInteger(1);
    // A negative VALOR makes the server's trigger abort the insert.
    cds.fieldByName(u"VALOR").setAsInteger(-1);
    cds.post();
    const int code = key(cds);

    // One error is reported, shown once as a warning with the trigger's text; the change is kept
    // and nothing reached the table.
    QCOMPARE(cds.applyUpdates(0), 1);
    QCOMPARE(presenter.count(), 1);
    QCOMPARE(presenter.last().kind, mtWarning);
    QCOMPARE(presenter.last().text, u"Valor negativo não é permitido."_qs);
    QCOMPARE(cds.changeCount(), 1);
    QCOMPARE(stand().scalar(QStringLiteral("SELECT count(*) FROM TCDS_TXT")).toInt(), 0);

    // A server that cannot be reached: the call fails and the change is still there.
    stand().server().stop();
    // With the server stopped, the call raises, no message is shown and the change is still there.
    QVERIFY_THROWS_EXCEPTION(mv::Exception, cds.applyUpdates(0));
    QCOMPARE(cds.changeCount(), 1);
    QCOMPARE(presenter.count(), 1);
    stand().server().start();
    stand().refreshConnectionParams();

    cds.edit();
    cds.fieldByName(u"VALOR").setAsInteger(4);
    cds.post();
    // Once VALOR is corrected, the same change applies with no errors and the log empties.
    QCOMPARE(cds.applyUpdates(0), 0);
    QCOMPARE(cds.changeCount(), 0);
    QCOMPARE(stand().scalar(QStringLiteral("SELECT VALOR FROM TCDS_TXT WHERE CODIGO = %1").arg(code)).toInt(), 4);
}

void TestClientDataSet::columnsLoadAsRows_data()
{
    QTest::addColumn<QString>("commandText");
    QTest::addColumn<int>("packetRecords");
    QTest::addColumn<int>("parts"); // blocks ahead of the answer
    QTest::addColumn<int>("count");

    // 4,500 rows: blocks of the server's size and a short last one.
    const int b = srv::Dispatcher::BlockRows;
    // All 4,500 rows, with -1, come as 4500 / b blocks ahead of the answer, the short remainder in
    // the answer.
    QTest::newRow("every row, several blocks") << QString() << -1 << 4500 / b << 4500;
    // A cut a quarter of the way into the second block sends one full block ahead of the answer.
    QTest::newRow("cut inside the second block") << QString() << b + b / 4 << 1 << b + b / 4;
    // One row and structure-only answers fit in the answer itself.
    QTest::newRow("one row") << QString() << 1 << 0 << 1;
    QTest::newRow("structure only") << QString() << 0 << 0 << 0;
    // A query matching nothing sends no blocks.
    QTest::newRow("no row matches") << QStringLiteral("SELECT * FROM TCDS_TIPOS WHERE CODIGO < 0") << -1 << 0 << 0;
}

void TestClientDataSet::columnsLoadAsRows()
{
    QFETCH(QString, commandText);
    QFETCH(int, packetRecords);
    QFETCH(int, parts);
    QFETCH(int, count);
    const QString provider = QStringLiteral("dspTipos");
    // The block count is checked on the wire before any dataset reads the answer.
    QCOMPARE(answerParts(stand(), provider, commandText, packetRecords), parts);

    // The program's datasets read columns; the reference reads the same answers as rows.
    TMvClientDataSet columns, rows, columnsNested, rowsNested;
    // Both masters get the same binding, statement and row limit.
    for (TMvClientDataSet* cds : {&columns, &rows}) {
        stand().bind(*cds, provider, QStringLiteral("TCDS_TIPOS"));
        cds->setCommandText(commandText);
        cds->setPacketRecords(packetRecords);
    }
    // Only rows is switched to RowsProvider, so it reads the same answers as packet rows.
    rows.setProvider(std::make_shared<RowsProvider>(stand().serverClass(), provider));
    StandInServer::bindNested(columnsNested, QStringLiteral("cdsFilhos"), columns, QStringLiteral("qryFILHOS"),
                              QStringLiteral("TCDS_TIPOS_F"));
    StandInServer::bindNested(rowsNested, QStringLiteral("cdsFilhos"), rows, QStringLiteral("qryFILHOS"),
                              QStringLiteral("TCDS_TIPOS_F"));

    auto sameAsRows = [&] {
        QCOMPARE(columns.recordCount(), count);
        QCOMPARE(columns.hasMoreRows(), rows.hasMoreRows());
        // More rows remain whenever a limit is set, even 0; -1 fetches everything.
        QCOMPARE(columns.hasMoreRows(), packetRecords >= 0);
        const mv::data::DataPacket c = columns.toPacket();
        const mv::data::DataPacket r = rows.toPacket();
        // The field definitions must encode identically.
        QCOMPARE(mv::data::PacketStreamWriter::encodeFields(c.def), mv::data::PacketStreamWriter::encodeFields(r.def));
        QCOMPARE(firstDifference(c.rows, r.rows), QString());
        // The nested datasets follow their masters alike.
        columns.first();
        rows.first();
        // Walks both masters in step, comparing the nested rows under each key.
        for (; !columns.eof(); columns.next(), rows.next()) {
            QCOMPARE(columnsNested.recordCount(), rowsNested.recordCount());
            QCOMPARE(firstDifference(columnsNested.toPacket().rows, rowsNested.toPacket().rows,
                                     QString::number(key(columns))),
                     QString());
        }
        QVERIFY(rows.eof());
    };
    // First a whole head for the columns, then the head left out for the rows, then for the
    // columns when the dataset opens again.
    columns.open();
    rows.open();
    sameAsRows();
    // A failed QCOMPARE returns only from the lambda, so the test checks for failure and stops
    // here.
    if (QTest::currentTestFailed())
        return;
    columns.close();
    // Closing the master also closes its nested dataset.
    QVERIFY(!columnsNested.active());
    columns.open();
    sameAsRows();
    // The changes below need the whole table loaded, so only the all-rows case goes on.
    if (QTest::currentTestFailed() || count < 4500)
        return;

    // Rows of the last block, loaded as columns, find their rows on the server when changed.
    QVERIFY(columns.locate(QStringLiteral("CODIGO"), 4321));
    columns.edit();
    columns.fieldByName(u"NOME").setAsString(QStringLiteral("MUDOU"));
    columns.post();
    // Key 2999 is among the first 3,000, so it has two nested rows.
    QVERIFY(columns.locate(QStringLiteral("CODIGO"), 2999));
    QCOMPARE(columnsNested.recordCount(), 2);
    columnsNested.edit();
    columnsNested.fieldByName(u"DESCR").setAsString(QStringLiteral("FILHO"));
    columnsNested.post();
    // Posting the nested row can leave the master in edit; it is posted before applying.
    if (columns.state() != DataSetState::Browse)
        columns.post();
    // One apply on the master sends both the master's change and the nested change.
    QCOMPARE(columns.applyUpdates(0), 0);
    QCOMPARE(stand().scalar(QStringLiteral("SELECT NOME FROM TCDS_TIPOS WHERE CODIGO = 4321")).toString(),
             QStringLiteral("MUDOU"));
    QCOMPARE(stand().scalar(QStringLiteral("SELECT count(*) FROM TCDS_TIPOS_F WHERE DESCR = 'FILHO'")).toInt(), 1);
}

void TestClientDataSet::helpers()
{
    Tree tree(stand());
    // A nested dataset's master is the top of its chain, and a top-level dataset is its own
    // master.
    QCOMPARE(tree.proc.GetMasterDataSet(), &tree.os);
    QCOMPARE(tree.os.GetMasterDataSet(), &tree.os);
    // A nested dataset reports its master's connection; an unbound dataset reports none.
    QCOMPARE(tree.proc.GetSQLConnection(), &stand().connection());
    QVERIFY(tree.proc.IsDetailDataSet());
    QVERIFY(!tree.os.IsDetailDataSet());
    TMvClientDataSet alone;
    QCOMPARE(alone.GetMasterDataSet(), &alone);
    QCOMPARE(alone.GetSQLConnection(), nullptr);

    QVERIFY(tree.os.SelectByInc(1));
    // Disabling controls on the master reaches every nested level, and enabling does the same.
    tree.os.NestedDisableControls();
    QVERIFY(tree.os.controlsDisabled() && tree.etapa.controlsDisabled() && tree.proc.controlsDisabled());
    tree.os.NestedEnableControls();
    QVERIFY(!tree.os.controlsDisabled() && !tree.etapa.controlsDisabled() && !tree.proc.controlsDisabled());

    alone.setTableName(QStringLiteral("clientes.db"));
    // setTableName stores the name upper-cased, and TabelaSemDB drops the extension, so
    // "clientes.db" gives "CLIENTES".
    QCOMPARE(alone.TableName(), QStringLiteral("CLIENTES.DB"));
    QCOMPARE(alone.TabelaSemDB(), QStringLiteral("CLIENTES"));
    alone.setTableName(QStringLiteral("TOS"));
    // A name without an extension comes back unchanged.
    QCOMPARE(alone.TabelaSemDB(), QStringLiteral("TOS"));
}

QTEST_GUILESS_MAIN(TestClientDataSet)
#include "tst_clientdataset.moc"
