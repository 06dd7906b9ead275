// The search: statements composed on the client (compared as text), run against the stand-in
// server, and the record chosen loaded into the source by its key.

#include "Field.h"
#include "StandInServer.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QtTest>

using mv::data::FieldType;

namespace {

const QString kClass = QStringLiteral("TSMMaquina");

// Fixture rows: three of the five names contain D'OR (FRESA D'OR, D'ORADO, XD'OR), so the like
// '%D''OR%' search expects 3 rows. The table must still hold 5 rows after the refused DELETE.
const char* const kTables = R"(
    DELETE FROM TMAQUINA;
    INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, INATIVO) VALUES
      (1, 1, 'TORNO', 0), (1, 2, 'FRESA D''OR', 0), (1, 3, 'D''ORADO', 0), (1, 4, 'ABACO', 1), (1, 5, 'XD''OR', 0);
)";

// A source dataset as a window holds it: declared fields, server table and key.
void declarar(TMvClientDataSet& cds, bool comInativo)
{
    // Server table and key column of the source; the key is the column that the search treats as
    // the code column.
    cds.setNomeTabela(QStringLiteral("TMAQUINA"));
    cds.setNomeCampoInc(QStringLiteral("CODIGO"));
    cds.addField(QStringLiteral("COD_EMPRESA"), FieldType::Integer);
    cds.addField(QStringLiteral("CODIGO"), FieldType::Integer);
    // The display label is what GetCamposPesquisa is expected to report for this field.
    cds.addField(QStringLiteral("DESCRICAO"), FieldType::String, 40).setDisplayLabel(QStringLiteral("Descrição"));
    // INATIVO is optional, so a test can build the source with or without it.
    if (comInativo)
        cds.addField(QStringLiteral("INATIVO"), FieldType::Integer);
    // A blob column, used to show that ColunaExiste sees every declared column.
    cds.addField(QStringLiteral("FOTO"), FieldType::Blob);
    cds.createDataSet();
}

} // namespace

