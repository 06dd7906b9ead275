// The production dashboard against the stand-in over TLS loopback, each figure against its
// floor measured in the same run, in turns:
//   processes  F5 on "Por processos" over 20,000 open processes, to the painted grid, at most 2x
//              the same statement opened through the provider into a plain dataset;
//   grouped    the same grouped by process (one group per row, the worst case), at most 3x;
//   hours      F5 on "Horas trabalhadas" over 50,000 time logs of the period, to the painted grid
//              and its footer sum, at most 2x the same statement opened into a plain dataset;
//   board      one step down the machine board of 100 machines x 200 tasks (the queue statement,
//              the copy into the in-memory queue with its texts, the repaint), median at most 2x
//              the same queue statement opened into a plain dataset.
// Figures are min/median/max of several runs; the exit code is 1 when a median ratio is over.

#include "ApplicationEvents.h"
#include "DashboardConsultas.h"
#include "DashboardHorasFatos.h"
#include "IndicadoresConsultas.h"
#include "DataService.h"
#include "DataServiceBackend.h"
#include "DataSet.h"
#include "Field.h"
#include "Figures.h"
#include "LayoutControl.h"
#include "ProviderConnection.h"
#include "Server.h"
#include "SqlConnection.h"
#include "SqliteFunctions.h"
#include "Tls.h"
#include "UFMDashboardProducao.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridFooter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

using bench::figures;

namespace {

// These three counts must match the loop limits in fillShop (200 services, 10 orders each, 10
// processes each). main checks that the window loaded exactly their product, and a mismatch ends
// the run with exit code 2.
constexpr int Servicos = 200;
constexpr int Ordens = 10;
constexpr int Processos = 10; // 200 x 10 x 10 = 20,000 open processes
// fillShop puts process code k on machine 1 + k % 100. For one service, the order and step terms
// run over 100 consecutive values, so each service lands once on every machine. That gives each of
// the 100 machines 200 tasks.
constexpr int Maquinas = 100;
constexpr int Tarefas = 200;  // per machine: the 20,000 processes spread over the board
// Must equal the recursive limit of 50000 in fillLogs, because the hours check compares the loaded
// row count with it.
constexpr int Registros = 50000; // time logs of the hours tab, all in its default period
// Each list is timed Runs times. The board takes 3 * Runs steps, so it moves from the first
// machine down to the 22nd, which stays within the 100 machines.
constexpr int Runs = 7;
const QString kKey = QStringLiteral("Bench0Key1234567-h8Tq2Lw9Zr4Xn6Vc");
const QString kCustomer = QStringLiteral("000.000.001");

// Wall time of fn in milliseconds, from the timer's nanoseconds. Any event handling or repaint
// that fn does synchronously is counted.
double timeMs(const std::function<void()>& fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Any failing statement prints SQLite's message and ends the process with code 2. That is the same
// code as the sanity checks in main, which keeps it apart from code 1, meaning a target was
// missed.
void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error);
        std::exit(2);
    }
}

