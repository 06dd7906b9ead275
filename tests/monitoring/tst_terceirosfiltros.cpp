// The filters and statements of the outsourced-service lists, as texts: the tab and option
// conditions, the typed texts quoted with their quotes doubled, and the reads by key.

#include "FormatSettings.h"
#include "TerceirosFiltros.h"

#include <QtTest>

using namespace terceiros;

// Each slot pins the exact text produced for one kind of input, so a change of spacing or quoting
// in the filters fails here.
class TestTerceirosFiltros : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quotesAreDoubled()
    {
        QCOMPARE(Citar(QStringLiteral("abc")), QStringLiteral("'abc'"));
        // Citar wraps the text in single quotes and doubles each quote inside it, so D'Ávila
        // becomes 'D''Ávila'.
        QCOMPARE(Citar(QStringLiteral("D'Ávila")), QStringLiteral("'D''Ávila'"));
        // A null string still gives a quoted empty literal of two quotes.
        QCOMPARE(Citar(QString()), QStringLiteral("''"));
        // Two quotes doubled make four, plus the outer pair, six in all.
        QCOMPARE(Citar(QStringLiteral("''")), QStringLiteral("''''''"));
    }

    void pendingFilterOfEachTab()
    {
        // The tab conditions end in a space, and the expected texts below rely on it.
        QCOMPARE(FiltroPendentes(abEnvio), QStringLiteral("ENVIADO <> 1 "));
        QCOMPARE(FiltroPendentes(abRecebimento), QStringLiteral("ENVIADO = 1 and RECEBIDO <> 1 "));
        // The service-number clause follows the tab condition after one space and has no space
        // after its '='.
        QCOMPARE(FiltroPendentes(abEnvio, QStringLiteral("101")), QStringLiteral("ENVIADO <> 1 and N_SERVICO ='101'"));
        // The supplier and group clauses start with " and", so after the trailing space of the tab
        // condition two spaces appear; both typed texts are quoted with doubled quotes.
        QCOMPARE(FiltroPendentes(abRecebimento, QString(), QStringLiteral("O'Neil"), QStringLiteral("Pintura")),
                 QStringLiteral("ENVIADO = 1 and RECEBIDO <> 1  and FORNECEDOR = 'O''Neil' and GRUPO_SERV_TER = 'Pintura'"));
        // An empty group adds no clause.
        QCOMPARE(FiltroPendentes(abEnvio, QStringLiteral("1'2"), QStringLiteral("F"), QString()),
                 QStringLiteral("ENVIADO <> 1 and N_SERVICO ='1''2' and FORNECEDOR = 'F'"));
    }

    void dashboardFilterOfEachOption()
    {
        // A fixed moment makes the date cutoffs computable in the test.
        const QDateTime agora(QDate(2026, 3, 10), QTime(8, 30));
        // Formats the cutoff with whatever FormatSettings is current and quotes it, the same way
        // the filter embeds its dates.
        const auto texto = [](const QDateTime& d) -> QString {
            return QLatin1Char('\'') + mv::data::FormatSettings::current().dateTimeToText(d) + QLatin1Char('\'');
        };
        // Services pending dispatch are those due at most five days after the moment.
        QCOMPARE(FiltroTerceiros(otPendentesEnvio, QString(), agora),
                 QStringLiteral("ENVIADO = 0 and DT_PREVISTA_ENTREGA <= ") + texto(agora.addDays(5)));
        QCOMPARE(FiltroTerceiros(otPendentesRetorno, QString(), agora),
                 QStringLiteral("ENVIADO = 1 and RECEBIDO = 0 and DT_PREVISTA_RECEBIMENTO <= ") + texto(agora.addDays(5)));
        // Returned services are those received in the last thirty days.
        QCOMPARE(FiltroTerceiros(otRetornados, QString(), agora),
                 QStringLiteral("ENVIADO = 1 and RECEBIDO = 1 and DT_RECEBIMENTO >= ") + texto(agora.addDays(-30)));
        // With the all option and no number there is no condition at all.
        QCOMPARE(FiltroTerceiros(otTodos, QString(), agora), QString());
        QCOMPARE(FiltroTerceiros(otTodos, QStringLiteral("7'"), agora), QStringLiteral("N_SERVICO = '7'''"));
        // The number is appended to the option's condition with " and".
        QVERIFY(FiltroTerceiros(otRetornados, QStringLiteral("12"), agora).endsWith(QStringLiteral(" and N_SERVICO = '12'")));
    }

    void readsByKey()
    {
        // An empty key list yields the always-false 1 = 0, so the read returns no rows instead of
        // every row.
        QCOMPARE(SqlServicosPorChave({}), QStringLiteral("SELECT * FROM TSERV_TE WHERE COD_EMPRESA = 1 AND 1 = 0"));
        // Each triple becomes one parenthesised group and the groups are joined by OR; the third
        // member goes to AUT_ here and to COD_SERV_TERCEIRO in the process read.
        QCOMPARE(SqlServicosPorChave({{101, 1, 1}, {109, 4, 2}}),
                 QStringLiteral("SELECT * FROM TSERV_TE WHERE COD_EMPRESA = 1 AND ((COD_OS = 101 AND COD_OS_AUX = 1 AND AUT_ = 1)"
                                " OR (COD_OS = 109 AND COD_OS_AUX = 4 AND AUT_ = 2))"));
        QCOMPARE(SqlProcessosPorChave({{5, 6, 7}}),
                 QStringLiteral("SELECT * FROM TPRO_PRO WHERE COD_EMPRESA = 1 AND ((COD_OS = 5 AND COD_OS_AUX = 6 AND COD_SERV_TERCEIRO = 7))"));
    }

    void clockCanBeFixedAndRestored()
    {
        const QDateTime fixo(QDate(2025, 1, 2), QTime(3, 4));
        // DefinirRelogio returns the clock it replaces, so that clock can be put back.
        auto anterior = DefinirRelogio([fixo] { return fixo; });
        QCOMPARE(Agora(), fixo);
        DefinirRelogio(anterior);
        // Once restored, Agora follows the system clock again, within five seconds.
        QVERIFY(qAbs(Agora().secsTo(QDateTime::currentDateTime())) < 5);
    }
};

QTEST_GUILESS_MAIN(TestTerceirosFiltros)
#include "tst_terceirosfiltros.moc"
