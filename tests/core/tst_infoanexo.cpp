// The attachment sub-object end to end: uploads with progress, deletes, downloads under a chosen
// name or into the private attachments folder, opening (through the test's opener) and copies,
// against the stand-in server's attachment methods.

#include "Exceptions.h"
#include "FailureOf.h"
#include "Field.h"
#include "StandInServer.h"
#include "TestFiles.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using mv::data::DataSetState;

using testing::contentOf;
using testing::failureOf;
using testing::writeFile;

namespace {

// Server class name under which the providers are registered and which is handed to the server
// constructor; the provider names below are resolved inside it.
const QString kClass = QStringLiteral("TSMTesteAnexo");
// ANEXO value of row 10 and GUID of the first stored file; the tests compare against it to show
// that a row still points at its original file and that a copy got a different GUID.
const QString kGuidDesenho = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
// Must stay byte for byte equal to the ARQUIVO literal stored under kGuidDesenho in kTables,
// because downloads and copies of row 10 are compared with it.
const QByteArray kDesenho = QByteArray::fromHex("255044462D312E340A00FF80");

// Each seeded attachment row is one case: 10 has a name and a stored file, 11 has neither name nor
// GUID, 12 has a name with parent-folder parts and a stored name using backslashes, and 13 has a
// GUID with no TANEXO_ARQUIVO row. TANEXO_ARQUIVO is inserted into without being created here, so
// the server's own schema has to provide it.
const char* const kTables = R"(
    CREATE TABLE TANX_FUNC (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, NOME VARCHAR(40));
    CREATE TABLE TANX_ANEXO (CODIGO INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, COD_FUNC INTEGER NOT NULL,
                             NOME_ARQUIVO NVARCHAR(200), DESCRICAO VARCHAR(100), ANEXO CHAR(32));
    INSERT INTO TANX_FUNC VALUES (1, 1, 'ANA');
    INSERT INTO TANX_ANEXO VALUES (10, 1, 1, 'desenho.pdf', 'PLANTA', 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'),
                                  (11, 1, 1, NULL, 'SEM ARQUIVO', NULL),
                                  (12, 1, 1, '../../x.txt', 'CAMINHO', 'CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC'),
                                  (13, 1, 1, 'perdido.txt', 'SEM CONTEUDO', 'DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD');
    INSERT INTO TANEXO_ARQUIVO (NOME_TABELA, GUID_ARQUIVO, NOME_ARQUIVO, ARQUIVO, DT_CRIACAO) VALUES
        ('TANX_ANEXO', 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA', 'desenho.pdf', X'255044462D312E340A00FF80', '2026-01-01'),
        ('TANX_ANEXO', 'CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC', '..\..\x.txt', X'78', '2026-01-01');
)";

/// What a scripted upload sends back and how it ends; the answers the client gave.
struct Roteiro {
    // Sent in list order, one pCallback call per object, before the scripted upload ends.
    QList<QJsonObject> progresso;
    // When true the scripted upload throws EDatabaseError after all progress is sent, so the
    // client sees a failed upload and nothing is stored.
    bool falhar = false;
    // One entry per callback call, in the same order as progresso; progressValues expects every
    // one to be true.
    QList<QJsonValue> respostas;
};

/// The stand-in with the employee and attachment tables; with a script, its upload only reports
/// the script's progress objects (and fails when told to) instead of storing the file.
std::unique_ptr<StandInServer> startServer(Roteiro* roteiro = nullptr)
{
    return std::make_unique<StandInServer>(
        kClass, QString::fromUtf8(kTables), [roteiro](srv::ProviderRegistry& providers, srv::MethodRegistry& methods) {
            // qryANEXO is a detail of dspFunc joined on COD_FUNC, so the attachment rows arrive
            // nested in each employee record and are applied with it.
            srv::ProviderDef func = StandInServer::provider(kClass, QStringLiteral("dspFunc"), QStringLiteral("TANX_FUNC"));
            func.details = {StandInServer::detail(QStringLiteral("qryANEXO"), QStringLiteral("TANX_ANEXO"),
                                                  QStringLiteral("COD_FUNC"))};
            providers.add(func);
            // Without a script the registry keeps its own UploadAnexoStream, which stores the file
            // in TANEXO_ARQUIVO.
            if (roteiro) {
                // The method's existing info is reused so the replacement keeps the same
                // signature; find is dereferenced unchecked, so the method must already be
                // registered.
                const srv::MethodRegistry::Entry* real = methods.find(QStringLiteral("TSMSistema.UploadAnexoStream"));
                // Captures the Roteiro pointer, so the Roteiro has to outlive the server.
                methods.add(real->info, [roteiro](srv::CallContext& call) {
                    for (const QJsonObject& p : roteiro->progresso)
                        roteiro->respostas << call.callback(QStringLiteral("pCallback"), p);
                    if (roteiro->falhar)
                        throw mv::EDatabaseError(QStringLiteral("Falha simulada ao gravar o anexo."));
                });
            }
        });
}

/// An employee and its attachment rows; the employee loaded.
struct Func {
    TMvClientDataSet func, anexo;

    explicit Func(StandInServer& server)
    {
        server.bind(func, QStringLiteral("dspFunc"), QStringLiteral("TANX_FUNC"));
        // anexo becomes the nested set cdsAnexo over func's qryANEXO detail, so its rows follow
        // the current employee.
        StandInServer::bindNested(anexo, QStringLiteral("cdsAnexo"), func, QStringLiteral("qryANEXO"),
                                  QStringLiteral("TANX_ANEXO"));
        anexo.InfoAnexo()->setAtivo(true);
        // Employee 1 owns all four seeded attachment rows, so every test starts with recordCount
        // 4.
        QVERIFY(func.SelectByInc(1));
    }

    TMvInfoAnexo& info() { return *anexo.InfoAnexo(); }
    // Moves the attachment cursor to the row with that CODIGO; the attachment methods act on the
    // current row.
    void on(int codigo) { QVERIFY(anexo.locate(QStringLiteral("CODIGO"), codigo)); }
    QString text(const char16_t* field) const { return anexo.fieldByName(field).asString(); }
};

// Counts the server log's "call" entries for one method, letting a test show that a path reached
// the server or never did.
int calls(StandInServer& server, const char* method)
{
    return server.server().log().count(QStringLiteral("call"), QString::fromLatin1(method));
}

// Permission bits of the path itself (lstat does not follow a link), or -1 when it does not exist.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// Each test gets a fresh runtime folder and an opener that only records paths, set in init and
// undone in cleanup.
class TestInfoAnexo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void addUploadsWithProgress();
    void addThatDoesNothing_data();
    void addThatDoesNothing();
    void progressValues_data();
    void progressValues();
    void failedUploadDeletesItsOwnRow();
    void deleteIsLocal();
    void saveAs();
    void open();
    void privateFolder_data();
    void privateFolder();
    void copy();

private:
    // Exported as XDG_RUNTIME_DIR, so the private attachment folder and the test's input and
    // output files all live in it and vanish with it.
    std::unique_ptr<QTemporaryDir> m_runtime;
    // Every path the opener was asked to open, in order.
    QStringList m_opened;
    // What the opener returns; open() sets it to false to make opening fail.
    bool m_openerAnswer = true;
};

void TestInfoAnexo::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    // open() expects PastaAnexos to equal this path plus "/ZarvikMelvane/Anexos", so the variable
    // has to be set before any attachment call.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_opened.clear();
    m_openerAnswer = true;
    // Replaces the opener with one that launches nothing, records the path and answers
    // m_openerAnswer.
    TMvInfoAnexo::SetAbridorArquivo([this](const QString& path) {
        m_opened << path;
        return m_openerAnswer;
    });
}

