// The service editor against the stand-in over TLS loopback, on a service of 200 orders with
// 2,000 processes, each figure against its floor measured in the same run, in turns:
//   open  opening the service in the editor (tree, mirror and Gantt filled) at most 3x sqlite3
//         reading the same rows in process, in at most 4 requests to the server;
//   save  "Gravar" after editing one process, to the refreshed editor, at most 3x the same apply
//         and re-read done with sqlite3 in process (the update, the service's recomputation mark
//         and the tree read again), in at most 3 requests.
// The requests are counted from the stand-in's own log. The provider alone (the same nested
// packet opened into plain datasets) is printed beside, for information. Figures are
// min/median/max of several runs; the exit code is 1 when a median ratio or a count is over.
// ZM_BENCH_TARGET_SCALE below 1 (0.01, say) makes every target impossible, to show the gate trips.

#include "DataSet.h"
#include "EditorServer.h"
#include "Exceptions.h"
#include "Field.h"
#include "Figures.h"
#include "GanttStorage.h"
#include "ProjetoController.h"
#include "ProjetoGantt.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Gantt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <vector>

using bench::figures;
using mv::data::DataSet;

namespace {

constexpr int Servico = 900;
constexpr int Ordens = 200;
constexpr int Processos = 10;
constexpr int Runs = 7;

double timeMs(const std::function<void()>& fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e6;
}

using bench::exec;

void fillService(sqlite3* db)
{
    exec(db, "BEGIN");
    exec(db, QByteArray("INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, CLIENTE, QTDE, DT_PREVISTA, "
                        "DT_ENTRADA, COD_STATUS, PRIORIDADE) VALUES (1, ")
                 + QByteArray::number(Servico)
                 + ", '900', 'MOLDE GRANDE', 1, 'ACME', 2, '2026-06-30 00:00:00', '2026-03-01 08:00:00', 1, 5)");
    int aut = 1;
    for (int o = 1; o <= Ordens; ++o) {
        const QByteArray code = QByteArray::number(o);
        const QByteArray day = QByteArray::number(1 + o % 28).rightJustified(2, '0');
        exec(db, "INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, PRJ_ID, "
                 "PRJ_TASKINDEXFIELD, PRJ_LABELCOLOR, DT_INICIO_PRESVISTO, DT_PREV_CON_OS, DT_PREVISTA, PREDECESSORAS) "
                 "VALUES (1, 900, " + code + ", '900/" + code.rightJustified(3, '0') + "', 'ETAPA " + code + "', 1, 2, 'ID"
                 + code + "', " + QByteArray::number(o - 1) + ", 65280, '2026-04-" + day + " 08:00:00', '2026-05-" + day
                 + " 17:00:00', '2026-06-30 00:00:00', " + (o > 1 ? QByteArray("'" + QByteArray::number(o - 2) + "'") : QByteArray("NULL")) + ")");
        for (int p = 1; p <= Processos; ++p, ++aut)
            exec(db, "INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, TAREFA_TITULO, "
                     "COD_TP_SERVICO, HR_ESTIMADAS_UNI, HR_ESTIMADAS, TOTAL_HRS, TOTAL_HRS_TIME, FINALIZADO) VALUES (1, 900, "
                     + code + ", '900/" + code.rightJustified(3, '0') + "', " + QByteArray::number(aut) + ", "
                     + QByteArray::number(aut) + ", " + QByteArray::number(p * 10) + ", 'OPERACAO " + QByteArray::number(p)
                     + "', 4, 1, 2, 2, '02:00:00', 0)");
    }
    exec(db, "COMMIT");
}

/// The service's tree as plain client datasets on the same provider.
struct PlainTree {
    TMvClientDataSet os, etapa, processo, instrucao, desenhos, anexos, servTe, perc;