// Builds the shop with one machine type (4), 100 machines, 200 services, 10 orders per service and
// 10 processes per order. It also builds each machine's task queue. Every insert derives its rows
// from a recursive counter.
void fillShop(sqlite3* db)
{
    // All inserts share one transaction, so the whole shop is committed once.
    exec(db, "BEGIN");
    exec(db, "INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA, SERVICO_TERCEIRO) "
             "VALUES (1, 4, 'TORNEAMENTO', 0, 0, 0)");
    exec(db, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100) "
             "INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, INATIVO, SENSORIZADA) "
             "SELECT 1, x, 'MAQUINA ' || x, 4, 0, x % 2 FROM n");
    exec(db, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200) "
             "INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, COD_STATUS, DT_PREVISTA, APROVADO) "
             "SELECT 1, x, x, 'SERVICO ' || x, 1, 3, '2030-01-01 00:00:00', 1 FROM n");
    // substr('00' || x, -3) keeps the last three characters: x = 7 gives '007' and x = 10 gives
    // '010'. Service 7, order 7 therefore becomes '7/007'.
    exec(db, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10) "
             "INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_PECAS) "
             "SELECT 1, TOS.CODIGO, x, TOS.CODIGO || '/' || substr('00' || x, -3), 'ORDEM ' || x, 2 FROM TOS, n");
    // A process code is COD_OS * 100 + order * 10 + step. For example, service 3, order 2, step 5
    // gives 325, with machine 1 + 325 % 100 = 26. Each service covers its own range of 100 codes
    // (service 1 covers 111..210), so the codes are unique.
    exec(db, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10) "
             "INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, TAREFA_TITULO, "
             "COD_TP_SERVICO, TIPOSERVICO, COD_MAQUINA, FINALIZADO, HR_ESTIMADAS_UNI, TEMPO_SETUP_TIME, ESTIMATIVA_TIME_UNI, TOTAL_HRS_TIME) "
             "SELECT 1, A.COD_OS, A.CODIGO, A.COD_OS_COMPLETO, (A.COD_OS * 100 + A.CODIGO * 10 + x), (A.COD_OS * 100 + A.CODIGO * 10 + x), "
             "x * 10, 'OPERACAO ' || x, 4, 'TORNEAMENTO', 1 + (A.COD_OS * 100 + A.CODIGO * 10 + x) % 100, 0, 1.5, "
             "'1899-12-30 00:30:00', '00:15:00', '00:45:00' FROM TOS_AUX A, n");
    // each machine's queue: its processes in code order, the first one current
    exec(db, "INSERT INTO TLISTA_TAREFA (COD_EMPRESA, CODIGO, SEQUENCIA, COD_OPERACAO, SEQ_OPERACAO, COD_TP_SERVICO, COD_MAQUINA, "
             "COD_OS, COD_OS_AUX, COD_OS_COMPLETO, SUBTITULO, QTDE_PECAS, N_DESENHO, REVISAO_DESENHO, POSICAO_DESENHO, "
             "NOME_MAQ_PP_ANTERIOR, DT_CONCLU_PP_ANTERIOR) "
             "SELECT 1, P.CODIGO, row_number() OVER (PARTITION BY P.COD_MAQUINA ORDER BY P.CODIGO) - 1, "
             "P.CODIGO, P.SEQ, 4, P.COD_MAQUINA, P.COD_OS, P.COD_OS_AUX, P.COD_OS_COMPLETO, 'ORDEM', 2, 'DES', 'A', '1', "
             "'MAQUINA 1', '2024-03-14 09:05:00' FROM TPRO_PRO P");
    exec(db, "COMMIT");
}

// the hours tab's logs, added after the window opened: the other lists do not read them
void fillLogs(const QString& dbFile)
{
    // Opens its own connection to the file, since main closed its connection before the server
    // started. The SQL functions are registered on it just as on main's connection.
    sqlite3* db = nullptr;
    sqlite3_open(dbFile.toUtf8().constData(), &db);
    srv::sql::registerFunctions(db);
    exec(db, "BEGIN");
    // Log x belongs to service 1 + x % 200 and operator x % 40, dated x % 29 days before today,
    // and each log is worth 1.5 hours. For example, x = 30 gives service 31, operator 30, one day
    // back.
    exec(db, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 50000) "
             "INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, COD_OS_COMPLETO, SUBTITULO, FUNCIONARIO, "
             "DATA, INICIO, DATA_FIM, FIM, TOTAL_HS, MAQUINA, COD_MAQUINA, TP_MAQUINA, COD_TP_MAQUINA, MOTIVO_PARADA) "
             "SELECT x, 1, 1 + x % 200, 1, CAST(x AS TEXT), (1 + x % 200) || '/001', 'ORDEM', 'OPERADOR ' || (x % 40), "
             "date('now', 'localtime', '-' || (x % 29) || ' days') || ' 00:00:00', '08:00:00', "
             "date('now', 'localtime', '-' || (x % 29) || ' days') || ' 00:00:00', '09:30:00', 1.5, 'MAQUINA 1', 1, "
             "'TORNEAMENTO', 4, 0 FROM n");
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// Set by report once any median ratio is over its target. main then returns 1.
bool g_over = false;

