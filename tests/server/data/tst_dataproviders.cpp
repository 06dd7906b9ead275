// The provider contract: default query or the client's SELECT, packet records, parameters,
// nested details at two levels, field metadata, and the logged-in user's own row.

#include "DataService.h"
#include "DateTimeValue.h"
#include "Exceptions.h"
#include "PacketCodec.h"
#include "TestDatabase.h"

#include <QTest>

using namespace srv;
using mv::data::DataPacket;
using mv::data::FieldType;

Q_DECLARE_METATYPE(FieldType)

class tst_DataProviders : public QObject {
    Q_OBJECT

private:
    test::TestDatabase m_db;
    std::unique_ptr<DataService> m_service;
    const Session m_joao = test::sessionFor(test::Joao);

    // An empty sql makes the provider run its default query. packetRecords -1 asks for all rows, 0
    // for the structure only, and N for at most N rows.
    DataPacket cadastro(const QString& sql, int packetRecords, const mv::data::Params& params = {})
    {
        return m_service->getRecords(m_joao, QStringLiteral("TSMTeste"), QStringLiteral("dspCadastro"), sql, params,
                                     packetRecords);
    }
    static QVariant value(const DataPacket& p, size_t row, const char* field)
    {
        // The field is found by name in the packet definition, and its index selects the value in
        // the row.
        return p.rows.at(row).values.at(size_t(p.def.indexOf(QString::fromLatin1(field))));
    }

private Q_SLOTS:
    void initTestCase() { m_service = m_db.open(); }

