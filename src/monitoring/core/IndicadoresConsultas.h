#pragma once
// The statements of the dashboard's indicator charts, stop Pareto, relevant events and hours
// worked: pure functions of their inputs and of the date they are given as today (the window
// passes its clock, the tests a fixed day). Values composed into the text are integers, dates or
// fixed column names; user texts go in as parameters.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace dashboard {

/// Which nine weeks a weekly chart covers.
enum class TSemanas {
    Proximas,  ///< the current week and the eight after it
    Anteriores ///< the nine weeks before the current one
};

/// A week as the indicator tables key it: calendar year of its Monday and ISO week number.
struct TSemanaIndicador {
    QDate Inicio;
    int Ano = 0;
    int Semana = 0;
};

/// The Monday that starts the week of `pHoje`.
QDate SegundaDaSemana(const QDate& pHoje);
/// The key of the week starting on Monday `pInicio` (30/12/2024 is (2024, 1)).
TSemanaIndicador SemanaIndicador(const QDate& pInicio);
/// The nine weeks of a chart, oldest first.
QList<TSemanaIndicador> SemanasDoFiltro(TSemanas pSemanas, const QDate& pHoje);
/// "(((Y = 2023) and (W = 46)) or ...)" over the nine weeks.
QString MontarFiltroSemanas(const QString& pColunaAno, const QString& pColunaSemana, TSemanas pSemanas, const QDate& pHoje);
/// The SQL label yyyy/ww of a year and a week column.
QString ExpressaoAnoSemana(const QString& pColunaAno, const QString& pColunaSemana);

QString SqlIndicadoresGeral(const QDate& pHoje);
QString SqlIndicadoresEvolucaoTempoTakt(const QDate& pHoje);
QString SqlIndicadoresOEEMaquina(const QDate& pHoje);
QString SqlIndicadoresOEETipoServico(const QDate& pHoje);
QString SqlIndicadoresOEEEmpresa(const QDate& pHoje);
QString SqlIndicadoresCargaMaquina(const QDate& pHoje);
QString SqlIndicadoresCargaRecurso(const QDate& pHoje);
/// The open processes the three shop counts are made of.
QString SqlInfoDDOQtdes();

/// Chart combos: sensorized machines, every active machine, the groups that are neither stop
/// reasons nor outsourced.
QString SqlComboMaquinasOEE();
QString SqlComboMaquinas();
QString SqlComboTiposServico();

/// The machines of a resource group (parameter TCodTPMaquina) for the Pareto's "Recursos:".
QString SqlMaquinasDoGrupoPareto();
/// The stop Pareto over the period :DateFrom to :DateTo; `pFiltros` are joined with " and ".
QString GetSQLParetoParadas(const QStringList& pFiltros = {});

/// Items of "Filtrar" in the events panel, by index.
enum TFiltroData { fdTodos = 0, fdMaiorQue = 1, fdMenorQue = 2, fdNoDia = 3 };
/// The relevant events; with a date filter the parameter :DATA (a date), with a machine the
/// parameter :NOME_MAQUINA.
QString SqlFatosRelevantes(int pFiltroData, bool pPorMaquina);
/// The names of the active machines, for the events machine combo.
QString SqlMaquinasFatos();

/// The time logs of a period, both days included; with an employee the parameter :FUNCIONARIO,
/// with a service :COD_OS.
QString SqlHorasTrabalhadas(const QDate& pInicio, const QDate& pFim, bool pPorFuncionario, bool pPorServico);

} // namespace dashboard
