// Record cloning end to end: a service with two orders, their processes and attachments, on the
// stand-in server, copied on a pool task while the UI thread keeps views and the connection busy
// (the record window's duplication). Built with -DZM_SANITIZE=thread this is also the proof that
// the copy shares nothing unsafely with the UI thread:
//   cmake -S . -B build-clone-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZM_SANITIZE=thread
//   cmake --build build-clone-tsan --target tst_clonagem && cd build-clone-tsan && ctest -R tst_clonagem

#include "DataSetModel.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "StandInServer.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>

using mv::data::DataSetState;
using mv::data::FieldType;

namespace {

const QString kClass = QStringLiteral("TSMTesteClone");
// kGuidDesenho and kGuidFoto equal the ANEXO values seeded in kTables for attachment rows 1101 and
// 1201 and the two TANEXO_ARQUIVO rows; kGuidAusente matches no stored file, so pointing a row at
// it makes the server's copy of that attachment fail.
const QString kGuidDesenho = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kGuidFoto = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
const QString kGuidAusente = QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");

// Seed data: service 1 with orders 11 and 12, three processes each, attachments 1101 and 1201 that
// carry an identifier plus 1102 whose ANEXO is NULL, and one note; the counts asserted below (2
// orders, 6 processes, 3 attachments, 1 note) all come from these rows.
const char* const kTables = R"(
    CREATE TABLE TCLN_OS (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, TITULO VARCHAR(40),
                          OBS VARCHAR(40), STATUS INTEGER);
    CREATE TABLE TCLN_ETAPA (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, COD_OS INTEGER NOT NULL,
                             NUMERO INTEGER);
    CREATE TABLE TCLN_PROC (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, COD_ETAPA INTEGER NOT NULL,
                            SEQ INTEGER, DESCRICAO VARCHAR(40));
    CREATE TABLE TCLN_ANEXO (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, COD_ETAPA INTEGER NOT NULL,
                             NOME_ARQUIVO NVARCHAR(200), DESCRICAO VARCHAR(100), ANEXO CHAR(32));
    CREATE TABLE TCLN_NOTA (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, COD_OS INTEGER NOT NULL,
                            TEXTO VARCHAR(40));
    INSERT INTO TCLN_OS VALUES (1, 1, 'MOLDE', 'URGENTE', 2);
    INSERT INTO TCLN_ETAPA VALUES (11, 1, 1, 1), (12, 1, 1, 2);
    INSERT INTO TCLN_PROC VALUES (111, 1, 11, 1, 'TORNO'), (112, 1, 11, 2, 'FRESA'), (113, 1, 11, 3, 'RETIFICA'),
                                 (121, 1, 12, 1, 'CORTE'), (122, 1, 12, 2, 'DOBRA'), (123, 1, 12, 3, 'SOLDA');
    INSERT INTO TCLN_ANEXO VALUES (1101, 1, 11, 'desenho.pdf', 'PLANTA', 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'),
                                  (1102, 1, 11, 'leiame.txt', 'SEM ARQUIVO', NULL),
                                  (1201, 1, 12, 'foto.jpg', 'FOTO', 'BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB');
    INSERT INTO TCLN_NOTA VALUES (5, 1, 1, 'NOTA INTERNA');
    INSERT INTO TANEXO_ARQUIVO (NOME_TABELA, GUID_ARQUIVO, NOME_ARQUIVO, ARQUIVO, DT_CRIACAO) VALUES
        ('TCLN_ANEXO', 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA', 'desenho.pdf', X'255044460A00FF', '2026-01-01'),
        ('TCLN_ANEXO', 'BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB', 'foto.jpg', X'FFD8FFE0', '2026-01-01');
)";

// Normal keeps every registered method; ClonarAnexoSemRetorno swaps TSMSistema.ClonarAnexo for a
// handler that returns an empty string.
enum class Servidor { Normal, ClonarAnexoSemRetorno };

std::unique_ptr<StandInServer> startServer(Servidor kind = Servidor::Normal)
{
    return std::make_unique<StandInServer>(kClass, QString::fromUtf8(kTables), [kind](srv::ProviderRegistry& providers,
                                                                                    srv::MethodRegistry& methods) {
        using S = StandInServer;
        // The provider tree mirrors Tree: qryETAPA under the service joined on COD_OS, qryPROC and
        // qryANEXO under each order joined on COD_ETAPA, and qryNOTA under the service again.
        srv::ProviderDef os = S::provider(kClass, QStringLiteral("dspOS"), QStringLiteral("TCLN_OS"));
        os.details = {S::detail(QStringLiteral("qryETAPA"), QStringLiteral("TCLN_ETAPA"), QStringLiteral("COD_OS"),
                                {S::detail(QStringLiteral("qryPROC"), QStringLiteral("TCLN_PROC"), QStringLiteral("COD_ETAPA")),
                                 S::detail(QStringLiteral("qryANEXO"), QStringLiteral("TCLN_ANEXO"), QStringLiteral("COD_ETAPA"))}),
                      S::detail(QStringLiteral("qryNOTA"), QStringLiteral("TCLN_NOTA"), QStringLiteral("COD_OS"))};
        providers.add(os);
        if (kind == Servidor::ClonarAnexoSemRetorno) {
            // A server that answers the copy without an identifier.
            const srv::MethodRegistry::Entry* real = methods.find(QStringLiteral("TSMSistema.ClonarAnexo"));
            methods.add(real->info, [](srv::CallContext& call) { call.setReturn(QString()); });
        }
    });
}

/// The record window's dataset tree: service, orders with processes and attachments, notes.
struct Tree {
    // The five datasets the record window uses, bound master-first in the constructor.
    TMvClientDataSet os, etapa, proc, anexo, nota;

    explicit Tree(StandInServer& server)
    {
        // The service is bound first because each nested bind below needs its master already
        // attached to the provider.
        server.bind(os, QStringLiteral("dspOS"), QStringLiteral("TCLN_OS"));
        nested(etapa, os, QStringLiteral("qryETAPA"), QStringLiteral("TCLN_ETAPA"));
        nested(proc, etapa, QStringLiteral("qryPROC"), QStringLiteral("TCLN_PROC"));
        nested(anexo, etapa, QStringLiteral("qryANEXO"), QStringLiteral("TCLN_ANEXO"));
        nested(nota, os, QStringLiteral("qryNOTA"), QStringLiteral("TCLN_NOTA"));
        // With attachment info active, each copied attachment row that has an ANEXO value gets its
        // file copied through TSMSistema.ClonarAnexo; the first test expects exactly two such
        // calls, for rows 1101 and 1201.
        anexo.InfoAnexo()->setAtivo(true);
        // Notes are left out of the copy: after duplication nota holds 0 rows for the new service
        // and TCLN_NOTA still has 1 row once applied.
        nota.setHabilitarClonagem(false);
    }

    static void nested(TMvClientDataSet& cds, TMvClientDataSet& master, const QString& field, const QString& table)
    {
        // The nested dataset is named "cds" plus its table, e.g. cdsTCLN_PROC, the name printed
        // when a controls-disabled check fails.
        StandInServer::bindNested(cds, QStringLiteral("cds") + table, master, field, table);
    }

    // Used after every copy to prove no dataset in the tree is left with its controls disabled.
    QList<TMvClientDataSet*> all() { return {&os, &etapa, &proc, &anexo, &nota}; }
};

int codigo(const mv::data::DataSet& ds)
{
    return ds.fieldByName(u"CODIGO").asInteger();
}

QString text(const mv::data::DataSet& ds, const char16_t* field)
{
    return ds.fieldByName(field).asString();
}

/// Runs the copy as the record window does and waits for its tail; `meanwhile` runs on the UI
/// thread while the task works. The copy's failure, null when it worked.
std::exception_ptr duplicar(TMvClientDataSet& cds, const std::function<void()>& meanwhile = {})
{
    // Both locals are written by the completion callback and read by the loop, so this frame must
    // outlive the task; the wait below makes sure of that even on timeout.
    bool done = false;
    std::exception_ptr failure;
    // window is the context object handed to ClonarRegistroEmTarefa and lives on this stack frame.
    QObject window;
    ClonarRegistroEmTarefa(cds, &window, [&](std::exception_ptr f) {
        failure = f;
        done = true;
    });
    // Polls for up to 60 s: each turn runs meanwhile once, then processes events for at most 5 ms
    // so the callback and the task's queued work can be delivered.
    const QDeadlineTimer deadline(60000);
    while (!done && !deadline.hasExpired()) {
        if (meanwhile)
            meanwhile();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // On timeout waitForDone blocks until the pool task ends, so it never touches done, failure or
    // window after return; the extra processEvents gives the callback one last chance to run.
    if (!done) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // QVERIFY2 returns from its enclosing function on failure, which must return void; the lambda
    // gives it one while the failure is still recorded by QTest.
    [&] { QVERIFY2(done, "the copy never finished"); }();
    return failure;
}

// Gives an empty string for a null pointer, the message of an mv::Exception, and a fixed marker
// for any other exception so a comparison against the expected text fails visibly.
QString message(const std::exception_ptr& failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const mv::Exception& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("<not one of ours>");
    }
    return {};
}

} // namespace

class TestClonagem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copiesRecordWithDetailsOnPoolTask();
    void failedCopyLeavesNothing_data();
    void failedCopyLeavesNothing();
    void nestedRecordCopy();
    void fieldRules();
};