    void packetRecords_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("packetRecords");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("complete");
        // The default query selects company 1, which has three master rows.
        QTest::newRow("default, all") << QString() << -1 << 3 << true;
        QTest::newRow("default, structure only") << QString() << 0 << 0 << false;
        QTest::newRow("default, one row") << QString() << 1 << 1 << false;
        // A limit equal to the row count still reports complete. Completeness means no row was
        // left out, not that the limit was reached.
        QTest::newRow("default, limit equals count") << QString() << 3 << 3 << true;
        QTest::newRow("client select replaces default") << QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE WHERE CODIGO = 10")
                                                        << -1 << 1 << true;
        QTest::newRow("client select, nothing found") << QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE WHERE CODIGO = -1")
                                                      << 1 << 0 << true;
    }
    void packetRecords()
    {
        QFETCH(QString, sql);
        QFETCH(int, packetRecords);
        const DataPacket p = cadastro(sql, packetRecords);
        QTEST(int(p.rows.size()), "rows");
        QTEST(p.complete, "complete");
    }

    void nestedDetails()
    {
        // Also when the client sent its own SELECT: the details come inside each master row.
        for (const QString& sql : {QString(), QStringLiteral("select * from TZM_TESTE_MESTRE where COD_EMPRESA = 1")}) {
            const DataPacket p = cadastro(sql, -1);
            const int items = p.def.indexOf(u"qryItens");
            QVERIFY(items >= 0);
            // A detail appears as a DataSet field. Its nested definition describes the detail
            // table and can itself hold a further DataSet field.
            const auto& itemField = p.def.fields[items];
            QCOMPARE(itemField.type, FieldType::DataSet);
            QVERIFY(itemField.nested);
            QCOMPARE(itemField.nested->table, QStringLiteral("TZM_TESTE_ITEM"));
            const int subs = itemField.nested->indexOf(u"qrySubItens");
            QVERIFY(subs >= 0);
            QCOMPARE(itemField.nested->fields[subs].nested->table, QStringLiteral("TZM_TESTE_SUBITEM"));

            QCOMPARE(p.rows.size(), size_t(3));
            // nested[0] holds the item rows belonging to this master row, one list for each
            // DataSet field of the master.
            QCOMPARE(p.rows[0].nested.size(), size_t(1));
            QCOMPARE(p.rows[0].nested[0].size(), size_t(0));     // master 1: no items
            const auto& moldeItems = p.rows[1].nested[0];        // master 2: two items, first with two sub-items
            QCOMPARE(moldeItems.size(), size_t(2));
            const int descricao = itemField.nested->indexOf(u"DESCRICAO");
            QCOMPARE(moldeItems[0].values[size_t(descricao)].toString(), QStringLiteral("ITEM A"));
            QCOMPARE(moldeItems[0].nested[0].size(), size_t(2));
            QCOMPARE(moldeItems[1].nested[0].size(), size_t(0));
            QCOMPARE(p.rows[2].nested[0].size(), size_t(1));     // master 3: its own item only
        }
    }

    void structureOnlyCarriesNestedStructure()
    {
        // Even with no rows, the definition must carry both levels of detail structure and the
        // item field's two link entries.
        const DataPacket p = cadastro(QString(), 0);
        QVERIFY(p.rows.empty());
        const int items = p.def.indexOf(u"qryItens");
        QVERIFY(items >= 0);
        QVERIFY(p.def.fields[items].nested->indexOf(u"qrySubItens") >= 0);
        QCOMPARE(p.def.fields[items].link.size(), 2);
    }

    void clientSelectWithoutLinkFieldHasNoDetails()
    {
        // The SELECT leaves out the columns the details link on. The detail list is still present
        // for the row, but it stays empty.
        const DataPacket p = cadastro(QStringLiteral("SELECT NOME FROM TZM_TESTE_MESTRE WHERE CODIGO = 2"), -1);
        QCOMPARE(p.rows.size(), size_t(1));
        QCOMPARE(p.rows[0].nested[0].size(), size_t(0));
    }

    void params()
    {
        // The declared default (company 1) unless the client sends the parameter; names ignore case.
        QCOMPARE(cadastro(QString(), -1).rows.size(), size_t(3));
        // "cod_empresa" matches the declared parameter regardless of case, and company 2 has
        // exactly one master row.
        const DataPacket other = cadastro(QString(), -1, {{QStringLiteral("cod_empresa"), FieldType::Integer, 2}});
        QCOMPARE(other.rows.size(), size_t(1));
        QCOMPARE(value(other, 0, "NOME").toString(), QStringLiteral("OUTRA EMPRESA"));

        // ":Incremento" in the SQL is bound from the parameter sent as "INCREMENTO", so names
        // match regardless of case.
        const DataPacket byKey = cadastro(QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE T WHERE (T.CODIGO = :Incremento)"), 1,
                                          {{QStringLiteral("INCREMENTO"), FieldType::Integer, 3}});
        QCOMPARE(byKey.rows.size(), size_t(1));
        QCOMPARE(value(byKey, 0, "NOME").toString(), QStringLiteral("MATRIZ"));
        // Names beyond ASCII and long names are found as well.
        const QString longName = QStringLiteral("Chave").repeated(14);
        for (const auto& [sql, name] : {std::pair{QStringLiteral(":Código"), QStringLiteral("CÓDIGO")},
                                        std::pair{QString(QLatin1Char(':') + longName), longName.toUpper()}}) {
            const DataPacket p = cadastro(QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE T WHERE T.CODIGO = ") + sql, -1,
                                          {{name, FieldType::Integer, 3}});
            QCOMPARE(p.rows.size(), size_t(1));
            QCOMPARE(value(p, 0, "NOME").toString(), QStringLiteral("MATRIZ"));
        }
        // A quoted key compared with an integer column still finds the row.
        QCOMPARE(cadastro(QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE WHERE CODIGO = '3'"), -1).rows.size(), size_t(1));
    }

    void metadata_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("key");
        QTest::newRow("company, key") << "COD_EMPRESA" << FieldType::Integer << 0 << true << true;
        QTest::newRow("code, key") << "CODIGO" << FieldType::Integer << 0 << true << true;
        // Only the character types carry a size. The two key fields and NOME are required.
        QTest::newRow("varchar") << "NOME" << FieldType::String << 40 << true << false;
        QTest::newRow("nvarchar") << "APELIDO" << FieldType::WideString << 40 << false << false;
        QTest::newRow("char") << "SIGLA" << FieldType::FixedChar << 3 << false << false;
        QTest::newRow("text") << "OBS" << FieldType::Memo << 0 << false << false;
        QTest::newRow("decimal") << "VALOR" << FieldType::Bcd << 0 << false << false;
        QTest::newRow("real") << "PESO" << FieldType::Float << 0 << false << false;
        QTest::newRow("smallint") << "QTDE" << FieldType::SmallInt << 0 << false << false;
        QTest::newRow("bigint") << "TOTAL" << FieldType::LargeInt << 0 << false << false;
        QTest::newRow("date") << "DATA" << FieldType::Date << 0 << false << false;
        QTest::newRow("time") << "HORA" << FieldType::Time << 0 << false << false;
        QTest::newRow("datetime") << "MOMENTO" << FieldType::DateTime << 0 << false << false;
        QTest::newRow("image") << "FOTO" << FieldType::Graphic << 0 << false << false;
        QTest::newRow("blob") << "ARQUIVO" << FieldType::Blob << 0 << false << false;
    }
    void metadata()
    {
        QFETCH(QString, field);
        // Metadata is read from a structure-only packet, so no rows are involved.
        const DataPacket p = cadastro(QString(), 0);
        QCOMPARE(p.def.table, QStringLiteral("TZM_TESTE_MESTRE"));
        const int i = p.def.indexOf(field);
        QVERIFY(i >= 0);
        const auto& f = p.def.fields[i];
        QTEST(f.type, "type");
        QTEST(f.size, "size");
        QTEST(f.required, "required");
        QTEST(bool(f.flags & mv::data::pfInKey), "key");
        // Every plain column of the table is marked for update and for the WHERE clause, and is
        // writable.
        QVERIFY(f.flags & mv::data::pfInUpdate);
        QVERIFY(f.flags & mv::data::pfInWhere);
        QVERIFY(!f.readOnly);
        // origin is "TABLE.COLUMN" for columns read directly from a table.
        QCOMPARE(f.origin, QStringLiteral("TZM_TESTE_MESTRE.") + field);
    }

    void streamedPacketMatchesTheRows_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("packetRecords");
        QTest::newRow("nested details, all") << QStringLiteral("dspCadastro") << QString() << -1;
        QTest::newRow("one row, cut") << QStringLiteral("dspCadastro") << QString() << 1;
        QTest::newRow("structure only") << QStringLiteral("dspCadastro") << QString() << 0;
        QTest::newRow("every type, nulls")
            << QStringLiteral("dspCadastro") << QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE WHERE CODIGO IN (2, 3)") << -1;
        QTest::newRow("typed from values")
            << QStringLiteral("dspPesquisa") << QStringLiteral("SELECT count(*) AS N, NOME || '!' AS GRITO FROM TZM_TESTE_MESTRE")
            << -1;
    }
    void streamedPacketMatchesTheRows()
    {
        // The bytes written while stepping must mean exactly the packet read as rows.
        QFETCH(QString, provider);
        QFETCH(QString, sql);
        QFETCH(int, packetRecords);
        // dspPesquisa is served by TSMSistema, while the other providers here belong to TSMTeste.
        const QString cls = provider == QLatin1String("dspPesquisa") ? QStringLiteral("TSMSistema") : QStringLiteral("TSMTeste");
        const DataPacket rows = m_service->getRecords(m_joao, cls, provider, sql, {}, packetRecords);
        const QByteArray streamed = m_service->getRecordsEncoded(m_joao, cls, provider, sql, {}, packetRecords);
        // Re-encoding is used to compare the two packets: decoding the streamed bytes and encoding
        // them again must give exactly the bytes of the row-built packet.
        QCOMPARE(mv::data::encodePacket(mv::data::decodePacket(streamed)), mv::data::encodePacket(rows));

        // A reader that names the head it holds gets the rows alone, meaning the same packet;
        // a head of other definitions is sent again whole. Fields typed from their values are
        // never left out: the next rows may type them otherwise.
        mv::data::PacketHead head;
        // Decoding with a head out-parameter captures the definition and its digest, which a later
        // request can send back.
        mv::data::decodePacket(streamed, head);
        QVERIFY(!head.digest.isEmpty());
        bool omitted = false;
        const QByteArray rest = m_service->getRecordsEncoded(m_joao, cls, provider, sql, {}, packetRecords, head.digest, &omitted);
        // With a matching digest the head is left out, except for dspPesquisa, whose fields are
        // typed from their values.
        QCOMPARE(omitted, provider != QLatin1String("dspPesquisa"));
        const DataPacket back = omitted ? mv::data::decodePacketAfterHead(rest, head.def) : mv::data::decodePacket(rest);
        QCOMPARE(mv::data::encodePacket(back), mv::data::encodePacket(rows));
        // Leaving the head out must make the reply strictly shorter.
        if (omitted)
            QVERIFY(rest.size() < streamed.size());
        QByteArray other = head.digest;
        // Flipping the low bit of the first byte makes a digest that cannot match. The reply must
        // then be the full packet, byte for byte equal to the first one.
        other[0] = char(other[0] ^ 1);
        const QByteArray whole = m_service->getRecordsEncoded(m_joao, cls, provider, sql, {}, packetRecords, other, &omitted);
        QVERIFY(!omitted);
        QCOMPARE(whole, streamed);
    }

    void valuesAsTheirTypes()
    {
        const DataPacket p = cadastro(QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE WHERE CODIGO = 2"), 1);
        // Dates, times and date-times come back as their Qt types. A date-time is built by
        // naiveDateTime from a date and a time of day.
        QCOMPARE(value(p, 0, "DATA"), QVariant(QDate(2026, 3, 15)));
        QCOMPARE(value(p, 0, "HORA"), QVariant(QTime(8, 30)));
        QCOMPARE(value(p, 0, "MOMENTO"), QVariant(mv::data::naiveDateTime(QDate(2026, 3, 15), QTime(8, 30, 15))));
        // 5000000000 does not fit in 32 bits, so the bigint must arrive as qlonglong.
        QCOMPARE(value(p, 0, "TOTAL"), QVariant(qlonglong(5000000000)));
        QCOMPARE(value(p, 0, "QTDE").typeId(), int(QMetaType::Int));
        QCOMPARE(value(p, 0, "VALOR").toDouble(), 12.5);
        // The blob keeps its zero and 0xFF bytes.
        QCOMPARE(value(p, 0, "ARQUIVO").toByteArray(), QByteArray("\x00\xff\x10", 3));
        QCOMPARE(value(p, 0, "OBS").toString(), QStringLiteral("observação longa"));
        // A NULL date in the row for code 3 arrives as an invalid QVariant.
        QVERIFY(!value(cadastro(QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE WHERE CODIGO = 3"), 1), 0, "DATA").isValid());
    }

    void expressionFields()
    {
        // Typed from their values; read-only, never in an update.
        const DataPacket p = m_service->getRecords(
            m_joao, QStringLiteral("TSMSistema"), QStringLiteral("dspPesquisa"),
            QStringLiteral("SELECT count(*) AS N, max(PESO) * 2 AS DOBRO, NOME || '!' AS GRITO, NOME FROM TZM_TESTE_MESTRE"), {}, -1);
        // A query over expressions has no base table.
        QCOMPARE(p.def.table, QString());
        const auto& n = p.def.fields[0];
        QCOMPARE(n.type, FieldType::Integer);
        QVERIFY(n.readOnly);
        // count(*) is typed Integer, read-only and without provider flags. Its value of 4 counts
        // the master rows of both companies.
        QCOMPARE(n.flags, mv::data::ProviderFlags(0));
        QCOMPARE(p.rows[0].values[0], QVariant(4));
        QCOMPARE(p.def.fields[1].type, FieldType::Float);
        QCOMPARE(p.def.fields[2].type, FieldType::WideString);
        // Expressions take their type from their values: a real product gives Float and a
        // concatenation gives WideString.
        QCOMPARE(p.def.fields[3].type, FieldType::String);          // a plain column keeps its declared type
        QCOMPARE(p.def.fields[3].origin, QStringLiteral("TZM_TESTE_MESTRE.NOME"));
    }

    void repeatedNamesGetASuffix()
    {
        const DataPacket p = m_service->getRecords(
            m_joao, QStringLiteral("TSMSistema"), QStringLiteral("dspPesquisa"),
            QStringLiteral("SELECT M.CODIGO, I.CODIGO, I.DESCRICAO FROM TZM_TESTE_MESTRE M JOIN TZM_TESTE_ITEM I "
                           "ON I.COD_MESTRE = M.CODIGO WHERE M.CODIGO = 3"), {}, -1);
        QCOMPARE(p.def.fields[0].name, QStringLiteral("CODIGO"));
        // The second CODIGO is renamed CODIGO_1, and its origin still names the item table.
        QCOMPARE(p.def.fields[1].name, QStringLiteral("CODIGO_1"));
        QCOMPARE(p.def.fields[1].origin, QStringLiteral("TZM_TESTE_ITEM.CODIGO"));
        QCOMPARE(p.rows[0].values[0], QVariant(3));
        QCOMPARE(p.rows[0].values[1], QVariant(1));
    }

    void errors_data()
    {
        QTest::addColumn<QString>("serverClass");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown provider") << "TSMTeste" << "dspNada" << "" << "Provedor TSMTeste.dspNada não encontrado.";
        QTest::newRow("bad SQL") << "TSMSistema" << "dspPesquisa" << "SELECT * FROM TABELA_QUE_NAO_EXISTE"
                                 << "Erro no comando SQL: no such table: TABELA_QUE_NAO_EXISTE";
        QTest::newRow("no default query") << "TSMSistema" << "dspPesquisa" << ""
                                          << "O provedor TSMSistema.dspPesquisa não tem consulta padrão; envie o comando SQL.";
        QTest::newRow("own row provider takes no SQL") << "TSMUsuario" << "dspCSENHA_LOGADO" << "SELECT * FROM CSENHA"
                                                       << "O provedor TSMUsuario.dspCSENHA_LOGADO não aceita comando SQL do cliente.";
    }
    void errors()
    {
        QFETCH(QString, serverClass);
        QFETCH(QString, provider);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        try {
            m_service->getRecords(m_joao, serverClass, provider, sql, {}, -1);
            QFAIL("no error");
        } catch (const mv::EDatabaseError& e) {
            QCOMPARE(e.message(), message);
        }
    }

    void loggedUserRow_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::newRow("ordinary user") << test::Joao.code;
        QTest::newRow("inactive user (restricted session)") << test::Inativo.code;
        QTest::newRow("user without access (restricted session)") << test::SemAcesso.code;
    }
    void loggedUserRow()
    {
        // The session decides the row, whatever NOME says; SENHA only there, CHAVE_API never.
        QFETCH(qint64, code);
        // Maps the data row's code back to the matching test user, so that user's password can be
        // hashed for the SENHA check.
        const test::TestUser user = code == test::Joao.code ? test::Joao : code == test::Inativo.code ? test::Inativo : test::SemAcesso;
        const DataPacket p = m_service->getRecords(test::sessionFor(user), QStringLiteral("TSMUsuario"),
                                                   QStringLiteral("dspCSENHA_LOGADO"), QString(),
                                                   {{QStringLiteral("NOME"), FieldType::String, QStringLiteral("ADMIN")}}, -1);
        // Inactive and no-access users, whose sessions are restricted, can still read their own
        // row.
        QCOMPARE(p.rows.size(), size_t(1));
        QCOMPARE(value(p, 0, "CODIGO").toLongLong(), code);
        QCOMPARE(value(p, 0, "SENHA").toString(), test::passwordDigest(QString::fromLatin1(user.password)));
        // CHAVE_API is never filled in, while SENHA holds the stored digest.
        QVERIFY(!value(p, 0, "CHAVE_API").isValid());
    }

    void authenticate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("digest");
        // A code of 0 means authentication must return no user.
        QTest::addColumn<qint64>("code");       // 0: refused
        QTest::addColumn<bool>("restricted");
        const auto digest = [](const test::TestUser& u) { return test::passwordDigest(QString::fromLatin1(u.password)); };
        QTest::newRow("administrator") << "CHEFE" << digest(test::Admin) << test::Admin.code << false;
        // The user name and the digest are both matched regardless of case.
        QTest::newRow("name and digest case ignored") << "joao" << digest(test::Joao).toLower() << test::Joao.code << false;
        // Inactive users and users without access still authenticate, but their sessions come back
        // restricted.
        QTest::newRow("inactive: restricted") << "MARIA" << digest(test::Inativo) << test::Inativo.code << true;
        QTest::newRow("no access: restricted") << "PEDRO" << digest(test::SemAcesso) << test::SemAcesso.code << true;
        QTest::newRow("wrong password") << "JOAO" << digest(test::Admin) << qint64(0) << false;
        QTest::newRow("unknown user") << "NINGUEM" << digest(test::Joao) << qint64(0) << false;
        // An empty digest is refused.
        QTest::newRow("empty digest") << "JOAO" << "" << qint64(0) << false;
        // The seeded administrator has no password yet: no digest opens it, not even the empty one's.
        QTest::newRow("user without password") << "ADMIN" << test::passwordDigest(QString()) << qint64(0) << false;
    }
    void authenticate()
    {
        QFETCH(QString, name);
        QFETCH(QString, digest);
        QFETCH(qint64, code);
        const std::optional<UserRow> user = m_service->authenticate(name, digest);
        QCOMPARE(user.has_value(), code != 0);
        if (user) {
            QCOMPARE(user->code, code);
            QTEST(user->restricted(), "restricted");
            // Only the Admin test user is flagged as an administrator.
            QCOMPARE(user->administrator, code == test::Admin.code);
        }
    }

    void restrictedSessionOnlyOwnRow()
    {
        // A restricted session may not read any other provider. The refusal names the user.
        try {
            m_service->getRecords(test::sessionFor(test::Inativo), QStringLiteral("TSMTeste"), QStringLiteral("dspCadastro"),
                                  QString(), {}, -1);
            QFAIL("restricted session read a provider");
        } catch (const mv::EDatabaseError& e) {
            QCOMPARE(e.message(), QStringLiteral("Acesso negado para o usuário MARIA."));
        }
    }
};

// Runs the slots with a QCoreApplication and no GUI. The .moc include is required because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_DataProviders)
#include "tst_dataproviders.moc"