    explicit PlainTree(mv::net::ProviderConnection& dsp)
    {
        os.setRemoteServer(&dsp);
        os.setProviderName(QStringLiteral("dspCadastro"));
        os.setNomeTabela(QStringLiteral("TOS"));
        os.setNomeCampoInc(QStringLiteral("CODIGO"));
        os.setCommandText(QStringLiteral("SELECT * FROM TOS WHERE (TOS.CODIGO = %1)").arg(Servico));
        nest(etapa, os, "qryTOS_AUX", "TOS_AUX");
        nest(processo, etapa, "qryTPRO_PRO", "TPRO_PRO");
        processo.setNomeCampoInc(QStringLiteral("AUT_"));
        nest(instrucao, processo, "qryTPRO_PRO_ANEXOS", "TPRO_PRO_ANEXOS");
        nest(desenhos, etapa, "qryTOS_AUX_DESENHOS", "TOS_AUX_DESENHOS");
        nest(anexos, etapa, "qryTOS_AUX_ANEXOS", "TOS_AUX_ANEXOS");
        nest(servTe, etapa, "qryServ_te", "TSERV_TE");
        nest(perc, etapa, "qryProj_Percentual", "TKPI_OS");
    }
    static void nest(TMvClientDataSet& cds, TMvClientDataSet& master, const char* field, const char* table)
    {
        cds.setNomeTabela(QString::fromLatin1(table));
        cds.setNomeCampoInc(QStringLiteral("CODIGO"));
        cds.setDataSetField(&master, QString::fromLatin1(field));
    }
};

/// Gives the first process of the service a new title (the round makes it differ).
void editOneProcess(DataSet& etapa, DataSet& processo, int round)
{
    etapa.first();
    processo.first();
    processo.edit();
    processo.fieldByName(u"TAREFA_TITULO").setValue(QStringLiteral("OPERACAO 1 R%1").arg(round));
    processo.post();
}

/// Steps every row of `sql` and reads each column as its type; the number of values read.
long stepAll(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(2);
    }
    long values = 0;
    volatile long sink = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c, ++values) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sink = sink + sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: sink = sink + long(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT: sink = sink + sqlite3_column_bytes(st, c) + *sqlite3_column_text(st, c); break;
            case SQLITE_BLOB: sink = sink + sqlite3_column_bytes(st, c); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    return values;
}

/// The rows the editor reads for the service: the tree and the completion figures.
long readTreePlainly(sqlite3* db)
{
    long values = 0;
    for (const char* sql :
         {"SELECT * FROM TOS WHERE COD_EMPRESA = 1 AND CODIGO = 900",
          "SELECT * FROM TOS_AUX WHERE COD_EMPRESA = 1 AND COD_OS = 900 ORDER BY CODIGO",
          "SELECT * FROM TPRO_PRO WHERE COD_EMPRESA = 1 AND COD_OS = 900 ORDER BY COD_OS_AUX, SEQ, CODIGO",
          "SELECT * FROM TPRO_PRO_ANEXOS WHERE COD_EMPRESA = 1 AND COD_OS = 900",
          "SELECT * FROM TOS_AUX_DESENHOS WHERE COD_EMPRESA = 1 AND COD_OS = 900",
          "SELECT * FROM TOS_AUX_ANEXOS WHERE COD_EMPRESA = 1 AND COD_OS = 900",
          "SELECT * FROM TSERV_TE WHERE COD_EMPRESA = 1 AND COD_OS = 900",
          "SELECT * FROM TKPI_OS WHERE COD_EMPRESA = 1 AND COD_OS = 900",
          "SELECT COD_EMPRESA, COD_OS, COD_OS_AUX, PCP_OS_PERCENTUAL FROM TKPI_OS_AUX WHERE COD_EMPRESA = 1 AND COD_OS = 900"})
        values += stepAll(db, sql);
    return values;
}

/// The save done plainly: the edit applied, the service marked for its recomputation, the tree read.
void savePlainly(sqlite3* db, int round)
{
    exec(db, "BEGIN");
    exec(db, "UPDATE TPRO_PRO SET TAREFA_TITULO = 'OPERACAO 1 P" + QByteArray::number(round)
                 + "' WHERE COD_EMPRESA = 1 AND COD_OS = 900 AND AUT_ = 1");
    exec(db, "COMMIT");
    exec(db, "UPDATE TOS SET RECALC_INDICADORES_DDO = 1 WHERE COD_EMPRESA = 1 AND CODIGO = 900");
    readTreePlainly(db);
}

/// A screen that answers yes and shows nothing.
class Silent : public TProjetoUI {
public:
    bool Confirmar(const QString&) override { return true; }
    void Informar(const QString& m) override { failures << m; }
    void Avisar(const QString& m) override { failures << m; }
    void Erro(const QString& m) override { failures << m; }
    QStringList failures;
};

bool g_over = false;
double g_scale = 1.0; // below 1 only to show that the gate trips

void report(const char* what, const std::vector<double>& stack, const std::vector<double>& floor, double target)
{
    const bench::Figures s = figures(stack), f = figures(floor);
    std::vector<double> ratios;
    for (size_t i = 0; i < stack.size(); ++i)
        ratios.push_back(stack[i] / floor[i]);
    const bench::Figures r = figures(ratios);
    target *= g_scale;
    const bool ok = r.median <= target;
    g_over = g_over || !ok;
    std::printf("%-8s stack ms %7.2f/%7.2f/%7.2f  floor ms %7.2f/%7.2f/%7.2f  ratio %5.2f/%5.2f/%5.2f (target <= %.2f) %s\n",
                what, s.min, s.median, s.max, f.min, f.median, f.max, r.min, r.median, r.max, target, ok ? "ok" : "OVER");
}

