// The system methods run with a call context of their own: key reservation (plain, per master
// row, under concurrency), and attachments stored, downloaded as the file array, and cloned.

#include "DataService.h"
#include "Exceptions.h"
#include "AttachmentStore.h"
#include "MethodRegistry.h"
#include "TestDatabase.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <atomic>
#include <optional>
#include <set>
#include <thread>

using namespace srv;

namespace {
const QString kTable = QStringLiteral("TOS_AUX_ANEXOS");
const QString kGuid = QStringLiteral("0123456789abcdef0123456789ABCDEF");

using Inputs = QVector<QPair<QString, MethodValue>>;

MethodValue text(const QString& s)
{
    return {ValueType::String, s};
}

QByteArray bytesOf(const QJsonArray& file)
{
    // Decodes the first entry of a downloaded file array, which lists each byte as a decimal
    // number separated by ", ". For example, "65, 66, 67" gives "ABC".
    QByteArray out;
    const QString list = file.at(0).toString();
    // An empty list has to return here. Otherwise split() would yield one empty part, toInt()
    // would turn it into 0, and an empty file would decode as a single zero byte.
    if (list.isEmpty())
        return out;
    for (const QString& b : list.split(QStringLiteral(", ")))
        out.append(char(b.toInt()));
    return out;
}
} // namespace

// Calls the system methods through the registry, the way the dispatcher does, against one
// TestDatabase that every slot shares. Counters and stored attachments carry over from slot to
// slot, so the expected numbers in later slots depend on the slots that ran before them.
class tst_DataMethods : public QObject {
    Q_OBJECT

private:
    test::TestDatabase m_db;
    std::unique_ptr<DataService> m_service;
    MethodRegistry m_registry;
    // Every call runs under this session. Restricted-session behaviour is checked only through the
    // allowRestricted flag.
    const Session m_joao = test::sessionFor(test::Joao);

    /// Runs a method as the dispatcher would; returns ReturnParameter (null when not set).
    QVariant call(const QString& method, const Inputs& inputs, CallContext::CallbackInvoker invoker = {})
    {
        // Methods are looked up by their qualified "Class.Method" name. An unknown name throws
        // EClassNotFound before any context is built.
        const MethodRegistry::Entry* entry = m_registry.find(method);
        if (!entry)
            throw mv::EClassNotFound(method);
        // The invoker is moved into the context. The handler can then call it back synchronously
        // while it runs, which is how upload progress reaches the test lambdas.
        CallContext context(m_joao, entry->info, inputs, std::move(invoker));
        // The handler runs on the calling thread. Any exception it throws reaches the test
        // unchanged, and the refusal tests rely on this.
        entry->handler(context);
        // Only the output whose direction is Return counts, and the first such output wins. A
        // method that sets none yields an invalid QVariant.
        for (const auto& [param, value] : context.outputs()) {
            if (param.dir == ParamDir::Return)
                return value.value;
        }
        return {};
    }
    qint64 increment(const QString& table, const QString& column)
    {
        // The table name may carry a ";N" suffix, which reserves a key within master row N instead
        // of across the whole table.
        return call(QStringLiteral("TSMSistema.GetIncremento"),
                    {{QStringLiteral("pNomeTabela"), text(table)}, {QStringLiteral("pNomeCampoInc"), text(column)}})
            .toLongLong();
    }
    void upload(const QString& table, const QString& guid, const QString& name, const QByteArray& content,
                CallContext::CallbackInvoker invoker = {})
    {
        // All four named inputs are always sent. The file content travels as a Stream-typed value.
        Inputs in = {{QStringLiteral("pNomeTabela"), text(table)},
                     {QStringLiteral("pGuidArquivo"), text(guid)},
                     {QStringLiteral("pNomeArquivo"), text(name)},
                     {QStringLiteral("pArquivo"), {ValueType::Stream, content}}};
        if (invoker)
            in.append({QStringLiteral("pCallback"), {ValueType::Callback, QStringLiteral("pCallback")}});
        call(QStringLiteral("TSMSistema.UploadAnexoStream"), in, std::move(invoker));
    }
    QJsonArray download(const QString& table, const QString& guid)
    {
        const QVariant v = call(QStringLiteral("TSMSistema.DownloadAnexo"),
                                {{QStringLiteral("pNomeTabela"), text(table)}, {QStringLiteral("pGuidArquivo"), text(guid)}});
        // The Return value holds a QJsonValue. Converted to an array it is [byte list text, size,
        // file name].
        return v.value<QJsonValue>().toArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_service = m_db.open();
        // The methods must be registered before any call(), because call() looks every name up in
        // m_registry.
        m_service->registerMethods(m_registry);
        // These detail rows give master 57 codes 1 and 2 and master 58 code 5. TQUERY_GRADE gets
        // text keys '9' and '10', whose largest value is '9' when compared as text and 10 when
        // compared as numbers.
        m_db.exec(QStringLiteral("INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO) VALUES (1, 57, 1), (1, 57, 2), (1, 58, 5);"
                                 "INSERT INTO TQUERY_GRADE (ID) VALUES ('9'), ('10');"));
    }