void TestInfoAnexo::cleanup()
{
    // The opener captures this, so it is cleared before the object can go away and cannot reach a
    // later test.
    TMvInfoAnexo::SetAbridorArquivo({});
    qunsetenv("XDG_RUNTIME_DIR");
    m_runtime.reset();
}

void TestInfoAnexo::addUploadsWithProgress()
{
    auto server = startServer();
    Func f(*server);
    // i * 7 wraps into char, giving 200000 bytes that are not all alike, so a truncated or shifted
    // upload fails the byte comparison below.
    QByteArray bytes(200000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    const QString path = m_runtime->filePath(QStringLiteral("in/desenho.pdf"));
    writeFile(path, bytes);

    QStringList events;
    QList<int> progress;
    f.info().OnBeforeAdicionarAnexo = [&](QObject*, bool&) { events << QStringLiteral("before"); };
    f.info().OnStartProgressBar = [&](QObject*, bool&, qint64 size) { events << QStringLiteral("start %1").arg(size); };
    f.info().OnUpdateProgressBar = [&](QObject*, int value) { progress << value; };
    f.info().OnAfterAdicionarAnexo = [&](QObject*) { events << QStringLiteral("after"); };
    f.info().OnEndProgressBar = [&](QObject*) { events << QStringLiteral("end"); };

    // The employee must be in edit mode; addThatDoesNothing shows that while browsing
    // AdicionarAnexo does nothing.
    f.func.edit();
    f.info().AdicionarAnexo(path, QStringLiteral("Planta"));

    // Before comes first, start gets the file size, after precedes end, and end is sent last.
    QCOMPARE(events, QStringList({QStringLiteral("before"), QStringLiteral("start 200000"), QStringLiteral("after"),
                                  QStringLiteral("end")}));
    // Bytes stored so far, on the file-size scale, up to the whole file.
    QVERIFY2(progress.size() >= 2, qPrintable(QString::number(progress.size())));
    // Progress never goes back and ends at the full size, 200000.
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QCOMPARE(progress.last(), 200000);

    // Four seeded rows plus the new one; Browse shows the new row was posted.
    QCOMPARE(f.anexo.recordCount(), 5);
    QCOMPARE(f.anexo.state(), DataSetState::Browse);
    QCOMPARE(f.text(u"NOME_ARQUIVO"), QStringLiteral("desenho.pdf"));
    // "Planta" is stored as "PLANTA" in DESCRICAO, while NOME_ARQUIVO keeps the file name's case.
    QCOMPARE(f.text(u"DESCRICAO"), QStringLiteral("PLANTA")); // a plain string column
    const QString guid = f.text(u"ANEXO");
    // 32 upper-case hex digits, the width of the CHAR(32) ANEXO column.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(guid).hasMatch(), qPrintable(guid));
    // The file is on the server under the table name and the new GUID before applyUpdates, stored
    // under the base name only, not "in/desenho.pdf".
    const QString where = QStringLiteral(" FROM TANEXO_ARQUIVO WHERE NOME_TABELA = 'TANX_ANEXO' AND GUID_ARQUIVO = '%1'").arg(guid);
    QCOMPARE(server->scalar(QStringLiteral("SELECT NOME_ARQUIVO") + where).toString(), QStringLiteral("desenho.pdf"));
    QCOMPARE(server->scalar(QStringLiteral("SELECT ARQUIVO") + where).toByteArray(), bytes);

    // The row reaches the server with the record.
    QCOMPARE(f.func.applyUpdates(0), 0);
    QCOMPARE(server->scalar(QStringLiteral("SELECT NOME_ARQUIVO FROM TANX_ANEXO WHERE ANEXO = '%1'").arg(guid)).toString(),
             QStringLiteral("desenho.pdf"));
}

void TestInfoAnexo::addThatDoesNothing_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("beforeAnswer");
    QTest::addColumn<bool>("startAnswer");
    QTest::addColumn<qint64>("fileSize"); // -1: no file
    QTest::addColumn<QString>("error");

    // Every row expects no new attachment row, Browse state, no upload call and no end-progress
    // event.
    QTest::newRow("record not being edited") << false << true << true << qint64(3) << QString();
    QTest::newRow("before-event cancels") << true << false << true << qint64(3) << QString();
    QTest::newRow("progress start cancels") << true << true << false << qint64(3) << QString();
    // With -1 the file is never written, so opening it fails with this message.
    QTest::newRow("file that cannot be opened") << true << true << true << qint64(-1) << QStringLiteral("Não é possível abrir");
    // 32 * 1024 * 1024 + 1 = 33554433 bytes, one byte over the limit; resize grows the three-byte
    // file to that size.
    QTest::newRow("file over the size limit") << true << true << true << qint64(32 * 1024 * 1024 + 1)
                                              << QStringLiteral("excede o tamanho máximo de 32 MB");
}

