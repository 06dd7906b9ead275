// Applying a nested delta: order of masters and details, link fields from the master, only the
// changed columns, and the error limit (all or nothing with 0, row by row otherwise).

#include "DataService.h"
#include "Exceptions.h"
#include "TestDatabase.h"

#include <QTest>
#include <atomic>
#include <thread>

using namespace srv;
using mv::data::ApplyResult;
using mv::data::Delta;
using mv::data::DeltaOp;
using mv::data::DeltaRow;
using mv::data::PacketDef;

namespace {
using Values = QList<QPair<const char*, QVariant>>;

// Builds a values vector with one slot per field of def, in field order. Named fields get their
// value and every other slot stays a null QVariant. Q_ASSERT stops on an unknown name in debug
// builds.
std::vector<QVariant> valuesFor(const PacketDef& def, const Values& values)
{
    std::vector<QVariant> out(size_t(def.fields.size()));
    for (const auto& [name, v] : values) {
        const int i = def.indexOf(QString::fromLatin1(name));
        Q_ASSERT(i >= 0);
        out[size_t(i)] = v;
    }
    return out;
}

// Builds one delta row for def: values become the new values and old the old ones, which for
// Update and Delete carry the key. Only an Update flags its named columns as changed; Insert,
// Delete and None leave changed all false. nested gets one empty list per DataSet field in field
// order, so a def with one DataSet field gives nested.size() 1, which the tests use as nested[0].
DeltaRow row(const PacketDef& def, std::uint64_t ref, DeltaOp op, const Values& values, const Values& old = {})
{
    DeltaRow r;
    r.ref = ref;
    r.op = op;
    r.values = valuesFor(def, values);
    r.oldValues = valuesFor(def, old);
    // changed is sized to the field count even when nothing is flagged, so it can be indexed by
    // any field position.
    r.changed.assign(size_t(def.fields.size()), false);
    if (op == DeltaOp::Update) {
        for (const auto& [name, v] : values)
            r.changed[size_t(def.indexOf(QString::fromLatin1(name)))] = true;
    }
    // Counts the DataSet fields; the bool comparison adds 0 or 1 per field.
    int nested = 0;
    for (const auto& f : def.fields)
        nested += f.type == mv::data::FieldType::DataSet;
    r.nested.resize(size_t(nested));
    return r;
}

// Old values that locate a master row: company 1 plus the given code. Tests pass codes that exist
// (1, 2, 3) and codes that do not (998, 999), the latter to provoke a not-found refusal.
Values masterKey(int code)
{
    return {{"COD_EMPRESA", 1}, {"CODIGO", code}};
}
} // namespace

class tst_DataResolver : public QObject {
    Q_OBJECT

private:
    // Replaced in init for each case; m_service is opened from it.
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<DataService> m_service;
    // Every apply and read runs under this session; applyRefusedAsAWhole swaps in a restricted
    // one.
    const Session m_joao = test::sessionFor(test::Joao);
    // Definitions read in init: the master, its item detail and the item's sub-item detail. row()
    // needs the matching def to size values, changed and nested.
    PacketDef m_master, m_item, m_sub;

    // Sends the rows as one delta against TSMTeste/dspCadastro with the master def at the top;
    // detail rows travel inside their master's nested lists. Going by the tests, maxErrors 0 means
    // all or nothing, -1 reports every refusal, and a positive value is the number of refusals
    // allowed before nothing commits.
    ApplyResult apply(const std::vector<DeltaRow>& rows, int maxErrors)
    {
        Delta delta;
        delta.def = m_master;
        delta.rows = rows;
        return m_service->applyUpdates(m_joao, QStringLiteral("TSMTeste"), QStringLiteral("dspCadastro"), delta, maxErrors);
    }
    // where is appended after FROM, so it must begin with the table name, e.g. "TZM_TESTE_ITEM
    // WHERE COD_MESTRE = 2".
    qint64 count(const QString& where) const
    {
        return m_db->scalar(QStringLiteral("SELECT count(*) FROM ") + where).toLongLong();
    }

private Q_SLOTS:
    void init()
    {
        // A fresh database per case: each apply changes it.
        m_service.reset();
        // The old service is reset above first, so it never outlives the database it was opened
        // from.
        m_db = std::make_unique<test::TestDatabase>();
        m_service = m_db->open();
        // The read is used only for its definition; the nested definitions below come from its
        // DataSet fields.
        const auto packet = m_service->getRecords(m_joao, QStringLiteral("TSMTeste"), QStringLiteral("dspCadastro"), {}, {}, 0);
        m_master = packet.def;
        // The item and sub-item definitions come from the nested pointers of the DataSet fields,
        // so rows are built with the same definitions a client receives.
        m_item = *m_master.fields[m_master.indexOf(u"qryItens")].nested;
        m_sub = *m_item.fields[m_item.indexOf(u"qrySubItens")].nested;
    }