    void keepAliveOpenToRestrictedSessions()
    {
        // Only KeepAlive is open to restricted sessions, and GetIncremento serves as a method that
        // is closed to them.
        QVERIFY(m_registry.find(QStringLiteral("TSMSistema.KeepAlive"))->info.allowRestricted);
        QVERIFY(!m_registry.find(QStringLiteral("TSMSistema.GetIncremento"))->info.allowRestricted);
        // KeepAlive sets no Return output, so call() gives an invalid QVariant.
        QVERIFY(!call(QStringLiteral("TSMSistema.KeepAlive"), {}).isValid());
    }

    void incrementReservesEveryCall()
    {
        // Above the largest stored key, and never the same value twice.
        QCOMPARE(increment(QStringLiteral("TZM_TESTE_MESTRE"), QStringLiteral("CODIGO")), 11);
        // The lower-case names reach the same counter, so this reservation follows 11 with 12.
        QCOMPARE(increment(QStringLiteral("tzm_teste_mestre"), QStringLiteral("codigo")), 12);
        // Rows stored meanwhile push the counter past them.
        m_db.exec(QStringLiteral("INSERT INTO TZM_TESTE_MESTRE (COD_EMPRESA, CODIGO, NOME) VALUES (1, 40, 'X')"));
        // The new reservation is one above whichever is larger, the counter (12) or the largest
        // stored key (40). So 40 gives 41.
        QCOMPARE(increment(QStringLiteral("TZM_TESTE_MESTRE"), QStringLiteral("CODIGO")), 41);
        // A text key holding digits counts by number ('10' > '9').
        QCOMPARE(increment(QStringLiteral("TQUERY_GRADE"), QStringLiteral("ID")), 11);
    }

    void incrementPerMasterRow()
    {
        QCOMPARE(increment(QStringLiteral("TOS_AUX;57"), QStringLiteral("CODIGO")), 3);
        QCOMPARE(increment(QStringLiteral("TOS_AUX;58"), QStringLiteral("CODIGO")), 6);
        QCOMPARE(increment(QStringLiteral("TOS_AUX;59"), QStringLiteral("CODIGO")), 1);
        QCOMPARE(increment(QStringLiteral("TOS_AUX;57"), QStringLiteral("CODIGO")), 4);
        QCOMPARE(increment(QStringLiteral("TOS_AUX;59"), QStringLiteral("CODIGO")), 2);
    }