void TestInfoAnexo::addThatDoesNothing()
{
    QFETCH(bool, editing);
    QFETCH(bool, beforeAnswer);
    QFETCH(bool, startAnswer);
    QFETCH(qint64, fileSize);
    QFETCH(QString, error);

    auto server = startServer();
    Func f(*server);
    const QString path = m_runtime->filePath(QStringLiteral("in/a.txt"));
    if (fileSize >= 0) {
        writeFile(path, "abc");
        QVERIFY(QFile::resize(path, fileSize));
    }
    int ends = 0;
    f.info().OnBeforeAdicionarAnexo = [&](QObject*, bool& go) { go = beforeAnswer; };
    f.info().OnStartProgressBar = [&](QObject*, bool& go, qint64) { go = startAnswer; };
    f.info().OnEndProgressBar = [&](QObject*) { ++ends; };
    if (editing)
        f.func.edit();

    // The test treats an empty failure text as meaning nothing was thrown, which the rows with no
    // expected error rely on.
    const QString failure = failureOf([&] { f.info().AdicionarAnexo(path, QStringLiteral("x")); });
    QVERIFY2(error.isEmpty() ? failure.isEmpty() : failure.contains(error), qPrintable(failure));
    QCOMPARE(f.anexo.recordCount(), 4);
    QCOMPARE(f.anexo.state(), DataSetState::Browse);
    QCOMPARE(calls(*server, "TSMSistema.UploadAnexoStream"), 0);
    // No end-progress in any row, the cancelled-start row included.
    QCOMPARE(ends, 0);
}