    void insertsMasterFirstAndFillsLinks()
    {
        // Link fields left empty by the client come from the master; the test tables refuse a
        // detail inserted before its master.
        DeltaRow sub = row(m_sub, 3, DeltaOp::Insert, {{"CODIGO", 1}, {"TEXTO", "S1"}});
        // The item has no COD_EMPRESA or COD_MESTRE and the sub-item no COD_MESTRE or COD_ITEM.
        // The checks below find them as 1, 50 and item 1, copied down from the rows above.
        DeltaRow item = row(m_item, 2, DeltaOp::Insert, {{"CODIGO", 1}, {"DESCRICAO", "I1"}});
        // The tree is built bottom up here, but the resolver must still write master, then item,
        // then sub-item.
        item.nested[0].push_back(sub);
        DeltaRow master = row(m_master, 1, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", 50}, {"NOME", "NOVO"}});
        master.nested[0].push_back(item);

        // With maxErrors 0 any refusal, including a detail inserted before its master, would leave
        // committed false.
        const ApplyResult r = apply({master}, 0);
        QVERIFY(r.committed);
        QCOMPARE(r.errorCount, 0);
        QCOMPARE(count(QStringLiteral("TZM_TESTE_ITEM WHERE COD_EMPRESA = 1 AND COD_MESTRE = 50 AND CODIGO = 1")), 1);
        QCOMPARE(count(QStringLiteral("TZM_TESTE_SUBITEM WHERE COD_EMPRESA = 1 AND COD_MESTRE = 50 AND COD_ITEM = 1 "
                                      "AND TEXTO = 'S1'")), 1);
    }

    void deletesDetailsFirst()
    {
        // The test table refuses to delete a master that still has items.
        const Values item1 = {{"COD_EMPRESA", 1}, {"COD_MESTRE", 2}, {"CODIGO", 1}};
        // Deletes carry their key only in the old values; values stay empty.
        DeltaRow master = row(m_master, 1, DeltaOp::Delete, {}, masterKey(2));
        DeltaRow first = row(m_item, 2, DeltaOp::Delete, {}, item1);
        // Each ref is unique across the whole tree (1 to 5), since errors are reported by ref.
        first.nested[0].push_back(row(m_sub, 3, DeltaOp::Delete, {}, {{"COD_EMPRESA", 1}, {"COD_MESTRE", 2}, {"COD_ITEM", 1}, {"CODIGO", 1}}));
        first.nested[0].push_back(row(m_sub, 4, DeltaOp::Delete, {}, {{"COD_EMPRESA", 1}, {"COD_MESTRE", 2}, {"COD_ITEM", 1}, {"CODIGO", 2}}));
        master.nested[0].push_back(first);
        master.nested[0].push_back(row(m_item, 5, DeltaOp::Delete, {}, {{"COD_EMPRESA", 1}, {"COD_MESTRE", 2}, {"CODIGO", 2}}));

        const ApplyResult r = apply({master}, 0);
        // Shows the first error message when the apply is refused, so a failure prints the
        // database's reason.
        QVERIFY2(r.errors.empty(), r.errors.empty() ? "" : qPrintable(r.errors[0].message));
        QVERIFY(r.committed);
        QCOMPARE(count(QStringLiteral("TZM_TESTE_MESTRE WHERE CODIGO = 2")), 0);
        QCOMPARE(count(QStringLiteral("TZM_TESTE_ITEM WHERE COD_MESTRE = 2")), 0);
        QCOMPARE(count(QStringLiteral("TZM_TESTE_SUBITEM WHERE COD_MESTRE = 2")), 0);
    }

    void detailChangesUnderUnchangedMaster()
    {
        // A None row carries only its key so that its details can be reached. The sub-item
        // inserted under the unchanged item takes its link fields from that item's old values
        // (COD_MESTRE 2, COD_ITEM 1), as the check below shows.
        DeltaRow master = row(m_master, 1, DeltaOp::None, {}, masterKey(2));
        DeltaRow itemA = row(m_item, 2, DeltaOp::None, {}, {{"COD_EMPRESA", 1}, {"COD_MESTRE", 2}, {"CODIGO", 1}});
        itemA.nested[0].push_back(row(m_sub, 3, DeltaOp::Insert, {{"CODIGO", 9}, {"TEXTO", "NOVO SUB"}}));
        master.nested[0].push_back(itemA);
        // Only DESCRICAO is flagged as changed; its old value travels with the key.
        master.nested[0].push_back(row(m_item, 4, DeltaOp::Update, {{"DESCRICAO", "ITEM B2"}},
                                       {{"COD_EMPRESA", 1}, {"COD_MESTRE", 2}, {"CODIGO", 2}, {"DESCRICAO", "ITEM B"}}));
        const ApplyResult r = apply({master}, 0);
        QVERIFY(r.committed);
        QCOMPARE(count(QStringLiteral("TZM_TESTE_SUBITEM WHERE COD_MESTRE = 2 AND COD_ITEM = 1 AND CODIGO = 9")), 1);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT DESCRICAO FROM TZM_TESTE_ITEM WHERE COD_MESTRE = 2 AND CODIGO = 2")).toString(),
                 QStringLiteral("ITEM B2"));
    }

