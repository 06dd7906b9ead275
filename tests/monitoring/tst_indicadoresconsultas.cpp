// The statements of the indicator charts, the stop Pareto, the events and the hours worked, as
// pure functions of a fixed day: the nine weeks of each chart around the turn of a year, their
// keys (calendar year of the Monday, ISO week), the label, the Pareto's filters and null rules,
// and the parameters the user's texts travel in.

#include "IndicadoresConsultas.h"

#include <QTest>

using namespace dashboard;

namespace {
// Turns each week into "Monday-ISO-date year/week", for example "2024-01-08 2024/2". One string
// comparison then checks all three fields, and left(10) gets the Monday back.
QStringList chaves(const QList<TSemanaIndicador>& semanas)
{
    QStringList r;
    for (const TSemanaIndicador& s : semanas)
        r << QStringLiteral("%1 %2/%3").arg(s.Inicio.toString(Qt::ISODate)).arg(s.Ano).arg(s.Semana);
    return r;
}
} // namespace

class TestIndicadoresConsultas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // For Tuesday 2024-01-16, the past range is nine Mondays from 2023-11-13 (week 46) to
    // 2024-01-08 (week 2), stopping before the current week. The coming range starts at the
    // current Monday 2024-01-15 (week 3) and ends eight weeks later at 2024-03-11 (week 11). The
    // Monday and Sunday rows give the same range as the Tuesday.
    void weeksOfTheCharts_data()
    {
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<int>("semanas");
        QTest::addColumn<QString>("primeira");
        QTest::addColumn<QString>("ultima");
        const int anteriores = int(TSemanas::Anteriores), proximas = int(TSemanas::Proximas);
        QTest::newRow("past, Tuesday 2024-01-16") << QDate(2024, 1, 16) << anteriores << "2023-11-13 2023/46" << "2024-01-08 2024/2";
        QTest::newRow("coming, Tuesday 2024-01-16") << QDate(2024, 1, 16) << proximas << "2024-01-15 2024/3" << "2024-03-11 2024/11";
        QTest::newRow("coming, on a Monday") << QDate(2024, 1, 15) << proximas << "2024-01-15 2024/3" << "2024-03-11 2024/11";
        QTest::newRow("coming, on a Sunday") << QDate(2024, 1, 21) << proximas << "2024-01-15 2024/3" << "2024-03-11 2024/11";
        // the week of Monday 30/12/2024 is keyed by its Monday's year: (2024, 1)
        QTest::newRow("coming, 2025-01-01") << QDate(2025, 1, 1) << proximas << "2024-12-30 2024/1" << "2025-02-24 2025/9";
        // The last past week of 2025-01-08 is keyed 2024/1. The year comes from its Monday and the
        // week number from the ISO week.
        QTest::newRow("past, 2025-01-08") << QDate(2025, 1, 8) << anteriores << "2024-11-04 2024/45" << "2024-12-30 2024/1";
    }
    void weeksOfTheCharts()
    {
        QFETCH(QDate, hoje);
        QFETCH(int, semanas);
        QFETCH(QString, primeira);
        QFETCH(QString, ultima);
        // The int column is cast back to TSemanas before the call.
        const QStringList s = chaves(SemanasDoFiltro(TSemanas(semanas), hoje));
        QCOMPARE(s.size(), 9);
        QCOMPARE(s.first(), primeira);
        QCOMPARE(s.last(), ultima);
        // Each key must be exactly seven days after the one before it, which catches a skipped or
        // repeated week at the turn of the year.
        for (int i = 1; i < s.size(); ++i) // consecutive Mondays
            QCOMPARE(QDate::fromString(s[i].left(10), Qt::ISODate), QDate::fromString(s[i - 1].left(10), Qt::ISODate).addDays(7));
    }

    void yearEndWeeksKeepTheirOrder()
    {
        // 2024/1 must come after 2024/52, so the list is in date order and not in key order.
        const QStringList s = chaves(SemanasDoFiltro(TSemanas::Anteriores, QDate(2025, 1, 8)));
        QCOMPARE(s.mid(6), (QStringList{"2024-12-16 2024/51", "2024-12-23 2024/52", "2024-12-30 2024/1"}));
    }

    void weekFilterAndLabelTexts()
    {
        // The filter is one parenthesised list of "(year) and (week)" pairs joined by " or ". With
        // nine weeks there are eight separators, which the count below checks.
        const QString f = MontarFiltroSemanas(QStringLiteral("TKPI.ANO"), QStringLiteral("TKPI.SEMANA"), TSemanas::Anteriores,
                                              QDate(2024, 1, 16));
        QVERIFY(f.startsWith(QStringLiteral("(((TKPI.ANO = 2023) and (TKPI.SEMANA = 46)) or ((TKPI.ANO = 2023) and (TKPI.SEMANA = 47)) or ")));
        QVERIFY(f.endsWith(QStringLiteral(" or ((TKPI.ANO = 2024) and (TKPI.SEMANA = 2)))")));
        QCOMPARE(f.count(QStringLiteral(" or ")), 8);
        // On the SQL side this builds "year/week" with the week padded to two digits: week 3 gives
        // "/03" and week 46 gives "/46".
        QCOMPARE(ExpressaoAnoSemana(QStringLiteral("T.ANO"), QStringLiteral("T.SEMANA")),
                 QStringLiteral("cast(T.ANO as varchar(4)) + '/' + replicate('0', 2 - len(T.SEMANA)) + cast(T.SEMANA as varchar(2))"));
        // the loads cover the coming weeks, the others the past ones
        QVERIFY(SqlIndicadoresCargaMaquina(QDate(2024, 1, 16)).contains(QStringLiteral("((TKPI_TP_SERVICO.ANO = 2024) and (TKPI_TP_SERVICO.SEMANA = 11))")));
        // The general indicators use past weeks, so the current week 3 of 2024-01-16 is left out.
        // The machine load above reaches forward to 2024/11.
        QVERIFY(!SqlIndicadoresGeral(QDate(2024, 1, 16)).contains(QStringLiteral("(TKPI.SEMANA = 3)")));
        QVERIFY(SqlIndicadoresGeral(QDate(2024, 1, 16)).contains(QStringLiteral("order by TKPI.TIPO_INDICADOR, TKPI.ANO, TKPI.SEMANA")));
    }

    void paretoFilters_data()
    {
        QTest::addColumn<QStringList>("filtros");
        QTest::addColumn<QString>("trecho");
        // With no filters, group by comes straight after :DateTo. Each filter adds " and " plus
        // its text, and the double blank after :DateTo is part of the expected text.
        QTest::newRow("TODOS") << QStringList() << ":DateTo group by TCTRL_PH.COD_EMPRESA";
        QTest::newRow("group 3") << QStringList{"COD_TP_SERVICO=3"} << ":DateTo  and COD_TP_SERVICO=3 group by";
        QTest::newRow("group 3, machine 7") << QStringList{"COD_TP_SERVICO=3", "TCTRL_PH.COD_MAQUINA=7"}
                                            << ":DateTo  and COD_TP_SERVICO=3 and TCTRL_PH.COD_MAQUINA=7 group by";
    }
    void paretoFilters()
    {
        QFETCH(QStringList, filtros);
        QFETCH(QString, trecho);
        const QString sql = GetSQLParetoParadas(filtros);
        QVERIFY2(sql.contains(trecho), qPrintable(sql));
        // an unset setup reason or activity flag empties nothing
        QVERIFY(sql.contains(QStringLiteral(
            "coalesce(TCTRL_PH.COD_TP_MAQUINA, -1) <> coalesce((select COD_MOT_PAR_SETUP from TCFG_SER where COD_EMPRESA = 1), -1)")));
        // A null INATIVO counts as active.
        QVERIFY(sql.contains(QStringLiteral("coalesce(TMAQUINA.INATIVO, 0) = 0")));
        // The outer query regroups by TP_MAQUINA and sorts by total hours, largest first.
        QVERIFY(sql.endsWith(QStringLiteral(") as dados group by\tTP_MAQUINA order by sum(TOTAL_HS) desc")));
        // The machine list of one group is bound through :TCodTPMaquina and leaves out inactive
        // machines the same way.
        QVERIFY(SqlMaquinasDoGrupoPareto().contains(QStringLiteral(":TCodTPMaquina and coalesce(INATIVO, 0) = 0")));
    }

    void eventsStatement()
    {
        const QStringList todos = SqlFatosRelevantes(fdTodos, false).split(u'\n');
        QCOMPARE(todos.first(), QStringLiteral("SELECT "));
        QCOMPARE(todos.at(5), QStringLiteral("WHERE FATOS.COD_EMPRESA=1 AND coalesce(MAQUINA.INATIVO, 0)=0"));
        QCOMPARE(todos.last(), QStringLiteral(" ORDER BY FATOS.CODIGO"));
        QCOMPARE(todos.size(), 7);
        // ops is indexed by the filter value itself. The loop starts at fdMaiorQue, so the null
        // slot is never read.
        const char* ops[] = {nullptr, ">", "<", "="};
        for (int f = fdMaiorQue; f <= fdNoDia; ++f)
            QCOMPARE(SqlFatosRelevantes(f, false).split(u'\n').at(6),
                     QStringLiteral("AND cast(FATOS.DATA_HORA as date) %1 :DATA").arg(QLatin1String(ops[f])));
        // A date filter plus a machine gives nine lines: the date condition at index 6 and the
        // machine parameter at index 7.
        const QStringList ambos = SqlFatosRelevantes(fdNoDia, true).split(u'\n');
        QCOMPARE(ambos.at(7), QStringLiteral("AND FATOS.NOME_MAQUINA = :NOME_MAQUINA"));
        QCOMPARE(ambos.size(), 9);
    }

    void hoursStatement()
    {
        // The dates are written into the text as dd/MM/yyyy literals converted with style 103. So
        // with both flags off there is no ":" parameter and no ORDER BY.
        const QString sql = SqlHorasTrabalhadas(QDate(2023, 12, 16), QDate(2024, 1, 15), false, false);
        QVERIFY(sql.contains(QStringLiteral("CONVERT(DATE, TCTRL_PH.DATA, 103) >= CONVERT(DATE, '16/12/2023', 103)")));
        QVERIFY(sql.contains(QStringLiteral("CONVERT(DATE, TCTRL_PH.DATA, 103) <= CONVERT(DATE, '15/01/2024', 103)")));
        QVERIFY(!sql.contains(u':'));
        QVERIFY(!sql.contains(QStringLiteral("ORDER BY")));
        // With both flags set, the employee and then the OS parameter lines are added at the very
        // end, in that order.
        const QString ambos = SqlHorasTrabalhadas(QDate(2023, 12, 16), QDate(2024, 1, 15), true, true);
        QVERIFY(ambos.endsWith(QStringLiteral("AND TCTRL_PH.FUNCIONARIO = :FUNCIONARIO\n  AND TCTRL_PH.COD_OS = :COD_OS")));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestIndicadoresConsultas)
#include "tst_indicadoresconsultas.moc"