void reportRequests(const char* what, const std::vector<double>& counts, int target)
{
    // The median: a connection asks a method's signature once (describe), on the first save only.
    const bench::Figures c = figures(counts);
    const int limit = g_scale < 1.0 ? target - 1 : target;
    const bool ok = c.median <= limit;
    g_over = g_over || !ok;
    std::printf("%-8s requests %2.0f/%2.0f/%2.0f (target <= %d on the median) %s\n", what, c.min, c.median, c.max, limit,
                ok ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    bool scaled = false;
    const double scale = qEnvironmentVariable("ZM_BENCH_TARGET_SCALE").toDouble(&scaled);
    if (scaled && scale > 0)
        g_scale = scale;
    bench::EditorServer stand;
    sqlite3* db = stand.db;
    fillService(db);
    stand.start();
    mv::net::ProviderConnection& dsp = stand.dsp;

    // The editor as the window makes it, with its Gantt.
    Silent ui;
    TMvClientDataSet cadastro;
    TProjetoController editor(cadastro, dsp, ui);
    cadastro.OpenEmpty();
    TMvGantt gantt;
    gantt.resize(1200, 600);
    ProjetoGantt page(editor, gantt);
    const int beforeWindow = stand.logSize();
    editor.FormCreate();
    const QString parametro = QString::number(Servico);
    editor.FormShow(parametro);
    const int windowRequests = stand.requestsSince(beforeWindow);
    const QString windowList = stand.requestList(beforeWindow);
    if (editor.cdsEtapa->recordCount() != Ordens || page.dbsEtapas().eventCount() != Ordens) {
        std::fprintf(stderr, "bench_projeto: the editor did not open the service (%d orders, %d bars)\n",
                     editor.cdsEtapa->recordCount(), page.dbsEtapas().eventCount());
        return 2;
    }
    PlainTree plain(dsp);
    plain.os.open();

    std::printf("bench_projeto: service of %d orders, %d processes, client -> TLS loopback -> stand-in -> SQLite\n",
                Ordens, Ordens * Processos);
    std::printf("window   requests %d to create the window and open the service (its side datasets read once): %s\n",
                windowRequests, qPrintable(windowList));

    if (only.isEmpty() || only == "open") {
        std::vector<double> stack, floor, provider, requests;
        for (int run = 0; run < Runs; ++run) {
            const int before = stand.logSize();
            stack.push_back(timeMs([&] { editor.FormShow(parametro); }));
            requests.push_back(stand.requestsSince(before));
            if (run == 0)
                std::printf("open     requests: %s\n", qPrintable(stand.requestList(before)));
            if (page.dbsEtapas().eventCount() != Ordens)
                return 2;
            floor.push_back(timeMs([&] { readTreePlainly(db); }));
            provider.push_back(timeMs([&] {
                plain.os.close();
                plain.os.open();
            }));
        }
        report("open", stack, floor, 3.0);
        reportRequests("open", requests, 4);
        const bench::Figures p = figures(provider);
        std::printf("open     provider alone ms %.2f/%.2f/%.2f (information)\n", p.min, p.median, p.max);
    }
    if (only.isEmpty() || only == "save") {
        std::vector<double> stack, floor, requests;
        for (int run = 0; run < Runs; ++run) {
            editOneProcess(*editor.cdsEtapa, *editor.cdsProcesso, run);
            const int before = stand.logSize();
            const int applies = stand.server->log().count(QStringLiteral("applyUpdates"), QStringLiteral("TSMProjeto.dspCadastro"));
            bool saved = false;
            stack.push_back(timeMs([&] { saved = editor.acnGravarExecute(); }));
            requests.push_back(stand.requestsSince(before));
            if (run == 0)
                std::printf("save     requests: %s\n", qPrintable(stand.requestList(before)));
            const int applied =
                stand.server->log().count(QStringLiteral("applyUpdates"), QStringLiteral("TSMProjeto.dspCadastro")) - applies;
            if (!saved || applied != 1 || page.dbsEtapas().eventCount() != Ordens) {
                std::fprintf(stderr, "bench_projeto: save failed (%s, %d applies)\n",
                             qPrintable(ui.failures.join(QLatin1Char(' '))), applied);
                return 2;
            }
            floor.push_back(timeMs([&] { savePlainly(db, run); }));
        }
        report("save", stack, floor, 3.0);
        reportRequests("save", requests, 3);
    }
    return g_over ? 1 : 0;
}