// Each slot builds its own source dataset, so no state carries over from one test to the next.
class TestPesquisa : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listaDeCampos()
    {
        TMvClientDataSet cds;
        declarar(cds, true);
        cds.fieldByName(u"INATIVO").setProviderFlags(mv::data::pfInUpdate); // not searchable
        // The list is given with stray spaces and with the code column last.
        TPesquisa p(&cds, QStringLiteral(" DESCRICAO ,CODIGO"), false, true);
        // Expected result: names trimmed and the code column moved to the front, e.g. " DESCRICAO
        // ,CODIGO" becomes "CODIGO,DESCRICAO".
        QCOMPARE(p.CamposPesquisa(), QStringLiteral("CODIGO,DESCRICAO"));
        // Building the search hides the code column in the source.
        QVERIFY(!cds.fieldByName(u"CODIGO").visible());
        const auto campos = p.GetCamposPesquisa();
        QCOMPARE(campos.size(), 2);
        // DESCRICAO comes first in the listed fields and carries its display label.
        QCOMPARE(campos[0].Campo, QStringLiteral("DESCRICAO"));
        QCOMPARE(campos[0].Display, QStringLiteral("Descrição"));
        // The only name given is one the source lacks, and the arguments differ from the first
        // search.
        TPesquisa semCodigo(&cds, QStringLiteral("NAO_HA"), true, false);
        // The unknown name is dropped, leaving DESCRICAO alone.
        QCOMPARE(semCodigo.CamposPesquisa(), QStringLiteral("DESCRICAO"));
        // Asking this search for its listed fields is expected to throw EFieldNotFound.
        QVERIFY_THROWS_EXCEPTION(mv::EFieldNotFound, semCodigo.GetCamposPesquisa());
        // ColunaExiste answers from the source's declared columns, blob ones included, and not
        // from the search list.
        QVERIFY(semCodigo.ColunaExiste(QStringLiteral("FOTO")));
        QVERIFY(!semCodigo.ColunaExiste(QStringLiteral("NAO_HA")));
    }

    void aTextKeyIsTheCodeColumn()
    {
        // the reports are keyed by ID: the code column is the source's key, not a CODIGO it lacks
        TMvClientDataSet cds;
        cds.setNomeTabela(QStringLiteral("TQUERY_GRADE"));
        cds.setNomeCampoInc(QStringLiteral("ID"));
        cds.addField(QStringLiteral("ID"), FieldType::String, 50);
        cds.addField(QStringLiteral("DESCRICAO"), FieldType::String, 100);
        cds.createDataSet();
        TPesquisa p(&cds, QStringLiteral("ID,DESCRICAO"), false, true);
        QCOMPARE(p.CamposPesquisa(), QStringLiteral("ID,DESCRICAO"));
        // An empty predicate with no filter gives a bare SELECT, with the columns in the search
        // order and no WHERE.
        QCOMPARE(p.MontarSelect(QString()), QStringLiteral("SELECT ID,DESCRICAO FROM TQUERY_GRADE"));
        // The text key is hidden in the same way as an integer CODIGO.
        QVERIFY(!cds.fieldByName(u"ID").visible());
    }

    void montarSelect_data()
    {
        // filtro goes into the source's filter text; predicado is the argument to MontarSelect.
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("predicado");
        QTest::addColumn<QString>("esperado");
        // Expected column list when the source is built with INATIVO and the search field is
        // DESCRICAO.
        const QString base = QStringLiteral("SELECT CODIGO,DESCRICAO,INATIVO FROM TMAQUINA");
        // A predicate of only spaces counts as empty.
        QTest::newRow("nada") << QString() << QStringLiteral("   ") << base;
        // A leading "and" is stripped and the rest is used unchanged.
        QTest::newRow("predicado") << QString() << QStringLiteral(" and DESCRICAO like '%ab%' and INATIVO=0")
                                   << base + QStringLiteral(" WHERE DESCRICAO like '%ab%' and INATIVO=0");
        // The filter is trimmed and wrapped in parentheses.
        QTest::newRow("filtro") << QStringLiteral(" (coalesce(MOTIVO_PARADA,0)=1) ") << QString()
                                << base + QStringLiteral(" WHERE (coalesce(MOTIVO_PARADA,0)=1)");
        // With both present, the predicate comes first; each side is grouped and the two are
        // joined by "and".
        QTest::newRow("os dois") << QStringLiteral("(coalesce(MOTIVO_PARADA,0)=1)") << QStringLiteral("CODIGO = 3")
                                 << base + QStringLiteral(" WHERE (CODIGO = 3) and (coalesce(MOTIVO_PARADA,0)=1)");
        // an "or" on either side never lets a row escape the other
        QTest::newRow("ou no predicado") << QStringLiteral("MOTIVO_PARADA = 1") << QStringLiteral(" and (A = 'x') or (B = 'y')")
                                         << base + QStringLiteral(" WHERE ((A = 'x') or (B = 'y')) and (MOTIVO_PARADA = 1)");
        // "(C = ')(')" is already one group, because the parentheses inside the quotes are not
        // counted, so it is not wrapped again.
        QTest::newRow("ou no filtro") << QStringLiteral("A = 1 or B = 2") << QStringLiteral("(C = ')(')")
                                      << base + QStringLiteral(" WHERE (C = ')(') and (A = 1 or B = 2)");
        // Both leading connectors are stripped, "or" and then "and".
        QTest::newRow("or no começo") << QString() << QStringLiteral("or and INATIVO=1") << base + QStringLiteral(" WHERE INATIVO=1");
        // connectors are words: the start of a condition is never cut
        QTest::newRow("ordem") << QString() << QStringLiteral("ordem = 1") << base + QStringLiteral(" WHERE ordem = 1");
        // "andamento" starts with the letters "and" but is a column name, so it is kept whole.
        QTest::newRow("andamento") << QString() << QStringLiteral("andamento=1") << base + QStringLiteral(" WHERE andamento=1");
        QTest::newRow("minúsculas") << QString() << QStringLiteral("controleturno = 2")
                                    << base + QStringLiteral(" WHERE controleturno = 2");
    }

    void montarSelect()
    {
        QFETCH(QString, filtro);
        QFETCH(QString, predicado);
        QFETCH(QString, esperado);
        TMvClientDataSet cds;
        declarar(cds, true);
        cds.setFilterText(filtro);
        // Every row uses the same source (built with INATIVO) and the same search field.
        TPesquisa p(&cds, QStringLiteral("DESCRICAO"), true, true);
        QCOMPARE(p.MontarSelect(predicado), esperado);
    }

    void grupos_data()
    {
        QTest::addColumn<QString>("condicao");
        QTest::addColumn<QString>("grupo");
        // A condition of only spaces becomes an empty string, not "()".
        QTest::newRow("vazia") << QStringLiteral("  ") << QString();
        QTest::newRow("simples") << QStringLiteral("A = 1") << QStringLiteral("(A = 1)");
        // Outer spaces are trimmed, and a condition already enclosed by one matching pair is kept
        // as it is.
        QTest::newRow("já um grupo") << QStringLiteral(" ((A = 1) or (B = 2)) ") << QStringLiteral("((A = 1) or (B = 2))");
        // Two groups side by side are not one group, so the whole condition is wrapped.
        QTest::newRow("dois grupos") << QStringLiteral("(A = 1) or (B = 2)") << QStringLiteral("((A = 1) or (B = 2))");
        // Parentheses inside quoted literals do not affect the nesting.
        QTest::newRow("parêntese no literal") << QStringLiteral("(A = ')') or (B = '(')") << QStringLiteral("((A = ')') or (B = '('))");
        // A doubled quote stays inside its literal, so the ")" after it is still literal text.
        QTest::newRow("aspas dobradas") << QStringLiteral("(A = 'd'')x')") << QStringLiteral("(A = 'd'')x')");
    }

    void grupos()
    {
        QFETCH(QString, condicao);
        QFETCH(QString, grupo);
        QCOMPARE(TPesquisa::Grupo(condicao), grupo);
    }

    void literais()
    {
        // Literal doubles each single quote and wraps the result in single quotes; an empty string
        // gives ''.
        QCOMPARE(TPesquisa::Literal(QStringLiteral("d'or")), QStringLiteral("'d''or'"));
        QCOMPARE(TPesquisa::Literal(QStringLiteral("'; drop table x; --")), QStringLiteral("'''; drop table x; --'"));
        QCOMPARE(TPesquisa::Literal(QString()), QStringLiteral("''"));
    }

    void executarNoServidorESelecionar()
    {
        StandInServer stand(kClass, QString::fromUtf8(kTables), [](srv::ProviderRegistry& providers, srv::MethodRegistry&) {
            providers.add(StandInServer::provider(kClass, QStringLiteral("dspCadastro"), QStringLiteral("TMAQUINA")));
        });
        mv::net::ProviderConnection sistema;
        sistema.setServerClassName(QStringLiteral("TSMSistema"));
        sistema.setConnection(&stand.connection());
        TMvClientDataSet cds;
        stand.bind(cds, QStringLiteral("dspCadastro"), QStringLiteral("TMAQUINA"));
        cds.addField(QStringLiteral("NOME"), FieldType::String, 40).setDisplayLabel(QStringLiteral("Nome"));
        // NOME is added before the empty open, so the source knows the column and its label.
        cds.OpenEmpty();

        TPesquisa p(&cds, QStringLiteral("NOME"), true, true, &sistema);
        // No search has run yet, so the total is 0.
        QCOMPARE(p.GetTotalRegistros(), 0);
        // a quote typed by the user stays inside its literal
        p.Executar(QStringLiteral("NOME like ") + TPesquisa::Literal(QStringLiteral("%D'OR%")));
        // Three names match, as traced in the fixture rows.
        QCOMPARE(p.GetTotalRegistros(), 3);
        // The result dataset takes its labels from the source's fields.
        QCOMPARE(p.CdsPesquisa().fieldByName(u"NOME").displayLabel(), QStringLiteral("Nome"));
        // ExecutarSelect returns false when no row matches.
        QVERIFY(!p.ExecutarSelect(QStringLiteral("NOME = ") + TPesquisa::Literal(QStringLiteral("nenhum"))));
        // After a search that found nothing, Select is expected to throw.
        QVERIFY_THROWS_EXCEPTION(mv::Exception, p.Select());
        // A single match is loaded into the source by its key, giving CODIGO 3 and one record.
        QVERIFY(p.ExecutarSelect(QStringLiteral("NOME = ") + TPesquisa::Literal(QStringLiteral("D'ORADO"))));
        QCOMPARE(cds.fieldByName(u"CODIGO").asInteger(), 3);
        QCOMPARE(cds.recordCount(), 1);
        // the server refuses anything but a read
        QVERIFY_THROWS_EXCEPTION(mv::Exception, p.Executar(QStringLiteral("1=1; DELETE FROM TMAQUINA")));
        // The count read directly from the server shows the DELETE had no effect.
        QCOMPARE(stand.scalar(QStringLiteral("SELECT count(*) FROM TMAQUINA")).toInt(), 5);
    }
};

QTEST_MAIN(TestPesquisa)
#include "tst_pesquisa.moc"