void TestInfoAnexo::progressValues_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QList<int>>("received");

    // Each member of each progress object whose value is a non-negative integer, or a string
    // holding one, becomes one update value; "every member" turns {"a":1,"b":2} into 1 then 2.
    QTest::newRow("one value per object") << R"([{"a":10},{"b":55}])" << QList<int>{10, 55};
    // A non-numeric string, -1, 1.5 and null are all dropped, so no update fires.
    QTest::newRow("not integers, or negative") << R"([{"c":"x"},{"d":-1},{"e":1.5},{"f":null}])" << QList<int>{};
    QTest::newRow("integer as text") << R"([{"g":"12"}])" << QList<int>{12};
    QTest::newRow("every member") << R"([{"a":1,"b":2}])" << QList<int>{1, 2};
}

void TestInfoAnexo::progressValues()
{
    QFETCH(QString, sent);
    QFETCH(QList<int>, received);

    Roteiro roteiro;
    // Each array element becomes one scripted progress object.
    for (const QJsonValue& v : QJsonDocument::fromJson(sent.toUtf8()).array())
        roteiro.progresso << v.toObject();
    // With the script the upload only sends progress, so nothing is stored here.
    auto server = startServer(&roteiro);
    Func f(*server);
    const QString path = m_runtime->filePath(QStringLiteral("in/a.txt"));
    writeFile(path, "abc");
    QList<int> got;
    f.info().OnUpdateProgressBar = [&](QObject*, int value) { got << value; };
    f.func.edit();
    // An empty description is accepted.
    f.info().AdicionarAnexo(path, QString());
    QCOMPARE(got, received);
    QCOMPARE(roteiro.respostas, QList<QJsonValue>(roteiro.progresso.size(), QJsonValue(true)));
}

