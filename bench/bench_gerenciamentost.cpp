// "Gerenciamento de ST" against the stand-in, each measure against its floor in the same run:
//   mode 1  5,000 checked rows moved with ">" and back with "<", each at most 3x the same reads,
//           inserts and marks on plain datasets without grids; and the time per row with 5,000
//           rows at most 1.5x that with 1,000, so that the moves stay linear;
//   mode 2  500 selected requests sent in a shop of 50,000 processes, at most 3x the same reads
//           by key and the two applies made straight through the provider connections.
// Figures are min/median/max of several runs; the exit code is 1 when a median ratio is over.

#include "DBButtonEdit.h"
#include "DBDateEdit.h"
#include "DBEdit.h"
#include "DataSet.h"
#include "Field.h"
#include "Figures.h"
#include "ModalAnswer.h"
#include "RecordWindows.h"
#include "StandInServer.h"
#include "TerceirosFiltros.h"
#include "UFMConfirmaEnvio.h"
#include "UFMGerenciamentoST.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridRowChecks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <functional>
#include <vector>

using bench::figures;
using mv::data::DataSet;

namespace {

// Pedidos must match the TSERV_TE rows the seed script inserts (i up to 5000). If the window's
// pending dataset loads any other count, main stops with exit code 2.
constexpr int Pedidos = 5000;
// Processos matches the TPRO_PRO rows seeded. Only rows 1 to 5000 get a COD_SERV_TERCEIRO, so
// 45,000 processes have no request, and the send must find its rows among them.
constexpr int Processos = 50000;
// Enviados is how many of the first pending rows are checked and sent in mode 2. The count query
// after each send must return exactly this number.
constexpr int Enviados = 500;
// Runs is the number of samples in every vector passed to report, one per run.
constexpr int Runs = 5;

// 5,000 pending requests of order 57/2, each with its process, among 50,000 processes
const char* const kTabelas = R"(
INSERT INTO TCLIENTE (COD_EMPRESA, CODIGO, NOME, PARCEIRO_FORNECEDOR, INATIVO) VALUES (1, 6, 'GALVANO A', 1, 0);
INSERT INTO TSUB_GRUPO_SERV_TER (COD_EMPRESA, CODIGO, DESCRICAO, COD_GRUPO_SERV_TER) VALUES (1, 1, 'ZINCAGEM', 1);
INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, COD_STATUS, DT_PREVISTA) VALUES (1, 57, '57', 'MOLDE', 1, 3, '2024-02-01 00:00:00');
INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO) VALUES (1, 57, 2, '57/002', 'TAMPA');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, COD_SERV_TERCEIRO, FINALIZADO)
  SELECT 1, 57, 2, '57/002', i, i, i, CASE WHEN i <= 5000 THEN i ELSE NULL END, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, COD_OS_COMPLETO, DESCRICAO, COD_FORNECEDOR, FORNECEDOR, ENVIADO, RECEBIDO, COD_SUB_GRU_SERV_TER)
  SELECT 1, 57, 2, i, '57/002', 'PEDIDO ' || i, 6, 'GALVANO A', 0, 0, 1 FROM n;
)";

// Wall time of one call, with nanoseconds divided by 1e6; for example, 2,500,000 ns gives 2.5 ms.
double timeMs(const std::function<void()>& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

// Ratios are taken run by run as ours[i] / floor[i], so floor must hold at least as many entries
// as ours. The gate is the median of these ratios, not the ratio of the medians: ratios 1.2, 2.8,
// 3.4, 2.9, 3.1 give a median of 2.9, which passes a 3.0 limit.
bool report(const char* name, const std::vector<double>& ours, const std::vector<double>& floor, double limit, const char* unit = "ms")
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / floor[i]);
    const bench::Figures o = figures(ours), f = figures(floor), r = figures(ratios);
    std::printf("%s ours %.1f / %.1f / %.1f %s, floor %.1f / %.1f / %.1f %s, ratio %.2f / %.2f / %.2f (limit %.1f)\n", name,
                o.min, o.median, o.max, unit, f.min, f.median, f.max, unit, r.min, r.median, r.max, limit);
    return r.median <= limit;
}