    void incrementRefusesBadNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // Each row must throw EDatabaseError. A ";" suffix that is not a number, or a scope on a
        // table with no master row, is refused just like an unknown name.
        QTest::newRow("statement in the table") << "TOS;DROP TABLE TOS" << "CODIGO";
        QTest::newRow("statement in the column") << "TOS" << "CODIGO) FROM CSENHA --";
        QTest::newRow("unknown table") << "TNAO_EXISTE" << "CODIGO";
        QTest::newRow("unknown column") << "TOS" << "NAO_EXISTE";
        QTest::newRow("scope not a number") << "TOS_AUX;abc" << "CODIGO";
        QTest::newRow("table without scope") << "TZM_TESTE_MESTRE;1" << "CODIGO";
    }
    void incrementRefusesBadNames()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, increment(table, column));
        // The injected "DROP TABLE TOS" must not have run, so the TOS table still exists after the
        // refusal.
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'TOS'")).toInt(), 1);
    }

    void incrementOnlyOfGeneratedKeys_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("secret column") << "CSENHA" << "CHAVE_API";
        QTest::newRow("password digest") << "CSENHA" << "SENHA";
        QTest::newRow("integer column that is no key") << "CSENHA" << "COD_DEPARTAMENTO";
        QTest::newRow("key of a table without generated keys") << "TKPI" << "ANO";
        QTest::newRow("text key of a provider's table") << "TINI" << "CHAVE";
    }
    void incrementOnlyOfGeneratedKeys()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        // Both columns are filled with numeric values first. The refusal therefore has to come
        // from the column not being a generated key, not from its contents failing to count.
        m_db.exec(QStringLiteral("UPDATE CSENHA SET CHAVE_API = '41', COD_DEPARTAMENTO = 7"));
        try {
            increment(table, column);
            QFAIL("counted");
        } catch (const mv::EDatabaseError& e) {
            // The message names the column and the table, in that order of the arg() placeholders.
            QCOMPARE(e.message(), QStringLiteral("O campo %1 da tabela %2 não é um código gerado pelo servidor.").arg(column, table));
        }
        // A refused pair must leave no counter row in TINCREMENTO.
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM TINCREMENTO WHERE TABELA = '%1' AND CAMPO = '%2'")
                                 .arg(table, column))
                     .toInt(),
                 0);
        // The keys the client does generate still count.
        QVERIFY(increment(QStringLiteral("CSENHA"), QStringLiteral("CODIGO")) > 9004);
    }

    void incrementUnderConcurrency()
    {
        // The first reservation is made before the threads start, so the threaded ones must begin
        // exactly at start + 1.
        const qint64 start = increment(QStringLiteral("TZM_TESTE_ITEM"), QStringLiteral("CODIGO"));
        constexpr int threads = 8, calls = 25;
        // Each thread writes only to its own inner vector, so the push_back calls need no lock.
        std::vector<std::vector<qint64>> got(threads), scoped(threads);
        std::vector<std::thread> pool;
        std::atomic<int> failures = 0;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                try {
                    for (int i = 0; i < calls; ++i) {
                        got[size_t(t)].push_back(increment(QStringLiteral("TZM_TESTE_ITEM"), QStringLiteral("CODIGO")));
                        scoped[size_t(t)].push_back(increment(QStringLiteral("TOS_AUX;90"), QStringLiteral("CODIGO")));
                    }
                } catch (...) {
                    ++failures;
                }
            });
        }
        for (auto& th : pool)
            th.join();
        QCOMPARE(failures.load(), 0);
        // 8 threads × 25 calls makes 200 values per counter. A set of 200 distinct values spanning
        // exactly first..first+199 proves there are no duplicates and no gaps. For example, start
        // 5 means 6..205.
        for (const auto* lists : {&got, &scoped}) {
            std::set<qint64> all;
            for (const auto& l : *lists)
                all.insert(l.begin(), l.end());
            QCOMPARE(all.size(), size_t(threads * calls));
            // The scoped counter uses master row 90, which has no detail rows, so it starts at 1.
            const qint64 first = lists == &got ? start + 1 : 1;
            QCOMPARE(*all.begin(), first);
            QCOMPARE(*all.rbegin(), first + threads * calls - 1);
        }
    }

    void uploadReportsProgressAndDownloads()
    {
        QByteArray content(300 * 1024, Qt::Uninitialized);
        // A fixed seed makes the 300 KiB of random bytes the same on every run.
        QRandomGenerator gen(7);
        for (char& c : content)
            c = char(gen.bounded(256));
        QList<qint64> progress;
        // The name is sent with a Windows path. The download returns only "peça 01.pdf", so the
        // stored name keeps just the last path component.
        upload(kTable, kGuid, QStringLiteral("C:\\Projetos\\peça 01.pdf"), content, [&](const QString& param, const QJsonValue& arg) {
            // QCOMPARE returns void on failure, but the outer lambda must return a QJsonValue. The
            // check is therefore wrapped in an immediately called void lambda.
            [&] { QCOMPARE(param, QStringLiteral("pCallback")); }();
            progress << qint64(arg.toObject().value(QStringLiteral("recebidos")).toDouble());
            return QJsonValue(true);
        });
        // Progress must arrive in at least two reports that never go down, and the last report
        // must equal the full size.
        QVERIFY(progress.size() >= 2);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(progress.last(), qint64(content.size()));

        // The download uses the lower-cased kGuid, so the identifier matches whatever its letter
        // case.
        const QJsonArray file = download(kTable, kGuid.toLower());
        QCOMPARE(file.size(), 3);
        QCOMPARE(file.at(1).toInteger(), qint64(content.size()));
        QCOMPARE(file.at(2).toString(), QStringLiteral("peça 01.pdf"));
        QCOMPARE(bytesOf(file), content);
    }

    void uploadNeverReplacesAFile()
    {
        const QString guid = QStringLiteral("33333333333333333333333333333333");
        upload(kTable, guid, QStringLiteral("primeiro.txt"), QByteArray("original"));
        try {
            // A second upload under the same identifier, even in another letter case, is refused.
            // The checks after it confirm that the first file's content and name are unchanged.
            upload(kTable, guid.toLower(), QStringLiteral("outro.txt"), QByteArray("substituto"));
            QFAIL("replaced");
        } catch (const mv::EDatabaseError& e) {
            QCOMPARE(e.message(), QStringLiteral("Já existe um anexo com este identificador; envie o arquivo com um "
                                                 "identificador novo."));
        }
        const QJsonArray file = download(kTable, guid);
        QCOMPARE(bytesOf(file), QByteArray("original"));
        QCOMPARE(file.at(2).toString(), QStringLiteral("primeiro.txt"));
    }

    void slowUploadBesideAnotherWrite()
    {
        // The client takes its time over the progress reports; another user's write meanwhile
        // must not wait for it (nor fail with "database is locked").
        std::atomic<bool> reporting = false;
        std::thread slow([&] {
            upload(kTable, QStringLiteral("44444444444444444444444444444444"), QStringLiteral("lento.bin"),
                   QByteArray(256 * 1024, 'x'), [&](const QString&, const QJsonValue&) {
                       // exchange() makes only the first progress report sleep for 1.5 s and
                       // raises the flag the main thread waits on.
                       if (!reporting.exchange(true))
                           QThread::msleep(1500);
                       return QJsonValue(true);
                   });
        });
        QElapsedTimer waited;
        // The main thread polls until the upload is inside its slow callback, so the timed write
        // below overlaps the pending upload.
        while (!reporting && waited.elapsed() < 5000)
            QThread::msleep(5);
        QVERIFY(reporting);
        QElapsedTimer timer;
        timer.start();
        increment(QStringLiteral("TZM_TESTE_MESTRE"), QStringLiteral("CODIGO"));
        const qint64 elapsed = timer.elapsed();
        slow.join();
        // Under 1 s means the increment did not wait for the 1.5 s the upload spends in its
        // callback.
        QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
        // The slow upload must still store all 256 KiB.
        QCOMPARE(bytesOf(download(kTable, QStringLiteral("44444444444444444444444444444444"))).size(), 256 * 1024);
    }

    void downloadsShareABudget()
    {
        // The budget allows 100 bytes in use at once. A Hold keeps its bytes until it is
        // destroyed.
        ByteBudget budget(100);
        {
            const ByteBudget::Hold first = budget.take(60, std::chrono::milliseconds(10));
            // 60 + 50 exceeds 100, so this take gives up after its 50 ms wait and throws.
            QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, budget.take(50, std::chrono::milliseconds(50)));
            // 60 + 40 fills the budget exactly, and that is allowed.
            const ByteBudget::Hold second = budget.take(40, std::chrono::milliseconds(10));
            QCOMPARE(budget.inUse(), qint64(100));
        }
        // Leaving the block destroys both Holds, which returns every byte.
        QCOMPARE(budget.inUse(), qint64(0));
        // A file larger than the whole budget goes alone, and others wait for it.
        std::optional<ByteBudget::Hold> large(budget.take(150, std::chrono::milliseconds(10)));
        std::thread later([&] { QThread::msleep(100); large.reset(); });
        QElapsedTimer timer;
        timer.start();
        // This request waits until the 150-byte hold is released after about 100 ms. The 80 ms
        // bound leaves room for timer slack.
        const ByteBudget::Hold small = budget.take(1, std::chrono::milliseconds(5000));
        QVERIFY(timer.elapsed() >= 80);
        later.join();
        try {
            ByteBudget busy(10);
            const ByteBudget::Hold held = busy.take(10, std::chrono::milliseconds(10));
            // With the whole budget held, even 1 byte times out after 10 ms, and the message asks
            // the client to retry.
            busy.take(1, std::chrono::milliseconds(10));
            QFAIL("taken");
        } catch (const mv::EDatabaseError& e) {
            QCOMPARE(e.message(), QStringLiteral("Servidor ocupado, tente novamente em instantes."));
        }
    }

    void fileArrayForm_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        // Bytes are written in decimal as unsigned values, so 0xFF appears as 255. An empty file
        // gives an empty string.
        QTest::newRow("three bytes") << QByteArray("ABC") << "65, 66, 67";
        QTest::newRow("extremes") << QByteArray("\x00\xff\x0a", 3) << "0, 255, 10";
        QTest::newRow("empty file") << QByteArray() << "";
    }
    void fileArrayForm()
    {
        QFETCH(QByteArray, content);
        static int files = 0;
        // 31 'A's plus the row counter (1 to 3) make a fresh 32-hex-digit identifier for each data
        // row, so no upload collides with a stored one.
        const QString guid = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA") + QString::number(++files);
        upload(QStringLiteral("TPRO_PRO_ANEXOS"), guid, QStringLiteral("a.txt"), content);
        const QJsonArray file = download(QStringLiteral("TPRO_PRO_ANEXOS"), guid);
        QFETCH(QString, text);
        // The size is compared as a double because JSON numbers are doubles.
        QCOMPARE(file, (QJsonArray{text, double(content.size()), QStringLiteral("a.txt")}));
    }

    void cloneCopiesUnderNewId()
    {
        const QByteArray content("conteudo do desenho");
        const QString original = QStringLiteral("11111111111111111111111111111111");
        upload(QStringLiteral("TOS_AUX_DESENHOS"), original, QStringLiteral("d.dwg"), content);
        const QString copy = call(QStringLiteral("TSMSistema.ClonarAnexo"),
                                  {{QStringLiteral("pNomeTabela"), text(QStringLiteral("TOS_AUX_DESENHOS"))},
                                   {QStringLiteral("pGuidArquivo"), text(original)}})
                                 .toString();
        // The clone gets a fresh identifier of 32 upper-case hex digits, and the content and file
        // name are copied over.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(copy).hasMatch());
        QVERIFY(copy != original);
        QCOMPARE(bytesOf(download(QStringLiteral("TOS_AUX_DESENHOS"), copy)), content);
        QCOMPARE(download(QStringLiteral("TOS_AUX_DESENHOS"), copy).at(2).toString(), QStringLiteral("d.dwg"));
    }

    void attachmentRefusals_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("guid");
        QTest::addColumn<QString>("message");
        // Identifiers are checked for exactly 32 hex digits, so a path or a 31-digit value is
        // refused before any file access.
        QTest::newRow("path as identifier") << "UploadAnexoStream" << kTable << "../../../../etc/passwd"
                                            << "Identificador de anexo inválido: deve ter 32 dígitos hexadecimais.";
        QTest::newRow("short identifier") << "DownloadAnexo" << kTable << kGuid.left(31)
                                          << "Identificador de anexo inválido: deve ter 32 dígitos hexadecimais.";
        // Tables outside the accepted attachment tables are refused by name, including names with
        // appended statements.
        QTest::newRow("unknown table") << "UploadAnexoStream" << "TNAO_EXISTE" << kGuid << "Tabela de anexos inválida: TNAO_EXISTE.";
        QTest::newRow("statement as table") << "DownloadAnexo" << "TOS_AUX_ANEXOS;DELETE" << kGuid
                                            << "Tabela de anexos inválida: TOS_AUX_ANEXOS;DELETE.";
        QTest::newRow("download of nothing") << "DownloadAnexo" << kTable << "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                             << "Anexo não encontrado no servidor.";
        QTest::newRow("clone of nothing") << "ClonarAnexo" << kTable << "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                          << "Anexo não encontrado no servidor.";
    }
    void attachmentRefusals()
    {
        QFETCH(QString, method);
        QFETCH(QString, table);
        QFETCH(QString, guid);
        QFETCH(QString, message);
        try {
            // The same four inputs go to every method, whichever of them it reads.
            call(QStringLiteral("TSMSistema.") + method,
                 {{QStringLiteral("pNomeTabela"), text(table)}, {QStringLiteral("pGuidArquivo"), text(guid)},
                  {QStringLiteral("pNomeArquivo"), text(QStringLiteral("x.txt"))}, {QStringLiteral("pArquivo"), {ValueType::Stream, QByteArray("x")}}});
            QFAIL("no refusal");
        } catch (const mv::EDatabaseError& e) {
            QCOMPARE(e.message(), message);
        }
    }

    void failedUploadStoresNothing()
    {
        const QString guid = QStringLiteral("22222222222222222222222222222222");
        // The callback throwing ERemoteError aborts the upload. The exception reaches the caller
        // as ERemoteError, not as a database error.
        QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, upload(kTable, guid, QStringLiteral("x.bin"), QByteArray(200 * 1024, 'x'),
                                                          [](const QString&, const QJsonValue&) -> QJsonValue {
                                                              throw mv::ERemoteError(QStringLiteral("cancelado"));
                                                          }));
        // The aborted upload must leave nothing stored under its identifier, so the download
        // reports that nothing was found.
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, download(kTable, guid));
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError,
                                 upload(kTable, guid, QStringLiteral("grande.bin"), QByteArray(srv::MaxAttachmentBytes + 1, 'x')));
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, download(kTable, guid));
    }
};

// Runs the slots with a QCoreApplication and no GUI. The .moc include is required because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_DataMethods)
#include "tst_datamethods.moc"