void TestInfoAnexo::failedUploadDeletesItsOwnRow()
{
    Roteiro roteiro;
    // One progress object, so OnUpdateProgressBar fires exactly once during the upload.
    roteiro.progresso = {QJsonObject{{QStringLiteral("recebidos"), 1}}};
    roteiro.falhar = true;
    auto server = startServer(&roteiro);
    Func f(*server);
    const QString path = m_runtime->filePath(QStringLiteral("in/a.txt"));
    writeFile(path, "abc");
    QStringList events;
    // The user picks another attachment while the progress bar pumps messages.
    f.info().OnUpdateProgressBar = [&](QObject*, int) { f.on(10); };
    f.info().OnAfterAdicionarAnexo = [&](QObject*) { events << QStringLiteral("after"); };
    f.info().OnEndProgressBar = [&](QObject*) { events << QStringLiteral("end"); };
    f.func.edit();

    const QString failure = failureOf([&] { f.info().AdicionarAnexo(path, QStringLiteral("x")); });
    QVERIFY2(failure.contains(QStringLiteral("Falha simulada ao gravar o anexo.")), qPrintable(failure));
    // After-add does not fire on failure, but end-progress still does.
    QCOMPARE(events, QStringList({QStringLiteral("end")}));
    // Back to four rows with all seeded codes present: the added row was removed, not row 10.
    QCOMPARE(f.anexo.recordCount(), 4);
    for (const int codigo : {10, 11, 12, 13})
        QVERIFY(!f.anexo.lookup(QStringLiteral("CODIGO"), codigo, QStringLiteral("CODIGO")).isNull());
    QCOMPARE(f.anexo.fieldByName(u"CODIGO").asInteger(), 10); // the cursor stays where the user put it
    // No pending change remains on the employee, so the added and removed row leaves nothing to
    // apply.
    QCOMPARE(f.func.changeCount(), 0);
}

void TestInfoAnexo::deleteIsLocal()
{
    auto server = startServer();
    Func f(*server);
    f.on(10);
    // The employee is browsing, so the delete is ignored.
    f.info().ApagarAnexo(); // browsing: nothing
    QCOMPARE(f.anexo.recordCount(), 4);

    bool allow = false;
    int afters = 0;
    f.info().OnBeforeApagarAnexo = [&](QObject*, bool& go) { go = allow; };
    f.info().OnAfterApagarAnexo = [&](QObject*) { ++afters; };
    f.func.edit();
    // The before-event refuses, so nothing is deleted and after-delete does not fire.
    f.info().ApagarAnexo();
    QCOMPARE(f.anexo.recordCount(), 4);
    allow = true;
    f.info().ApagarAnexo();
    QCOMPARE(f.anexo.recordCount(), 3);
    QCOMPARE(afters, 1);
    // Deleting calls no attachment method on the server; only the local row goes.
    QCOMPARE(calls(*server, "TSMSistema.DownloadAnexo") + calls(*server, "TSMSistema.UploadAnexoStream"), 0);

    // Once applied, row 10 is gone from TANX_ANEXO but its file stays in TANEXO_ARQUIVO.
    QCOMPARE(f.func.applyUpdates(0), 0);
    QCOMPARE(server->scalar(QStringLiteral("SELECT count(*) FROM TANX_ANEXO WHERE CODIGO = 10")).toInt(), 0);
    QCOMPARE(server->scalar(QStringLiteral("SELECT count(*) FROM TANEXO_ARQUIVO WHERE GUID_ARQUIVO = '%1'").arg(kGuidDesenho))
                 .toInt(),
             1);
}

