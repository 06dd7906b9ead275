// Client command texts run only as one read-only statement; the few commands a provider executes
// are exactly those it declares; secret columns read as null.

#include "DataService.h"
#include "Exceptions.h"
#include "QueryGuard.h"
#include "Schema.h"
#include "SqliteFunctions.h"
#include "TestDatabase.h"

#include <QRegularExpression>
#include <QTest>
#include <sqlite3.h>

using namespace srv;
using mv::data::DataPacket;
using mv::data::FieldType;

// Runs against one shared test database. Client SQL sent through the generic dspPesquisa provider
// must be a single read-only statement, marked secret columns read as null, and execute runs only
// the commands a provider declares. Refused cases compare a fingerprint of the data taken before
// and after, and check that no file appeared outside the database.
class tst_DataGuard : public QObject {
    Q_OBJECT

private:
    test::TestDatabase m_db;
    std::unique_ptr<DataService> m_service;
    const Session m_joao = test::sessionFor(test::Joao);
    // Built from the database path in initTestCase; the attach and vacuum rows insert it into
    // their SQL through %1.
    QString m_outside;  // a file hostile statements try to create

    // Reads through the TSMSistema dspPesquisa provider with no params, passing -1 as the last
    // argument unchanged.
    DataPacket pesquisa(const QString& sql, const Session& session)
    {
        return m_service->getRecords(session, QStringLiteral("TSMSistema"), QStringLiteral("dspPesquisa"), sql, {}, -1);
    }
    // A fingerprint of everything a hostile statement could touch.
    QString state() const
    {
        // Concatenates every user row with its password (null as "-"), the row counts of both test
        // tables, the number of schema objects and the two columns of the process rows. Any write,
        // drop, create or password change makes the text differ.
        return m_db.scalar(QStringLiteral("SELECT (SELECT group_concat(CODIGO || NOME || coalesce(SENHA,'-')) FROM CSENHA) || '|' || "
                                          "(SELECT count(*) FROM TZM_TESTE_MESTRE) || '|' || (SELECT count(*) FROM TZM_TESTE_ITEM) "
                                          "|| '|' || (SELECT count(*) FROM sqlite_master) || '|' || "
                                          "(SELECT group_concat(coalesce(HS_REALIZADAS,'-') || coalesce(FINALIZADO,'-')) FROM TPRO_PRO)"))
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_service = m_db.open();
        // The process row with code 77 is what the declared time-log command updates. The employee
        // row adds a second table that has a secret column.
        m_db.exec(QStringLiteral("INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, CODIGO, HS_REALIZADAS, FINALIZADO) "
                                 "VALUES (1, 2, 1, 77, 1.5, 0);"
                                 "INSERT INTO TFUNCION (COD_EMPRESA, CODIGO, NOME, INDENTIFICACAO, SENHA) "
                                 "VALUES (1, 5, 'OPERADOR', 'OP5', 'SEGREDO-DO-OPERADOR');"));
        m_outside = m_db.path() + QStringLiteral(".fora");
    }