// Ratios are paired by run index (stack[i] / floor[i]), so both vectors must be filled in the same
// iterations. Only the median ratio is judged; min and max are printed for reading.
void report(const char* what, const std::vector<double>& stack, const std::vector<double>& floor, double target)
{
    const bench::Figures s = figures(stack), f = figures(floor);
    std::vector<double> ratios;
    for (size_t i = 0; i < stack.size(); ++i)
        ratios.push_back(stack[i] / floor[i]);
    const bench::Figures r = figures(ratios);
    const bool ok = r.median <= target;
    g_over = g_over || !ok;
    std::printf("%-9s stack ms %8.2f/%8.2f/%8.2f  floor ms %8.2f/%8.2f/%8.2f  ratio %5.2f/%5.2f/%5.2f (target <= %.1f) %s\n",
                what, s.min, s.median, s.max, f.min, f.median, f.max, r.min, r.median, r.max, target, ok ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is built, so that windows can show and repaint without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Holds the database, certificate and key. The directory and its files are removed when dir
    // goes out of scope at the end of main.
    QTemporaryDir dir;
    const QString dbFile = dir.filePath(QStringLiteral("bench.sqlite"));
    { srv::DataService create(dbFile); }
    sqlite3* db = nullptr;
    sqlite3_open(dbFile.toUtf8().constData(), &db);
    srv::sql::registerFunctions(db);
    fillShop(db);
    // Upper-case hex MD5 of "BENCH". The same string is stored as the user's SENHA and passed as
    // the password to buildParams, so the login matches.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash("BENCH", QCryptographicHash::Md5).toHex().toUpper());
    // User code 50 matches the 50 given to buildParams.
    const QByteArray usuario = "INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, INATIVO) "
                               "VALUES (1, 50, 'BENCH', '" + digest.toLatin1() + "', 1, 1, 0)";
    exec(db, usuario.constData());
    sqlite3_close(db);

    auto backend = std::make_shared<srv::DataServiceBackend>(dbFile);
    srv::ServerSettings settings;
    // Port 0 lets the system pick a free port, which server.tcpPort() reads back for the client.
    settings.tcpPort = 0;
    settings.httpEnabled = false;
    settings.customerKey = kCustomer;
    settings.transportKey = kKey;
    settings.databaseFile = dbFile;
    settings.certificateFile = dir.filePath(QStringLiteral("server.crt"));
    settings.privateKeyFile = dir.filePath(QStringLiteral("server.key"));
    mv::net::makeSelfSignedCertificate(settings.certificateFile, settings.privateKeyFile, QStringLiteral("bench"));
    srv::Server server(settings, backend);
    server.start();

    mv::net::SqlConnection conn;
    conn.params() = mv::net::SqlConnection::buildParams(QStringLiteral("127.0.0.1"), QStringLiteral("tcp/ip"),
                                                        server.tcpPort(), kKey, kCustomer, QStringLiteral("BENCH"), digest, 50);
    // The client trusts the self-signed certificate made above by its fingerprint.
    conn.setServerTrust(mv::net::TlsTrust{server.certificateFingerprint(), {}});
    conn.open();

    // Owner of the subscription: any error reported through ApplicationEvents during the run is
    // printed to stderr.
    QObject dono;
    mv::ApplicationEvents::instance().subscribe(&dono, [](const std::exception_ptr& e) {
        std::fprintf(stderr, "bench_dashboard: %s\n", qPrintable(mv::ApplicationEvents::describe(e)));
    });
    TFMDashboardProducao* w = mv::createForm<TFMDashboardProducao>(&conn);
    w->resize(1400, 900);
    w->show();
    // Lets the window finish its first load, so the record counts below are final.
    QApplication::processEvents();
    if (w->cdsListaDDOProcesso->recordCount() != Servicos * Ordens * Processos
        || w->cdsStatusFabrica_ListaMaquinas->recordCount() != Maquinas) {
        std::fprintf(stderr, "bench_dashboard: the window did not load the shop (%d processes, %d machines)\n",
                     w->cdsListaDDOProcesso->recordCount(), w->cdsStatusFabrica_ListaMaquinas->recordCount());
        return 2;
    }
    // The plain datasets use the same TLS connection as the window, so the floor pays the same
    // transport and server work as the production path.
    mv::net::ProviderConnection dashboard, sistema;
    dashboard.setServerClassName(QStringLiteral("TSMDashboardProducao"));
    dashboard.setConnection(&conn);
    sistema.setServerClassName(QStringLiteral("TSMSistema"));
    sistema.setConnection(&conn);
    mv::data::DataSet plainProcessos, plainFila;
    plainProcessos.setProvider(std::shared_ptr<mv::data::Provider>(dashboard.provider(QStringLiteral("dspListaDDOProcesso"))));
    plainFila.setProvider(std::shared_ptr<mv::data::Provider>(sistema.provider(QStringLiteral("dspPesquisa"))));

    std::printf("bench_dashboard: %d open processes, %d machines x %d tasks, %d time logs, client -> TLS loopback -> stand-in -> SQLite\n",
                Servicos * Ordens * Processos, Maquinas, Tarefas, Registros);
    // The first argument picks one part: processes, grouped, hours or board. Any other value runs
    // no part, and the exit code is then 0.
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    w->grpListagens->setItemIndex(TFMDashboardProducao::tabProcessos);
    QApplication::processEvents();
    TMvGridDBTableView* processos = w->grdListaDDOProcessoGridDBTableView;

    // Each run times a refresh through the window's action plus a synchronous repaint of the
    // visible view: the tree when grouped, the table otherwise. It then times the same statement,
    // built from the window's current filter, opened into a plain dataset.
    auto listas = [&](const char* nome, bool agrupar, double alvo) {
        w->cbAgruparProcessoProdutivo->setChecked(agrupar);
        std::vector<double> stack, floor;
        for (int run = 0; run < Runs; ++run) {
            stack.push_back(timeMs([&] {
                w->actAtualizarExecute();
                QWidget* shown = agrupar ? static_cast<QWidget*>(processos->treeView()) : processos->tableView();
                static_cast<QAbstractScrollArea*>(shown)->viewport()->repaint();
            }));
            // Stops with code 2 if the grid's grouping does not follow the check box, so no figure
            // is ever reported for the wrong view.
            if (processos->isGrouped() != agrupar)
                std::exit(2);
            floor.push_back(timeMs([&] {
                plainProcessos.close();
                plainProcessos.setCommandText(dashboard::SqlListaProcesso(w->FiltroProcessos()));
                plainProcessos.open();
            }));
        }
        report(nome, stack, floor, alvo);
    };
    if (only.isEmpty() || only == "processes")
        listas("processes", false, 2.0);
    if (only.isEmpty() || only == "grouped")
        listas("grouped", true, 3.0);

    if (only.isEmpty() || only == "hours") {
        // The logs are inserted only when the hours part runs, after the window and its other
        // lists have loaded.
        fillLogs(dbFile);
        w->grpListagens->setItemIndex(TFMDashboardProducao::tabHorasTrabalhadas);
        QApplication::processEvents();
        TDashboardHorasFatos& horas = *w->HorasFatos;
        QTableView* grade = horas.gridHorasTrabalhadasDBTableView->tableView();
        mv::data::DataSet plainHoras;
        plainHoras.setProvider(std::shared_ptr<mv::data::Provider>(dashboard.provider(QStringLiteral("dspHorasTrabalhadas"))));
        std::vector<double> stack, floor;
        for (int run = 0; run < Runs; ++run) {
            QString total;
            stack.push_back(timeMs([&] {
                w->actAtualizarExecute();
                grade->viewport()->repaint();
                // The footer sum is read inside the clock, so its computation is part of the timed
                // figure.
                total = horas.gridHorasTrabalhadasFooter->text(QStringLiteral("TOTAL_HS_DECIMAL"));
                horas.gridHorasTrabalhadasFooter->repaint();
            }));
            // Each run must load all 50,000 logs and produce a non-empty footer total; otherwise
            // the program exits with 2.
            if (horas.cdsHorasTrabalhadas->recordCount() != Registros || total.isEmpty())
                std::exit(2);
            floor.push_back(timeMs([&] {
                plainHoras.close();
                // The floor reads the tab's own date edits, so both sides query the same period.
                plainHoras.setCommandText(dashboard::SqlHorasTrabalhadas(horas.edtDataInicialHorasTrabalhadas->date(),
                                                                         horas.edtDataFinalHorasTrabalhadas->date(), false, false));
                plainHoras.open();
            }));
        }
        report("hours", stack, floor, 2.0);
    }

    if (only.isEmpty() || only == "board") {
        w->grpListagens->setItemIndex(TFMDashboardProducao::tabStatusFabrica);
        QApplication::processEvents();
        QTableView* fila = w->grdFabrica_ListaTarefasDBTableView->tableView();
        std::vector<double> stack, floor;
        mv::data::DataSet& quadro = *w->cdsStatusFabrica_ListaMaquinas;
        // Starts on the first machine; each run's next() moves one machine down, which loads that
        // machine's queue and repaints it.
        quadro.first();
        for (int run = 0; run < 3 * Runs; ++run) {
            // The request log's size before the step. For the first run, the entries added after
            // it are printed, giving the requests one step sends.
            const int before = int(server.log().entries().size());
            stack.push_back(timeMs([&] {
                quadro.next();
                fila->viewport()->repaint();
            }));
            if (run == 0) {
                QStringList pedidos;
                const QVector<srv::RequestLogEntry> entries = server.log().entries();
                for (int i = before; i < entries.size(); ++i)
                    pedidos << entries[i].op + QLatin1Char(' ') + entries[i].target;
                std::printf("board     requests of a step: %s\n", qPrintable(pedidos.join(QStringLiteral(", "))));
            }
            // The queue must hold at least Tarefas - 1 tasks (199 here); otherwise the program
            // exits with 2.
            if (w->cdsStatusFabrica_ListaTarefas->recordCount() < Tarefas - 1)
                std::exit(2);
            // Read after the step, so the floor queries the queue of the machine the board now
            // shows.
            const int maquina = quadro.fieldByName(u"COD_MAQUINA").asInteger();
            floor.push_back(timeMs([&] {
                plainFila.close();
                plainFila.setCommandText(dashboard::SqlFila(maquina));
                plainFila.open();
            }));
        }
        report("board", stack, floor, 2.0);
    }
    // The window is deleted while the connection is still open. The connection is closed before
    // the server stops.
    delete w;
    conn.close();
    server.stop();
    return g_over ? 1 : 0;
}