void TestInfoAnexo::saveAs()
{
    auto server = startServer();
    Func f(*server);
    // The out folder is never created by the test, so SalvarComoAnexo has to make the missing
    // folders.
    const QString out = m_runtime->filePath(QStringLiteral("out"));
    QStringList events;
    f.info().OnBeforeSalvarComoAnexo = [&](QObject*, bool&) { events << QStringLiteral("before"); };
    f.info().OnAfterSalvarComoAnexo = [&](QObject*) { events << QStringLiteral("after"); };

    f.on(10);
    f.info().SalvarComoAnexo(out + QStringLiteral("/copia.pdf"));
    QCOMPARE(contentOf(out + QStringLiteral("/copia.pdf")), kDesenho);
    QCOMPARE(events, QStringList({QStringLiteral("before"), QStringLiteral("after")}));

    // Without a name of the user's the server's is taken, reduced to a name inside the folder.
    f.on(12);
    const QString inner = out + QStringLiteral("/sub");
    // A target ending in '/' gives no user file name. The stored name "..\..\x.txt" is cut to its
    // last part, "x.txt", and lands inside sub.
    f.info().SalvarComoAnexo(inner + QLatin1Char('/'));
    // Only x.txt in sub, nothing new in out, and nothing at the runtime root: the parent-folder
    // parts led nowhere.
    QCOMPARE(QDir(inner).entryList(QDir::Files), QStringList({QStringLiteral("x.txt")}));
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList({QStringLiteral("copia.pdf")}));
    QVERIFY(!QFile::exists(m_runtime->filePath(QStringLiteral("x.txt"))));

    // No name: nothing; no file on the server: the error, the row unchanged.
    f.on(11);
    events.clear();
    // Row 11 has no name and no GUID: no events fire and no download is made.
    f.info().SalvarComoAnexo(out + QStringLiteral("/nada.txt"));
    QVERIFY(events.isEmpty());
    f.on(13);
    // Row 13's GUID has no stored file, so the server's error comes through, no output file is
    // left and the row stays unmodified.
    const QString failure = failureOf([&] { f.info().SalvarComoAnexo(out + QStringLiteral("/perdido.txt")); });
    QVERIFY2(failure.contains(QStringLiteral("Anexo não encontrado")), qPrintable(failure));
    QVERIFY(!QFile::exists(out + QStringLiteral("/perdido.txt")));
    QCOMPARE(f.anexo.updateStatus(), mv::data::UpdateStatus::Unmodified);
    // Rows 10, 12 and 13 each downloaded once; row 11 never reached the server.
    QCOMPARE(calls(*server, "TSMSistema.DownloadAnexo"), 3);
}

void TestInfoAnexo::open()
{
    auto server = startServer();
    Func f(*server);
    // Derived from XDG_RUNTIME_DIR, which init pointed at the temporary folder.
    const QString pasta = TMvInfoAnexo::PastaAnexos();
    QCOMPARE(pasta, m_runtime->path() + QStringLiteral("/ZarvikMelvane/Anexos"));

    // Twice: the same path, the local copy replaced by the server's.
    f.on(10);
    // false downloads without opening and returns the path in the attachment folder.
    const QString path = f.info().AbrirAnexo(false);
    QCOMPARE(path, pasta + QStringLiteral("/desenho.pdf"));
    QCOMPARE(contentOf(path), kDesenho);
    // The local edit is overwritten on the next call, so each call downloads the server's copy
    // again.
    writeFile(path, "alterado");
    QCOMPARE(f.info().AbrirAnexo(false), path);
    QCOMPARE(contentOf(path), kDesenho);
    // The downloaded file carries no execute bit for anyone.
    QCOMPARE(modeOf(path) & 0111, 0);
    QVERIFY(m_opened.isEmpty());

    // true passes the same path to the opener.
    QCOMPARE(f.info().AbrirAnexo(true), path);
    QCOMPARE(m_opened, QStringList({path}));
    m_openerAnswer = false;
    // An opener that answers false makes AbrirAnexo throw with this prefix.
    QVERIFY(failureOf([&] { f.info().AbrirAnexo(true); }).startsWith(QStringLiteral("Erro ao abrir anexo:")));

    // A name from the rows never leaves the folder.
    f.on(12);
    // Row 12's "../../x.txt" becomes x.txt inside the folder.
    QCOMPARE(f.info().AbrirAnexo(false), pasta + QStringLiteral("/x.txt"));

    const int downloads = calls(*server, "TSMSistema.DownloadAnexo");
    f.on(11);
    // Row 11: empty path, no download, and the opener is not asked.
    QCOMPARE(f.info().AbrirAnexo(true), QString());
    QCOMPARE(calls(*server, "TSMSistema.DownloadAnexo"), downloads);

    f.on(13);
    // The server's "not found" is wrapped in the same prefix as an opener failure.
    const QString failure = failureOf([&] { f.info().AbrirAnexo(false); });
    QVERIFY2(failure.startsWith(QStringLiteral("Erro ao abrir anexo:")) && failure.contains(QStringLiteral("Anexo não encontrado")),
             qPrintable(failure));
    QCOMPARE(f.anexo.updateStatus(), mv::data::UpdateStatus::Unmodified);
}