    // The planning's figures of a service go out read-only, and a delta writing one, whatever its
    // flags claim, is refused whole.
    void serverColumnsAreSentReadOnlyAndNeverWritten()
    {
        // The seeded DT_PREV_CON_SERVICO value lets the refusal below be checked by that column
        // not changing.
        m_db->exec(QStringLiteral("INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, DT_PREVISTA, DT_PREV_CON_SERVICO) "
                                  "VALUES (1, 57, '57', 'EIXO', 1, '2026-04-01 00:00:00', '2026-03-01 00:00:00')"));
        const auto packet =
            m_service->getRecords(m_joao, QStringLiteral("TSMProjeto"), QStringLiteral("dspCadastro"), {}, {}, 0);
        PacketDef def = packet.def;
        // Both server columns must arrive read-only; the test then clears the flag on its own copy
        // of the def, so the refusal cannot come from the client's flags.
        for (const char* nome : {"DT_PREV_CON_SERVICO", "PCP_DT_PREVIS_ENTREGA_DDO"}) {
            const int i = def.indexOf(QString::fromLatin1(nome));
            QVERIFY2(i >= 0, nome);
            QVERIFY(def.fields[i].readOnly);
            def.fields[i].readOnly = false;
        }
        // TITULO stays writable and serves as the control column.
        QVERIFY(!def.fields[def.indexOf(u"TITULO")].readOnly);
        const Values key{{"COD_EMPRESA", 1}, {"CODIGO", 57}};
        // Sends one Update row against TSMProjeto with the edited def; the named values are
        // flagged as changed, and key is the old values.
        const auto applyOne = [&](const Values& values) {
            Delta delta;
            delta.def = def;
            delta.rows = {row(def, 1, DeltaOp::Update, values, key)};
            return m_service->applyUpdates(m_joao, QStringLiteral("TSMProjeto"), QStringLiteral("dspCadastro"), delta, 0);
        };
        // One server column in the row refuses it whole, even though TITULO is writable; with
        // maxErrors 0 nothing commits.
        const ApplyResult refused = applyOne({{"TITULO", "EIXO LONGO"}, {"DT_PREV_CON_SERVICO", "2030-01-01 00:00:00"}});
        QVERIFY(!refused.committed);
        // The concatenation shows both columns still hold their seeded values.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT TITULO || '/' || DT_PREV_CON_SERVICO FROM TOS WHERE CODIGO = 57")).toString(),
                 QStringLiteral("EIXO/2026-03-01 00:00:00"));
        // The same row without the server column commits, so the refusal came from that column
        // alone.
        QVERIFY(applyOne({{"TITULO", "EIXO LONGO"}}).committed);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT TITULO FROM TOS WHERE CODIGO = 57")).toString(), QStringLiteral("EIXO LONGO"));
    }

    void onlyChangedColumnsWritten()
    {
        // Someone else changed APELIDO after the client loaded the row; the client changed NOME only.
        m_db->exec(QStringLiteral("UPDATE TZM_TESTE_MESTRE SET APELIDO = 'de outro' WHERE CODIGO = 3"));
        // The old values include NOME but not APELIDO, and only NOME is flagged as changed.
        DeltaRow update = row(m_master, 1, DeltaOp::Update, {{"NOME", "MATRIZ NOVA"}},
                              {{"COD_EMPRESA", 1}, {"CODIGO", 3}, {"NOME", "MATRIZ"}});
        QVERIFY(apply({update}, 0).committed);
        // APELIDO keeps the other writer's value, so the update set NOME alone.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT NOME || '/' || APELIDO FROM TZM_TESTE_MESTRE WHERE CODIGO = 3")).toString(),
                 QStringLiteral("MATRIZ NOVA/de outro"));
    }

    void firstRefusalRollsBackAll()
    {
        // Row 3 reuses existing code 2. With maxErrors 0 it stops the apply, so row 4 is never
        // tried and only one error is reported. Rows 1 and 2, already applied, are undone.
        const ApplyResult r = apply({row(m_master, 1, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", 60}, {"NOME", "NOVO"}}),
                                     row(m_master, 2, DeltaOp::Update, {{"NOME", "MUDOU"}}, masterKey(3)),
                                     row(m_master, 3, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", 2}, {"NOME", "DUPLICADO"}}),
                                     row(m_master, 4, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", 61}, {"NOME", "DEPOIS"}})},
                                    0);
        QVERIFY(!r.committed);
        QCOMPARE(r.errorCount, 1);
        QCOMPARE(r.errors[0].ref, std::uint64_t(3));
        QCOMPARE(r.errors[0].op, DeltaOp::Insert);
        // startsWith, because the message may carry more text after its fixed opening.
        QVERIFY2(r.errors[0].message.startsWith(QStringLiteral("Já existe um registro com esta chave")), qPrintable(r.errors[0].message));
        QCOMPARE(count(QStringLiteral("TZM_TESTE_MESTRE WHERE CODIGO IN (60, 61)")), 0);
        QCOMPARE(count(QStringLiteral("TZM_TESTE_MESTRE WHERE NOME = 'MUDOU'")), 0);
    }

    void refusalsReportedOneByOne()
    {
        // With -1 every row is tried and each refusal is reported in delta order, yet the row that
        // succeeded still commits. Row 2 duplicates key 2, row 3 updates missing key 999, the
        // schema refuses row 4's delete, and row 5 lacks the required NOME; only row 1 is written.
        const ApplyResult r = apply({row(m_master, 1, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", 60}, {"NOME", "NOVO"}}),
                                     row(m_master, 2, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", 2}, {"NOME", "DUPLICADO"}}),
                                     row(m_master, 3, DeltaOp::Update, {{"NOME", "X"}}, masterKey(999)),
                                     row(m_master, 4, DeltaOp::Delete, {}, masterKey(1)),
                                     row(m_master, 5, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", 62}})},
                                    -1);
        QVERIFY(r.committed);
        QCOMPARE(r.errorCount, 4);
        QCOMPARE(r.errors.size(), size_t(4));
        QCOMPARE(r.errors[0].ref, std::uint64_t(2));
        QCOMPARE(r.errors[1].ref, std::uint64_t(3));
        QCOMPARE(r.errors[1].message, QStringLiteral("Registro não encontrado ou alterado por outro usuário."));
        QCOMPARE(r.errors[2].ref, std::uint64_t(4));
        QCOMPARE(r.errors[2].message, QStringLiteral("Não é possivel excluir o SERVIÇO DE TERCEIROS")); // the schema's text
        QCOMPARE(r.errors[3].ref, std::uint64_t(5));
        QVERIFY2(r.errors[3].message.contains(QStringLiteral("NOME")), qPrintable(r.errors[3].message)); // required field
        // Row 1 is committed, and master 1 survives because its delete was refused.
        QCOMPARE(count(QStringLiteral("TZM_TESTE_MESTRE WHERE CODIGO = 60")), 1);
        QCOMPARE(count(QStringLiteral("TZM_TESTE_MESTRE WHERE CODIGO = 1")), 1);
    }

    // Both updates target missing keys (998, 999), so each case has exactly two refusals. A limit
    // of 1 is exceeded and nothing commits; a limit of 2 is met and the apply commits.
    void errorLimitAboveZero_data()
    {
        QTest::addColumn<int>("maxErrors");
        QTest::addColumn<bool>("committed");
        QTest::newRow("more refusals than allowed") << 1 << false;
        QTest::newRow("as many as allowed") << 2 << true;
    }
    void errorLimitAboveZero()
    {
        QFETCH(int, maxErrors);
        QFETCH(bool, committed);
        const ApplyResult r = apply({row(m_master, 1, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", 60}, {"NOME", "NOVO"}}),
                                     row(m_master, 2, DeltaOp::Update, {{"NOME", "X"}}, masterKey(998)),
                                     row(m_master, 3, DeltaOp::Update, {{"NOME", "X"}}, masterKey(999))},
                                    maxErrors);
        QCOMPARE(r.committed, committed);
        // The insert of code 60 shows whether the successful row was kept.
        QCOMPARE(count(QStringLiteral("TZM_TESTE_MESTRE WHERE CODIGO = 60")), committed ? 1 : 0);
    }

    void refusedDetailKeepsMasterWhenErrorsAllowed()
    {
        // With -1 a refused item leaves its master and its sibling in place.
        DeltaRow master = row(m_master, 1, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", 70}, {"NOME", "COM ITEM RUIM"}});
        master.nested[0].push_back(row(m_item, 2, DeltaOp::Insert, {{"CODIGO", 1}}));  // DESCRICAO is required
        master.nested[0].push_back(row(m_item, 3, DeltaOp::Insert, {{"CODIGO", 2}, {"DESCRICAO", "BOM"}}));
        const ApplyResult r = apply({master}, -1);
        QVERIFY(r.committed);
        QCOMPARE(r.errorCount, 1);
        QCOMPARE(r.errors[0].ref, std::uint64_t(2));
        // Master 70 ends with only the good item, code 2.
        QCOMPARE(count(QStringLiteral("TZM_TESTE_ITEM WHERE COD_MESTRE = 70")), 1);

        // The same with no error allowed writes nothing.
        master.values = valuesFor(m_master, {{"COD_EMPRESA", 1}, {"CODIGO", 71}, {"NOME", "OUTRO"}});
        const ApplyResult strict = apply({master}, 0);
        // The same bad item now fails the whole apply.
        QVERIFY(!strict.committed);
        QCOMPARE(count(QStringLiteral("TZM_TESTE_MESTRE WHERE CODIGO = 71")), 0);
    }

    // Once with every refusal reported and once with a positive limit; both must roll back alike.
    void triggerRollbackStopsTheApply_data()
    {
        QTest::addColumn<int>("maxErrors");
        QTest::newRow("every refusal reported") << -1;
        QTest::newRow("some refusals allowed") << 5;
    }
    void triggerRollbackStopsTheApply()
    {
        // RAISE(ROLLBACK) ends SQLite's whole transaction: rows after it must not commit on their own.
        QFETCH(int, maxErrors);
        // The trigger fires only for an item whose DESCRICAO is 'DESFAZ'.
        m_db->exec(QStringLiteral("CREATE TRIGGER TZM_TESTE_DESFAZ BEFORE INSERT ON TZM_TESTE_ITEM WHEN NEW.DESCRICAO = 'DESFAZ' "
                                  "BEGIN SELECT RAISE(ROLLBACK, 'tudo desfeito'); END"));
        DeltaRow master = row(m_master, 1, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", 90}, {"NOME", "ANTES"}});
        master.nested[0].push_back(row(m_item, 2, DeltaOp::Insert, {{"CODIGO", 1}, {"DESCRICAO", "DESFAZ"}}));
        // Master 90 holds the failing item; rows 3 and 4 would succeed on their own.
        const ApplyResult r = apply({master,
                                     row(m_master, 3, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", 91}, {"NOME", "DEPOIS"}}),
                                     row(m_master, 4, DeltaOp::Update, {{"NOME", "MUDOU"}}, masterKey(3))},
                                    maxErrors);
        QVERIFY(!r.committed);
        // Only the trigger's error is reported: the apply stops there, and rows 3 and 4 are never
        // tried, whatever the limit.
        QCOMPARE(r.errorCount, 1);
        QCOMPARE(r.errors[0].ref, std::uint64_t(2));
        QCOMPARE(r.errors[0].message, QStringLiteral("tudo desfeito"));
        // Neither master 90 nor 91 exists, and master 3 keeps its name.
        QCOMPARE(count(QStringLiteral("TZM_TESTE_MESTRE WHERE CODIGO IN (90, 91) OR NOME = 'MUDOU'")), 0);
    }

    void fieldsOutsideTheTableAreNotWritten()
    {
        // A joined or calculated field, or one naming a column of another table, is skipped.
        Delta delta;
        // delta.def is a copy of m_master with one extra field; the service's own definition is
        // not touched.
        delta.def = m_master;
        mv::data::FieldDef joined;
        joined.name = QStringLiteral("SENHA");
        joined.type = mv::data::FieldType::String;
        // origin names a column of another table (CSENHA).
        joined.origin = QStringLiteral("CSENHA.SENHA");
        // Inserted at position 2, which shifts later fields; row() below uses delta.def, so its
        // indices match.
        delta.def.fields.insert(2, joined);
        DeltaRow r = row(delta.def, 1, DeltaOp::Update, {{"SENHA", "X"}, {"NOME", "OK"}}, masterKey(3));
        delta.rows.push_back(r);
        const ApplyResult result =
            m_service->applyUpdates(m_joao, QStringLiteral("TSMTeste"), QStringLiteral("dspCadastro"), delta, 0);
        // The row commits with NOME written and SENHA left out.
        QVERIFY(result.committed);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT NOME FROM TZM_TESTE_MESTRE WHERE CODIGO = 3")).toString(), QStringLiteral("OK"));
        QCOMPARE(count(QStringLiteral("CSENHA WHERE SENHA = 'X'")), 0);
    }

    void concurrentReadsAndApplies()
    {
        // Threads share the service as connection threads do: no apply lost, no read disturbed.
        constexpr int threads = 8, rounds = 20;
        // Atomic because every thread may increment it.
        std::atomic<int> failures = 0;
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            // Everything is captured by reference, except t, which each thread gets by value.
            pool.emplace_back([&, t] {
                try {
                    for (int i = 0; i < rounds; ++i) {
                        // Codes never collide between threads: thread t uses 1000 + t*20 up to
                        // 1000 + t*20 + 19, e.g. t 1, i 0 gives 1020.
                        const int code = 1000 + t * rounds + i;
                        DeltaRow master = row(m_master, 1, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", code}, {"NOME", "PARALELO"}});
                        master.nested[0].push_back(row(m_item, 2, DeltaOp::Insert, {{"CODIGO", 1}, {"DESCRICAO", "I"}}));
                        if (!apply({master}, 0).committed)
                            ++failures;
                        // Reads back the master just inserted and checks that it came with its one
                        // item.
                        const auto p = m_service->getRecords(m_joao, QStringLiteral("TSMTeste"), QStringLiteral("dspCadastro"),
                                                             QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE WHERE CODIGO = %1").arg(code),
                                                             {}, -1);
                        if (p.rows.size() != 1 || p.rows[0].nested[0].size() != 1)
                            ++failures;
                    }
                } catch (...) {
                    // Any exception is counted here, because one escaping a std::thread calls
                    // std::terminate.
                    ++failures;
                }
            });
        }
        for (auto& th : pool)
            th.join();
        QCOMPARE(failures.load(), 0);
        // Every apply landed: 8 × 20 = 160 masters and 160 items.
        QCOMPARE(count(QStringLiteral("TZM_TESTE_MESTRE WHERE NOME = 'PARALELO'")), threads * rounds);
        QCOMPARE(count(QStringLiteral("TZM_TESTE_ITEM WHERE COD_MESTRE >= 1000")), threads * rounds);
    }

    // Two cases refused before any row is written: a provider that accepts no writes, and a
    // session without access.
    void applyRefusedAsAWhole_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only provider") << "TSMSistema.dspPesquisa" << false << "O provedor TSMSistema.dspPesquisa não aceita gravações.";
        QTest::newRow("restricted session") << "TSMTeste.dspCadastro" << true << "Acesso negado para o usuário PEDRO.";
    }
    void applyRefusedAsAWhole()
    {
        QFETCH(QString, provider);
        QFETCH(bool, restricted);
        QFETCH(QString, message);
        Delta delta;
        delta.def = m_master;
        delta.rows.push_back(row(m_master, 1, DeltaOp::Insert, {{"COD_EMPRESA", 1}, {"CODIGO", 80}, {"NOME", "X"}}));
        try {
            // The provider column is split at the dot into module and provider names.
            m_service->applyUpdates(test::sessionFor(restricted ? test::SemAcesso : test::Joao), provider.section(u'.', 0, 0),
                                    provider.section(u'.', 1), delta, 0);
            // Reached only if applyUpdates returned without throwing.
            QFAIL("apply ran");
        } catch (const mv::EDatabaseError& e) {
            QCOMPARE(e.message(), message);
        }
        // In neither case was the row written.
        QCOMPARE(count(QStringLiteral("TZM_TESTE_MESTRE WHERE CODIGO = 80")), 0);
    }
};

QTEST_GUILESS_MAIN(tst_DataResolver)
#include "tst_dataresolver.moc"