// Checks view rows 0 to n-1, which are the first n rows in the grid's current display order.
void marcarPrimeiras(mv::GridRowChecks* marcas, int n)
{
    for (int r = 0; r < n; ++r)
        marcas->setViewRowChecked(r, true);
}


/// The floor of the moves: the same reads, inserts and marks on plain datasets, without grids.
double moverSemGrades(const mv::data::DataPacket& pendentes, int n)
{
    // Loads the window's pending packet and filters it to ENVIADO <> 1, as the pending grid is, so
    // the bookmarks below come from the same visible rows.
    DataSet p;
    p.loadFromPacket(pendentes);
    p.setFilter(QStringLiteral("ENVIADO <> 1"));
    p.setFiltered(true);
    // Stands in for the selected dataset. Its fields are created before the clock starts, so only
    // the moves are timed.
    DataSet s;
    for (const char* c : {"N_SERVICO", "DESCRICAO", "COD_OS_COMPLETO", "DESCRICAO_OS", "GRUPO_SERV_TER", "FORNECEDOR", "CODIGO_PRODUTO"})
        s.addField(QString::fromLatin1(c), mv::data::FieldType::String, 100);
    for (const char* c : {"AUT_", "ENVIADO", "RECEBIDO", "COD_OS", "COD_OS_AUX"})
        s.addField(QString::fromLatin1(c), mv::data::FieldType::Integer);
    s.createDataSet();
    // Makes ENVIADO writable, because every move marks its source row as sent.
    if (mv::data::Field* f = p.findField(u"ENVIADO"))
        f->setReadOnly(false);
    // Takes the bookmarks of the first n visible rows outside the clock. The displayRowCount bound
    // stops n from running past the filtered rows.
    QList<QByteArray> marcas;
    for (int i = 0; i < n && i < p.displayRowCount(); ++i)
        marcas << p.bookmarkAt(i);
    // Everything in this lambda is timed: lookup, copy, marking and refiltering.
    return timeMs([&] {
        // Turns the filter off so that rows marked sent during the loop stay reachable by row
        // number.
        p.setFiltered(false);
        // Builds a bookmark-to-row-index hash in one pass, so each move costs one lookup instead
        // of a scan, and the floor grows linearly with n.
        QHash<QByteArray, int> linhas;
        for (int i = 0; i < p.displayRowCount(); ++i)
            linhas.insert(p.bookmarkAt(i), i);
        // Goes through the bookmarks last to first. A bookmark with no matching row is skipped.
        for (auto i = marcas.crbegin(); i != marcas.crend(); ++i) {
            const auto linha = linhas.constFind(*i);
            if (linha == linhas.cend())
                continue;
            // setRecNo counts from one, so row index 0 is record 1.
            p.setRecNo(*linha + 1);
            s.append();
            // Copies same-named fields. DESCRICAO and DESCRICAO_OS are filled below from TITULO_OS
            // and TITULO_OS_AUX, whose names differ.
            for (const char* c : {"N_SERVICO", "COD_OS_COMPLETO", "GRUPO_SERV_TER", "FORNECEDOR", "CODIGO_PRODUTO", "AUT_", "COD_OS",
                                  "COD_OS_AUX", "ENVIADO", "RECEBIDO"})
                s.fieldByName(QString::fromLatin1(c)).setValue(p.fieldByName(QString::fromLatin1(c)).value());
            s.fieldByName(u"DESCRICAO").setValue(p.fieldByName(u"TITULO_OS").value());
            s.fieldByName(u"DESCRICAO_OS").setValue(p.fieldByName(u"TITULO_OS_AUX").value());
            s.post();
            // Setting ENVIADO to 1 is what hides the moved row once the filter comes back on.
            p.edit();
            p.fieldByName(u"ENVIADO").setAsInteger(1);
            p.post();
        }
        // Restores the filter inside the clock, because refiltering all 5,000 rows is part of the
        // measured cost.
        p.setFiltered(true);
    });
}

} // namespace