void TestInfoAnexo::privateFolder_data()
{
    // What the test puts where the folders go before PastaAnexos runs.
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("error");

    QTest::newRow("made when missing") << QString() << QString();
    QTest::newRow("open folders of ours are closed") << "open" << QString();
    QTest::newRow("runtime folder not ours: the cache folder") << "foreign runtime" << QString();
    QTest::newRow("a link planted in its place") << "link" << "não é uma pasta";
    QTest::newRow("another user's folder") << "foreign" << "pertence a outro usuário";
    QTest::newRow("a file in its place") << "file" << "não é uma pasta";
}

void TestInfoAnexo::privateFolder()
{
    QFETCH(QString, planted);
    QFETCH(QString, error);

    QTemporaryDir elsewhere;
    QString root = m_runtime->path();
    // Handing a folder to another user id needs root, so both "foreign" rows are skipped
    // otherwise.
    if (planted.startsWith(QLatin1String("foreign")) && ::geteuid() != 0)
        QSKIP("needs to give a folder to another user");
    if (planted == QLatin1String("foreign runtime")) {
        // The runtime root now belongs to another user id, so PastaAnexos is expected to fall back
        // to XDG_CACHE_HOME, which points at elsewhere.
        QVERIFY(::chown(QFile::encodeName(root).constData(), 65534, 65534) == 0);
        qputenv("XDG_CACHE_HOME", QFile::encodeName(elsewhere.path()));
        root = elsewhere.path();
    }
    const QString base = root + QStringLiteral("/ZarvikMelvane");
    const QString pasta = base + QStringLiteral("/Anexos");
    if (planted == QLatin1String("open")) {
        QVERIFY(QDir().mkpath(pasta));
        // Both levels are left open to others; PastaAnexos is expected to tighten them to 0700.
        QVERIFY(::chmod(QFile::encodeName(base).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(pasta).constData(), 0777) == 0);
    } else if (planted == QLatin1String("link")) {
        // base is a link to elsewhere; it must be refused rather than followed, and elsewhere must
        // stay empty.
        QVERIFY(QFile::link(elsewhere.path(), base));
    } else if (planted == QLatin1String("foreign")) {
        QVERIFY(QDir().mkpath(base));
        QVERIFY(::chown(QFile::encodeName(base).constData(), 65534, 65534) == 0);
    } else if (planted == QLatin1String("file")) {
        QVERIFY(QDir().mkpath(base));
        // A regular file sits where the Anexos folder should be.
        writeFile(pasta, "x");
    }

    QString got;
    const QString failure = failureOf([&] { got = TMvInfoAnexo::PastaAnexos(); });
    // Cleared at once so the cache fallback cannot leak into later rows; XDG_RUNTIME_DIR is
    // cleared in cleanup.
    qunsetenv("XDG_CACHE_HOME");
    if (error.isEmpty()) {
        QCOMPARE(failure, QString());
        QCOMPARE(got, pasta);
        // Both levels end at exactly 0700, the "open" row included.
        QCOMPARE(modeOf(base), 0700);
        QCOMPARE(modeOf(pasta), 0700);
    } else {
        QVERIFY2(failure.contains(error), qPrintable(failure));
        // On refusal nothing was written into elsewhere, the link's target in the "link" row.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }
}

void TestInfoAnexo::copy()
{
    auto server = startServer();
    Func f(*server);
    f.on(10);
    // The copy is a new stored file under a new GUID; the current row still points at the
    // original.
    const QString copia = f.info().ClonarAnexo();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(copia).hasMatch(), qPrintable(copia));
    QVERIFY(copia != kGuidDesenho);
    QCOMPARE(f.text(u"ANEXO"), kGuidDesenho);
    QCOMPARE(server->scalar(QStringLiteral("SELECT ARQUIVO FROM TANEXO_ARQUIVO WHERE GUID_ARQUIVO = '%1'").arg(copia))
                 .toByteArray(),
             kDesenho);

    f.on(11);
    // Row 11 has no GUID: empty result and no server call, so the server saw exactly one
    // ClonarAnexo.
    QCOMPARE(f.info().ClonarAnexo(), QString());
    QCOMPARE(calls(*server, "TSMSistema.ClonarAnexo"), 1);
}

QTEST_GUILESS_MAIN(TestInfoAnexo)
#include "tst_infoanexo.moc"