void TestClonagem::copiesRecordWithDetailsOnPoolTask()
{
    auto server = startServer();
    Tree tree(*server);
    // The name is given lower-case with spaces, and OBS still ends up "NOVA" from onNewRecord
    // rather than the source's "URGENTE", so the listed names are matched after trimming and
    // ignoring case.
    tree.os.setCamposNaoClonaveis({QStringLiteral(" obs ")});
    tree.os.events.onNewRecord = [](mv::data::DataSet& ds) { ds.fieldByName(u"OBS").setAsString(QStringLiteral("NOVA")); };
    QList<bool> clonandoOnNewRecord;
    // Records IsClonando on the service for every new process row; the copy adds 3 processes for
    // each of 2 orders, hence six true entries expected below.
    tree.proc.events.onNewRecord = [&](mv::data::DataSet&) { clonandoOnNewRecord << tree.os.IsClonando(); };
    QStringList events;
    tree.os.OnBeforeClonarRegistro = [&](mv::data::DataSet& origem, mv::data::DataSet& destino) {
        events << QStringLiteral("before %1 -> %2 %3").arg(codigo(origem)).arg(destino.objectName()).arg(int(destino.state()));
    };
    tree.os.OnAfterClonarRegistro = [&](mv::data::DataSet& origem, mv::data::DataSet& destino) {
        events << QStringLiteral("after %1 -> %2").arg(codigo(origem)).arg(text(destino, u"TITULO"));
        // The after-event runs before the destination is posted, so this edit lands in the copy:
        // "MOLDE" becomes "MOLDE (CÓPIA)".
        destino.fieldByName(u"TITULO").setAsString(text(origem, u"TITULO") + QStringLiteral(" (CÓPIA)"));
    };

    QVERIFY(tree.os.SelectByInc(1));
    // A read-only field is not copied, so STATUS (2 in the source) is null in the copy.
    tree.os.fieldByName(u"STATUS").setReadOnly(true);
    mv::data::DataSource osSource(&tree.os), etapaSource(&tree.etapa), procSource(&tree.proc);
    mv::data::DataSetModel osModel(&osSource), etapaModel(&etapaSource), procModel(&procSource);
    const int titulo = tree.os.fieldByName(u"TITULO").index();
    // The views are read once before the copy so they hold state the task could disturb.
    QCOMPARE(osModel.data(osModel.index(0, titulo)).toString(), QStringLiteral("MOLDE")); // painted once

    // The UI thread keeps painting and calling the server while the task copies.
    int keepAlives = 0;
    // While the task runs, the views must keep showing the source (1 service, 2 orders, 3
    // processes) and up to 20 TSMSistema.KeepAlive calls share the server connection with the
    // task's calls.
    const std::exception_ptr failure = duplicar(tree.os, [&] {
        QCOMPARE(osModel.rowCount(), 1);
        QCOMPARE(osModel.data(osModel.index(0, titulo)).toString(), QStringLiteral("MOLDE"));
        QCOMPARE(etapaModel.rowCount(), 2);
        QCOMPARE(procModel.rowCount(), 3);
        if (keepAlives < 20) {
            TMvServerMethod keepAlive;
            keepAlive.setConnection(&server->connection());
            keepAlive.setMethodName(QStringLiteral("TSMSistema.KeepAlive"));
            keepAlive.execute();
            ++keepAlives;
        }
    });
    QCOMPARE(message(failure), QString());
    // At least one keep-alive shows meanwhile really ran while the copy was in flight.
    QVERIFY(keepAlives > 0);
    QVERIFY(!tree.os.IsClonando());
    for (TMvClientDataSet* ds : tree.all())
        QVERIFY2(!ds->controlsDisabled(), qPrintable(ds->objectName()));

    // Only the destination's events ran (the source is a plain cursor), the after-event before the post.
    QCOMPARE(events, QStringList({QStringLiteral("before 1 -> cdsTCLN_OS %1").arg(int(DataSetState::Browse)),
                                  QStringLiteral("after 1 -> MOLDE")}));
    QCOMPARE(clonandoOnNewRecord, QList<bool>(6, true));

    // The copy is current, with fresh keys and its own links, and the views follow it now.
    const int copia = codigo(tree.os);
    QVERIFY(copia > 1);
    QCOMPARE(text(tree.os, u"TITULO"), QStringLiteral("MOLDE (CÓPIA)"));
    QCOMPARE(text(tree.os, u"OBS"), QStringLiteral("NOVA"));
    QVERIFY(tree.os.fieldByName(u"STATUS").isNull());
    QCOMPARE(osModel.rowCount(), 2);
    // The model now has the source in row 0 and the copy in row 1, and follows the cursor to the
    // copy.
    QCOMPARE(osModel.currentRow(), 1);
    QCOMPARE(tree.etapa.recordCount(), 2);
    QCOMPARE(tree.nota.recordCount(), 0);
    // 2 orders plus 6 processes give 8 distinct keys, none equal to a source key, and each child
    // points at its new parent.
    QSet<int> keys;
    for (tree.etapa.first(); !tree.etapa.eof(); tree.etapa.next()) {
        keys << codigo(tree.etapa);
        QCOMPARE(tree.etapa.fieldByName(u"COD_OS").asInteger(), copia);
        QCOMPARE(tree.proc.recordCount(), 3);
        for (tree.proc.first(); !tree.proc.eof(); tree.proc.next()) {
            keys << codigo(tree.proc);
            QCOMPARE(tree.proc.fieldByName(u"COD_ETAPA").asInteger(), codigo(tree.etapa));
        }
    }
    QCOMPARE(keys.size(), 8);
    for (const int source : {11, 12, 111, 112, 113, 121, 122, 123})
        QVERIFY(!keys.contains(source));

    // Attachments: a new identifier per file, none for the row without one.
    QStringList guids;
    for (tree.etapa.first(); !tree.etapa.eof(); tree.etapa.next())
        for (tree.anexo.first(); !tree.anexo.eof(); tree.anexo.next())
            guids << text(tree.anexo, u"ANEXO");
    QCOMPARE(guids.size(), 3);
    QCOMPARE(guids.at(1), QString());
    const QRegularExpression hex32(QStringLiteral("^[0-9A-F]{32}$"));
    for (const int i : {0, 2}) {
        QVERIFY2(hex32.match(guids.at(i)).hasMatch(), qPrintable(guids.at(i)));
        QVERIFY(guids.at(i) != kGuidDesenho && guids.at(i) != kGuidFoto);
    }
    // One ClonarAnexo call per attachment with an identifier; the NULL row causes none.
    QCOMPARE(server->server().log().count(QStringLiteral("call"), QStringLiteral("TSMSistema.ClonarAnexo")), 2);

    // Posted but not applied; once applied the server holds both trees, linked by the new keys.
    QVERIFY(tree.os.changeCount() > 0);
    QCOMPARE(server->scalar(QStringLiteral("SELECT count(*) FROM TCLN_PROC")).toInt(), 6);
    // applyUpdates(0) returns the number of errors, and 0 means the whole copied tree went
    // through.
    QCOMPARE(tree.os.applyUpdates(0), 0);
    QCOMPARE(server->scalar(QStringLiteral("SELECT count(*) FROM TCLN_OS")).toInt(), 2);
    QCOMPARE(server->scalar(QStringLiteral("SELECT count(*) FROM TCLN_PROC p JOIN TCLN_ETAPA e ON e.CODIGO = p.COD_ETAPA "
                                           "WHERE e.COD_OS = %1").arg(copia)).toInt(), 6);
    QCOMPARE(server->scalar(QStringLiteral("SELECT count(*) FROM TCLN_ANEXO a JOIN TCLN_ETAPA e ON e.CODIGO = a.COD_ETAPA "
                                           "WHERE e.COD_OS = %1").arg(copia)).toInt(), 3);
    // The note count stays 1 and row 1101 keeps its original identifier, so the source side is
    // untouched.
    QCOMPARE(server->scalar(QStringLiteral("SELECT count(*) FROM TCLN_NOTA")).toInt(), 1);
    QCOMPARE(server->scalar(QStringLiteral("SELECT ANEXO FROM TCLN_ANEXO WHERE CODIGO = 1101")).toString(), kGuidDesenho);
    // The new identifier for desenho.pdf points at a file with exactly the source file's bytes.
    QCOMPARE(server->scalar(QStringLiteral("SELECT ARQUIVO FROM TANEXO_ARQUIVO WHERE GUID_ARQUIVO = '%1'").arg(guids.at(0)))
                 .toByteArray(),
             QByteArray::fromHex("255044460A00FF"));
}