// Exit codes: 0 when every ratio passes, 1 when a median is over its limit, 2 when a sanity check
// on row counts fails.
int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller chose one, so the bench needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StandInServer stand(QStringLiteral("TSMGerenciamentoST"), QString::fromLatin1(kTabelas), StandInServer::Setup());
    stand.logInClient();

    auto w = abrirJanela<TFMGerenciamentoST>();
    w->resize(1400, 900);
    app.processEvents();
    if (w->cdsPendentes->recordCount() != Pedidos) {
        std::fprintf(stderr, "bench_gerenciamentost: %d pending rows\n", w->cdsPendentes->recordCount());
        return 2;
    }
    // The check-mark objects of both grids, used by checkAll and marcarPrimeiras.
    mv::GridRowChecks* pendentes = w->Marcas(w->gridPendEnvio);
    mv::GridRowChecks* selecionados = w->Marcas(w->gridSelEnvio);
    // Takes the packet once, before any move, so every floor run starts from the same 5,000 unsent
    // rows.
    const mv::data::DataPacket pacote = w->cdsPendentes->toPacket();

    // Each report result is combined with &=, so one failing measure makes the exit code 1.
    bool ok = true;
    {
        std::vector<double> ida, volta, chao, ida1000;
        for (int run = 0; run < Runs; ++run) {
            // Each run does the following in order: check all and move with ">", verify; check all
            // selected and move back with "<", verify; measure the floor; then time a 1,000-row
            // move for the linearity figure.
            pendentes->checkAll();
            ida.push_back(timeMs([&] { w->acnSelecionar->trigger(); }));
            // After ">", all 5,000 rows must be selected and none left pending.
            if (w->cdsSelecionados->recordCount() != Pedidos || w->cdsPendentes->recordCount() != 0) {
                std::fprintf(stderr, "bench_gerenciamentost: %d rows moved\n", w->cdsSelecionados->recordCount());
                return 2;
            }
            selecionados->checkAll();
            volta.push_back(timeMs([&] { w->acnVoltar->trigger(); }));
            if (w->cdsPendentes->recordCount() != Pedidos) {
                std::fprintf(stderr, "bench_gerenciamentost: %d rows back\n", w->cdsPendentes->recordCount());
                return 2;
            }
            // The floor works on its own datasets built from the packet, so it leaves the window's
            // state alone.
            chao.push_back(moverSemGrades(pacote, Pedidos));
            w->CancelarSelecao();
            marcarPrimeiras(pendentes, 1000);
            ida1000.push_back(timeMs([&] { w->acnSelecionar->trigger(); }));
            w->CancelarSelecao();
            app.processEvents();
        }
        ok &= report("mode 1, 5,000 rows moved with \">\":", ida, chao, 3.0);
        ok &= report("mode 1, 5,000 rows back with \"<\":", volta, chao, 3.0);
        std::vector<double> porLinha5000, porLinha1000;
        for (int run = 0; run < Runs; ++run) {
            // Converts to microseconds per row as ms * 1000 / rows. For example, 400 ms for 5,000
            // rows is 80 us a row, and 70 ms for 1,000 rows is 70 us; the ratio of 1.14 is under
            // 1.5.
            porLinha5000.push_back(1000 * ida[size_t(run)] / Pedidos);
            porLinha1000.push_back(1000 * ida1000[size_t(run)] / 1000);
        }
        // Here the 1,000-row per-row time acts as the floor, so the limit bounds how per-row cost
        // grows with volume.
        ok &= report("mode 1, time per row with 5,000 rows against 1,000:", porLinha5000, porLinha1000, 1.5, "us");
    }
    {
        std::vector<double> ours, floor;
        TMvClientDataSet pedidos, processos;
        stand.bind(pedidos, QStringLiteral("dspCadastro"), QStringLiteral("TSERV_TE"));
        pedidos.setNomeCampoInc(QStringLiteral("AUT_"));
        stand.bind(processos, QStringLiteral("dspPro_Pro"), QStringLiteral("TPRO_PRO"));
        for (int run = 0; run < Runs; ++run) {
            // Sets every request back to unsent, so each run sends from the same state.
            stand.exec(QStringLiteral("UPDATE TSERV_TE SET ENVIADO = 0"));
            w->CancelarSelecao();
            marcarPrimeiras(pendentes, Enviados);
            w->acnSelecionar->trigger();
            // Uses a distinct invoice number per run (1000 + run), so the count query picks out
            // only this run's sends.
            const QString nf = QString::number(1000 + run);
            // Answers the confirmation dialog opened by the send: it sets the delivery forecast
            // date, types the invoice number key by key, and clicks OK. The lambda reports whether
            // the dialog ended with mrOk.
            testing::answerModal<TFMConfirmarEnvio>([nf](TFMConfirmarEnvio& d) {
                d.edtPrevisaoEntrega->setEditDate(QDate(2024, 1, 25));
                d.edtNotaFiscal->setFocus();
                QTest::keyClicks(d.edtNotaFiscal, nf);
                QTest::mouseClick(d.btnOk, Qt::LeftButton);
                return d.result() == mrOk;
            });
            ours.push_back(timeMs([&] { w->acnEnviar->trigger(); }));
            // Exactly Enviados rows must carry this run's invoice number and be marked sent;
            // otherwise the process exits with 2.
            if (const int n = stand.scalar(QStringLiteral("SELECT count(*) FROM TSERV_TE WHERE ENVIADO = 1 AND NF_ENVIO = '%1'").arg(nf)).toInt();
                n != Enviados) {
                std::fprintf(stderr, "bench_gerenciamentost: the send reached %d requests\n", n);
                return 2;
            }
            // the floor: the same reads by key and applies, straight through the providers
            QList<terceiros::TChaveServico> chaves;
            // Builds the floor's keys with order 57, aux 2, and a third key value from Processos /
            // 100 + i, which is 501 to 1000. All of these lie within the 5,000 seeded requests.
            for (int i = 1; i <= Enviados; ++i)
                chaves << terceiros::TChaveServico{57, 2, Processos / 100 + i};
            // Uses 5000 + run for the floor's invoice numbers, which never equal the window's 1000
            // + run.
            const QString nf2 = QString::number(5000 + run);
            floor.push_back(timeMs([&] {
                // Closes each dataset, sets SQL built from the same 500 keys, and reopens it. This
                // reading by key is part of the timed floor.
                pedidos.close();
                pedidos.setCommandText(terceiros::SqlServicosPorChave(chaves));
                pedidos.open();
                processos.close();
                processos.setCommandText(terceiros::SqlProcessosPorChave(chaves));
                processos.open();
                for (pedidos.first(); !pedidos.eof(); pedidos.next()) {
                    pedidos.edit();
                    pedidos.fieldByName(u"NF_ENVIO").setAsString(nf2);
                    pedidos.fieldByName(u"ENVIADO").setAsInteger(1);
                    pedidos.post();
                }
                // Gives every fetched process a send date, shifted by one day per run.
                for (processos.first(); !processos.eof(); processos.next()) {
                    processos.edit();
                    processos.fieldByName(u"DT_ENVIO_SERV_TER").setValue(QDateTime(QDate(2024, 1, 16).addDays(run), QTime(0, 0)));
                    processos.post();
                }
                // Both applies run inside the clock, like the writes of the window's send.
                pedidos.applyUpdates(0);
                processos.applyUpdates(0);
            }));
            app.processEvents();
        }
        ok &= report("mode 2, 500 requests sent among 50,000 processes:", ours, floor, 3.0);
    }
    // Destroys the window while the client is still logged in; the logout follows.
    w.reset();
    StandInServer::logOutClient();
    return ok ? 0 : 1;
}