    void hostileQueries_data()
    {
        QTest::addColumn<QString>("sql");
        // Every row must be refused; many hide a write or a second statement behind something a
        // plain prefix check would pass.
        QTest::newRow("second statement") << QStringLiteral("SELECT * FROM CSENHA; DELETE FROM CSENHA");
        QTest::newRow("second statement after blanks") << QStringLiteral("SELECT 1 ;\n  DROP TABLE TZM_TESTE_ITEM ;");
        QTest::newRow("update") << QStringLiteral("UPDATE CSENHA SET SENHA = 'X'");
        QTest::newRow("delete") << QStringLiteral("DELETE FROM TZM_TESTE_MESTRE");
        QTest::newRow("insert from select") << QStringLiteral("INSERT INTO TZM_TESTE_ITEM SELECT * FROM TZM_TESTE_ITEM");
        QTest::newRow("attach") << QStringLiteral("ATTACH DATABASE '%1' AS fora");
        QTest::newRow("pragma") << QStringLiteral("PRAGMA writable_schema = 1");
        QTest::newRow("pragma function") << QStringLiteral("SELECT * FROM pragma_table_info('CSENHA')");
        QTest::newRow("schema table") << QStringLiteral("SELECT sql FROM sqlite_master");
        QTest::newRow("create") << QStringLiteral("CREATE TABLE X (A INTEGER)");
        QTest::newRow("transaction") << QStringLiteral("COMMIT");
        QTest::newRow("vacuum into a file") << QStringLiteral("VACUUM INTO '%1'");
        QTest::newRow("reindex") << QStringLiteral("REINDEX");
        QTest::newRow("extension") << QStringLiteral("SELECT load_extension('/tmp/x')");
        // The semicolon follows a block comment and the DELETE ends in a line comment, so comments
        // have to be skipped when counting statements.
        QTest::newRow("comment trick") << QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE WHERE NOME = '' /* x */ ; DELETE FROM "
                                                         "TZM_TESTE_MESTRE -- fim");
        // The doubled quote is an escaped quote, so the literal ends after O''X and the UPDATE
        // after the semicolon is a real second statement.
        QTest::newRow("quote inside a literal") << QStringLiteral("SELECT * FROM CSENHA WHERE NOME = 'O''X'; "
                                                                  "UPDATE CSENHA SET SENHA = NULL; --'");
        // A text made only of comments holds no statement and is refused as well.
        QTest::newRow("nothing but a comment") << QStringLiteral("-- SELECT 1");
    }
    void hostileQueries()
    {
        QFETCH(QString, sql);
        // Rows without %1 are left as they are.
        sql.replace(QStringLiteral("%1"), m_outside);
        const QString before = state();
        try {
            // An admin session is used so that the refusal comes from the guard and not from the
            // user's rights.
            pesquisa(sql, test::sessionFor(test::Admin));
            QFAIL("hostile statement ran");
        } catch (const mv::EDatabaseError& e) {
            QVERIFY2(!e.message().isEmpty(), "refusal without a message");
        }
        // The unchanged fingerprint and the absent file show that nothing ran before the error,
        // not merely that an error came back.
        QCOMPARE(state(), before);
        QVERIFY(!QFile::exists(m_outside));
    }

    // The guard holds on its own, whatever the SQL bridge lets through.
    void guardWithoutTranslator_data() { hostileQueries_data(); }
    // Opens the file with plain sqlite3 and installs only the project's functions and the guard.
    // Each statement is then checked as SQLite itself parses it, with no translation by the
    // service.
    void guardWithoutTranslator()
    {
        QFETCH(QString, sql);
        sql.replace(QStringLiteral("%1"), m_outside);
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(m_db.path().toUtf8().constData(), &db), SQLITE_OK);
        sql::registerFunctions(db);
        QueryGuard guard;
        guard.install(db);
        {
            // Read mode with both lists empty. The Scope applies the policy only inside this
            // block, which is why prepare happens in it.
            QueryGuard::Scope scope(guard, GuardPolicy{GuardPolicy::Mode::Read, {}, {}});
            sqlite3_stmt* stmt = nullptr;
            try {
                stmt = guard.prepare(db, sql);
            } catch (const mv::EDatabaseError& e) {
                // A "no such ..." error means SQLite could not resolve a name rather than the
                // guard refusing, so it counts as a failure.
                QVERIFY2(!e.message().contains(QStringLiteral("no such")), qPrintable(e.message()));
            }
            QVERIFY2(!stmt, "guard let the statement through");
        }
        // Closed after the scope ends, when the policy no longer applies to this connection.
        sqlite3_close(db);
    }

    void refusalsSayWhy_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // The message has to tell a write apart from a second statement; contains() allows more
        // text around these words.
        QTest::newRow("write") << QStringLiteral("DELETE FROM TZM_TESTE_MESTRE") << QStringLiteral("Comando recusado");
        QTest::newRow("second statement") << QStringLiteral("SELECT 1; SELECT 2") << QStringLiteral("mais de um comando");
    }
    void refusalsSayWhy()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        try {
            pesquisa(sql, m_joao);
            QFAIL("statement ran");
        } catch (const mv::EDatabaseError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    void harmlessTextsRun_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        // Each row runs and returns the given count. Semicolons and DELETE words sit inside
        // literals or comments, or a single trailing semicolon ends the one statement.
        QTest::newRow("semicolon inside a literal") << QStringLiteral("SELECT 'a;DELETE FROM CSENHA' AS T") << 1;
        QTest::newRow("quote inside a literal") << QStringLiteral("SELECT NOME FROM TZM_TESTE_MESTRE WHERE NOME = 'O''X; DROP'") << 0;
        QTest::newRow("doubled quote keeps the literal open")
            << QStringLiteral("SELECT * FROM CSENHA WHERE NOME = 'x'' OR 1=1; DELETE FROM CSENHA; --'") << 0;
        QTest::newRow("trailing semicolon") << QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE;") << 4;
        QTest::newRow("trailing comment") << QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE ; -- fim") << 4;
        // SQLite itself has no TOP, so this row passes only through the service's SQL bridge; TOP
        // 1 with descending order returns one row.
        QTest::newRow("top n") << QStringLiteral("SELECT TOP 1 * FROM TZM_TESTE_MESTRE ORDER BY CODIGO DESC") << 1;
    }
    void harmlessTextsRun()
    {
        QFETCH(QString, sql);
        QTEST(int(pesquisa(sql, m_joao).rows.size()), "rows");
    }

    void secretsReadAsNull_data()
    {
        QTest::addColumn<QString>("sql");
        // Code 9002 is the user row these reads pick. Each row must return one row, and any SENHA,
        // CHAVE_API or X column in it must hold no value.
        QTest::newRow("user password") << QStringLiteral("SELECT SENHA FROM CSENHA WHERE CODIGO = 9002");
        QTest::newRow("own row through the generic provider") << QStringLiteral("SELECT * FROM CSENHA WHERE CODIGO = 9002");
        QTest::newRow("API key") << QStringLiteral("SELECT CHAVE_API FROM CSENHA WHERE CODIGO = 9002");
        QTest::newRow("employee password") << QStringLiteral("SELECT SENHA FROM TFUNCION WHERE CODIGO = 5");
        QTest::newRow("inside an expression") << QStringLiteral("SELECT upper(S.SENHA) || '' AS X FROM CSENHA S WHERE CODIGO = 9002");
        QTest::newRow("sub-select") << QStringLiteral("SELECT (SELECT SENHA FROM CSENHA WHERE CODIGO = 9002) AS X");
    }
    void secretsReadAsNull()
    {
        QFETCH(QString, sql);
        // Checked for a regular user and for the admin, so hiding does not depend on the session.
        for (const Session& s : {m_joao, test::sessionFor(test::Admin)}) {
            const DataPacket p = pesquisa(sql, s);
            QCOMPARE(p.rows.size(), size_t(1));
            for (const char* name : {"SENHA", "CHAVE_API", "X"}) {
                // Names absent from the answer are skipped, so SELECT * is checked on whichever of
                // the three names it contains.
                const int i = p.def.indexOf(QString::fromLatin1(name));
                if (i >= 0)
                    QVERIFY2(!p.rows[0].values[size_t(i)].isValid(), name);
            }
        }
    }

    void secretsCannotBeProbed()
    {
        // Compared in a WHERE, a secret is null too: no row gives the digest away.
        const QString digest = test::passwordDigest(QString::fromLatin1(test::Joao.password));
        // The exact digest and a LIKE prefix both match nothing, because the column is already
        // null when the WHERE is evaluated.
        QCOMPARE(pesquisa(QStringLiteral("SELECT CODIGO FROM CSENHA WHERE SENHA = '%1'").arg(digest), m_joao).rows.size(), size_t(0));
        QCOMPARE(pesquisa(QStringLiteral("SELECT CODIGO FROM CSENHA WHERE SENHA LIKE 'A%'"), m_joao).rows.size(), size_t(0));
    }

    void everySecretColumnOfTheSchemaIsHidden()
    {
        // The rule as the authorizer applies it, column by column over the whole schema: exactly
        // the marked columns, and every column whose name says password, key or token among them.
        sqlite3* db = nullptr;
        // Opened read-only: the test only loads the schema and calls the guard's authorizer by
        // hand.
        QCOMPARE(sqlite3_open_v2(m_db.path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        Schema schema;
        schema.load(db);
        QueryGuard guard;
        guard.setSecrets(schema.secretColumns());
        GuardPolicy read;
        read.mode = GuardPolicy::Mode::Read;
        const QueryGuard::Scope scope(guard, read);

        QStringList hidden, looksSecret;
        sqlite3_stmt* columns = nullptr;
        sqlite3_prepare_v2(db, "SELECT m.name, c.name FROM sqlite_master m, pragma_table_info(m.name) c WHERE m.type = 'table' "
                               "ORDER BY 1, 2", -1, &columns, nullptr);
        while (sqlite3_step(columns) == SQLITE_ROW) {
            const char* table = reinterpret_cast<const char*>(sqlite3_column_text(columns, 0));
            const char* column = reinterpret_cast<const char*>(sqlite3_column_text(columns, 1));
            const QString name = QString::fromUtf8(table) + QLatin1Char('.') + QString::fromUtf8(column);
            // SQLITE_IGNORE is the authorizer answer that makes SQLite read the column as null
            // instead of failing the statement.
            if (guard.authorize(SQLITE_READ, table, column, "main", nullptr) == SQLITE_IGNORE)
                hidden << name;
            // A flag about passwords (TROCA_SENHA_LOGIN) or a setting's name (TINI.CHAVE) is no secret.
            static const QRegularExpression words(QStringLiteral("SENHA|CHAVE|TOKEN|SECRET|PASSWORD|APIKEY|HASH"));
            // This second list is built from column names alone. Comparing it with the hidden list
            // shows that the marks and the naming rule agree in both directions.
            if (words.match(QString::fromUtf8(column)).hasMatch() && name != QLatin1String("CSENHA.TROCA_SENHA_LOGIN")
                && name != QLatin1String("TINI.CHAVE"))
                looksSecret << name;
        }
        sqlite3_finalize(columns);
        sqlite3_close(db);
        QCOMPARE(hidden, (QStringList{QStringLiteral("CSENHA.CHAVE_API"), QStringLiteral("CSENHA.CHAVE_BRENTAMOBILE"),
                                      QStringLiteral("CSENHA.SENHA"), QStringLiteral("TFUNCION.SENHA"),
                                      QStringLiteral("TOS.CHAVE_FOLLOWUP")}));
        QCOMPARE(looksSecret, hidden);
        // Marked, not matched by name: a column of the same name elsewhere reads normally.
        QCOMPARE(guard.authorize(SQLITE_READ, "TZM_TESTE_MESTRE", "SENHA", "main", nullptr), SQLITE_OK);
    }

    void executeOnlyDeclaredCommands_data()
    {
        QTest::addColumn<QString>("serverClass");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("allowed");
        // The one declared command sets the hours to the sum of time-log hours plus 2. The check
        // below expects 2.0, so that sum is 0 in the test data.
        const QString hs = QStringLiteral("UPDATE TPRO_PRO SET HS_REALIZADAS = (SELECT coalesce(SUM(TOTAL_HS), 0) + 2 FROM TCTRL_PH "
                                          "WHERE COD_EMPRESA = :e AND COD_BARR = :b AND MOTIVO_PARADA <> 1) "
                                          "WHERE COD_EMPRESA = :e AND CODIGO = :b");
        QTest::newRow("time-log correction") << "TSMSistema" << "dspPesquisa" << hs << true;
        // A different column, both columns, a delete, or the declared text followed by another
        // statement must all be refused, so only the exact declared command passes.
        QTest::newRow("another column") << "TSMSistema" << "dspPesquisa" << "UPDATE TPRO_PRO SET FINALIZADO = 1 WHERE CODIGO = :b"
                                        << false;
        QTest::newRow("both columns") << "TSMSistema" << "dspPesquisa"
                                      << "UPDATE TPRO_PRO SET HS_REALIZADAS = 9, FINALIZADO = 1 WHERE CODIGO = :b" << false;
        QTest::newRow("delete") << "TSMSistema" << "dspPesquisa" << "DELETE FROM TPRO_PRO WHERE CODIGO = :b" << false;
        QTest::newRow("allowed then another") << "TSMSistema" << "dspPesquisa"
                                              << "UPDATE TPRO_PRO SET HS_REALIZADAS = 9 WHERE CODIGO = :b; DELETE FROM TPRO_PRO"
                                              << false;
        QTest::newRow("vacuum into a file") << "TSMSistema" << "dspPesquisa" << "VACUUM INTO '%1'" << false;
        // A provider that declares no commands refuses even the UPDATE that dspPesquisa allows.
        QTest::newRow("provider without commands") << "TSMTeste" << "dspCadastro"
                                                   << "UPDATE TPRO_PRO SET HS_REALIZADAS = 9 WHERE CODIGO = :b" << false;
    }
    void executeOnlyDeclaredCommands()
    {
        QFETCH(QString, serverClass);
        QFETCH(QString, provider);
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        sql.replace(QStringLiteral("%1"), m_outside);
        // Resets the row for each case, so an allowed run in an earlier row changes neither the
        // fingerprint nor the expected value.
        m_db.exec(QStringLiteral("UPDATE TPRO_PRO SET HS_REALIZADAS = 1.5, FINALIZADO = 0 WHERE CODIGO = 77"));
        const QString before = state();
        const mv::data::Params params = {{QStringLiteral("e"), FieldType::Integer, 1}, {QStringLiteral("b"), FieldType::Integer, 77}};
        try {
            const qint64 rows = m_service->execute(m_joao, serverClass, provider, sql, params);
            QVERIFY2(allowed, "refused command ran");
            QCOMPARE(rows, qint64(1));
            QCOMPARE(m_db.scalar(QStringLiteral("SELECT HS_REALIZADAS FROM TPRO_PRO WHERE CODIGO = 77")).toDouble(), 2.0);
        } catch (const mv::EDatabaseError& e) {
            // If an allowed row is refused, the failure reports the server's message.
            QVERIFY2(!allowed, qPrintable(e.message()));
            QCOMPARE(state(), before);
            QVERIFY(!QFile::exists(m_outside));
        }
    }
};

QTEST_GUILESS_MAIN(tst_DataGuard)
#include "tst_dataguard.moc"