void TestClonagem::failedCopyLeavesNothing_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("breakIt");
    QTest::addColumn<QString>("error");

    // The first row points attachment 1201 at an identifier with no stored file, so the server's
    // copy raises and its "Remote error:" prefix reaches the message; the second gets an empty
    // identifier for the first attachment copied, 1101's kGuidDesenho.
    QTest::newRow("server refuses an attachment copy")
        << int(Servidor::Normal) << QStringLiteral("UPDATE TCLN_ANEXO SET ANEXO = '%1' WHERE CODIGO = 1201").arg(kGuidAusente)
        << QStringLiteral("Remote error: Anexo não encontrado no servidor.");
    QTest::newRow("server gives no identifier for the copy")
        << int(Servidor::ClonarAnexoSemRetorno) << QString()
        << QStringLiteral("TCLN_ANEXO: o servidor não devolveu o identificador da cópia do anexo %1.").arg(kGuidDesenho);
}

void TestClonagem::failedCopyLeavesNothing()
{
    QFETCH(int, server);
    QFETCH(QString, breakIt);
    QFETCH(QString, error);

    // The data column is an int, so it is cast back to Servidor here.
    auto stand = startServer(Servidor(server));
    // The break is applied before Tree loads, so the loaded attachment row already carries the
    // missing identifier.
    if (!breakIt.isEmpty())
        stand->exec(breakIt);
    Tree tree(*stand);
    QVERIFY(tree.os.SelectByInc(1));

    const std::exception_ptr failure = duplicar(tree.os);
    QCOMPARE(message(failure), error);
    QVERIFY(!tree.os.IsClonando());
    for (TMvClientDataSet* ds : tree.all())
        QVERIFY2(!ds->controlsDisabled(), qPrintable(ds->objectName()));
    // Nothing of the copy is left, and the cursor is back on the source.
    QCOMPARE(tree.os.changeCount(), 0);
    QCOMPARE(tree.os.recordCount(), 1);
    QCOMPARE(codigo(tree.os), 1);
    QCOMPARE(tree.etapa.recordCount(), 2);
    QCOMPARE(tree.os.applyUpdates(0), 0);
    QCOMPARE(stand->scalar(QStringLiteral("SELECT count(*) FROM TCLN_ETAPA")).toInt(), 2);
}

void TestClonagem::nestedRecordCopy()
{
    // An order copied within its service (the order split does this).
    auto server = startServer();
    Tree tree(*server);
    QVERIFY(tree.os.SelectByInc(1));
    QVERIFY(tree.etapa.locate(QStringLiteral("CODIGO"), 12));
    // ClonarRegistro runs synchronously on the detail dataset; the copy stays under the same
    // service (COD_OS 1) with NUMERO copied as 2, and gets a key above 12.
    tree.etapa.ClonarRegistro();
    const int copia = codigo(tree.etapa);
    QVERIFY(copia > 12);
    QCOMPARE(tree.etapa.recordCount(), 3);
    QCOMPARE(tree.etapa.fieldByName(u"COD_OS").asInteger(), 1);
    QCOMPARE(tree.etapa.fieldByName(u"NUMERO").asInteger(), 2);
    // The cursor is on the copy, so these are its three copied processes; the source order 12
    // still has its own three on the server after apply.
    QCOMPARE(tree.proc.recordCount(), 3);
    QCOMPARE(tree.os.applyUpdates(0), 0);
    QCOMPARE(server->scalar(QStringLiteral("SELECT count(*) FROM TCLN_PROC WHERE COD_ETAPA = %1").arg(copia)).toInt(), 3);
    QCOMPARE(server->scalar(QStringLiteral("SELECT count(*) FROM TCLN_PROC WHERE COD_ETAPA = 12")).toInt(), 3);
}

void TestClonagem::fieldRules()
{
    // Builds a local dataset with CODIGO as its key column, one 20-character string field per name
    // and a calculated CALC field.
    const auto make = [](TMvClientDataSet& cds, const QStringList& names) {
        cds.setNomeTabela(QStringLiteral("TLOCAL"));
        cds.setNomeCampoInc(QStringLiteral("CODIGO"));
        cds.addField(QStringLiteral("CODIGO"), FieldType::Integer);
        for (const QString& name : names)
            cds.addField(name, FieldType::String, 20);
        cds.addField(QStringLiteral("CALC"), FieldType::String, mv::data::FieldKind::Calculated, 20);
        cds.createDataSet();
    };
    const QStringList names{QStringLiteral("NOME"), QStringLiteral("TITULO"), QStringLiteral("CHAVE"),
                            QStringLiteral("FIXO")};
    TMvClientDataSet origem, destino;
    make(origem, names);
    make(destino, names);
    // The key flag, the read-only flag and the skip list are set on destino only, so the copy
    // rules are read from the destination's fields.
    destino.fieldByName(u"CHAVE").setProviderFlags(mv::data::pfInKey | mv::data::pfInWhere);
    destino.fieldByName(u"FIXO").setReadOnly(true);
    destino.setCamposNaoClonaveis({QStringLiteral("  titulo ")});
    // CALC computes "X" on the source, but the copy must leave it null.
    origem.events.onCalcFields = [](mv::data::DataSet& ds) { ds.fieldByName(u"CALC").setAsString(QStringLiteral("X")); };
    origem.append();
    for (const QString& name : names)
        origem.fieldByName(name).setAsString(name);
    origem.fieldByName(u"CODIGO").setAsInteger(7);
    origem.post();

    // CopiarRegistro adds one row to destino and leaves it in Browse.
    CopiarRegistro(origem, destino);
    QCOMPARE(destino.recordCount(), 1);
    QCOMPARE(destino.state(), DataSetState::Browse);
    // Copied: the plain field. Not: the key column (a new-row key, -1 without a server), the
    // names listed, key-flagged, read-only and calculated fields.
    QCOMPARE(destino.fieldByName(u"CODIGO").asInteger(), -1);
    QCOMPARE(destino.fieldByName(u"NOME").asString(), QStringLiteral("NOME"));
    for (const char16_t* skipped : {u"TITULO", u"CHAVE", u"FIXO", u"CALC"})
        QVERIFY2(destino.fieldByName(skipped).isNull(), qPrintable(QString::fromUtf16(skipped)));

    // A field the source lacks is an error, and the half-made copy goes.
    TMvClientDataSet menor;
    // menor lacks NOME, CHAVE and FIXO, so copying into destino throws EFieldNotFound; destino
    // keeps its single earlier row and returns to Browse, so the appended row is cancelled.
    make(menor, {QStringLiteral("TITULO")});
    menor.append();
    menor.post();
    QVERIFY_THROWS_EXCEPTION(mv::EFieldNotFound, CopiarRegistro(menor, destino));
    QCOMPARE(destino.recordCount(), 1);
    QCOMPARE(destino.state(), DataSetState::Browse);
}

QTEST_GUILESS_MAIN(TestClonagem)
#include "tst_clonagem.moc"
