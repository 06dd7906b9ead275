// The order import, each figure against its floor in the same run, in turns:
//   validar   50,000 rows x 9 columns read into the validated table, at most 2x appending the same
//             values to an in-memory table of the same fields;
//   executar  "Executar" of 2,000 order rows into an open service of 50 orders in the editor, with
//             the mirror and the Gantt attached, at most 3x appending and posting the same rows to
//             the orders dataset of an editor without them (the floor). Both ask the stand-in for
//             each order's key, over TLS loopback.
// Figures are min/median/max of several runs; the exit code is 1 when a median ratio is over.
// ZM_BENCH_ONLY=validar|executar runs one; ZM_BENCH_TARGET_SCALE below 1 makes every target impossible.

#include "DataSet.h"
#include "EditorServer.h"
#include "Exceptions.h"
#include "Field.h"
#include "Figures.h"
#include "FormatSettings.h"
#include "ProjetoController.h"
#include "ProjetoGantt.h"
#include "UImportacaoOS.h"
#include "URegraImportacao.h"
#include "Workbook.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Gantt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Linhas is the number of rows written to the sheet for validar. Validate must return exactly this
// many, or the process exits with 2.
constexpr int Linhas = 50000;
constexpr int Runs = 5;
// Servico is the TOS code that semear seeds and both editors open. It has OrdensServico orders
// with five processes each.
constexpr int Servico = 901;
constexpr int OrdensServico = 50;
// OrdensImportadas rows are imported into the open service on every run.
constexpr int OrdensImportadas = 2000;

// g_over is set by report whenever a median is over its target. main turns it into exit code 1.
bool g_over = false;
// g_scale multiplies every target. main changes it only when ZM_BENCH_TARGET_SCALE parses as a
// positive number.
double g_scale = 1.0;

double timeMs(const std::function<void()>& fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Ratios are taken per run as stack[i] / floor[i], and their median is compared with the scaled
// target. For example, a target of 3.0 with scale 0.5 must stay at or under 1.5.
void report(const char* what, const std::vector<double>& stack, const std::vector<double>& floor, double target)
{
    const bench::Figures s = bench::figures(stack), f = bench::figures(floor);
    std::vector<double> ratios;
    for (size_t i = 0; i < stack.size(); ++i)
        ratios.push_back(stack[i] / floor[i]);
    const bench::Figures r = bench::figures(ratios);
    target *= g_scale;
    const bool ok = r.median <= target;
    g_over = g_over || !ok;
    std::printf("%-9s ms %8.2f/%8.2f/%8.2f  floor ms %8.2f/%8.2f/%8.2f  ratio %5.2f/%5.2f/%5.2f (target <= %.2f) %s\n",
                what, s.min, s.median, s.max, f.min, f.median, f.max, r.min, r.median, r.max, target, ok ? "ok" : "OVER");
}

// Writes nine column titles in row 0 and data in rows 1 to linhas. Quantity is 1 + r % 7, so it
// falls in 1 to 7. The predecessor is r - 2 (row 5 names 3) and is blank for row 1.
void preencher(mv::sheet::Sheet& folha, int linhas)
{
    const QStringList cab{QStringLiteral("Sequência"), QStringLiteral("Descrição"), QStringLiteral("Quantidade Unitária"),
                          QStringLiteral("Predecessora"), QStringLiteral("Nº do desenho"), QStringLiteral("Revisão"),
                          QStringLiteral("Posição"), QStringLiteral("Data início mais cedo"), QStringLiteral("Data entrega")};
    // Reserves room for the header row plus linhas rows of 9 cells. The value is widened to
    // qsizetype before multiplying.
    folha.reserve(qsizetype(linhas + 1) * 9);
    for (int c = 0; c < cab.size(); ++c)
        folha.setText(0, c, cab[c]);
    for (int r = 1; r <= linhas; ++r) {
        folha.setValue(r, 0, double(r));
        folha.setText(r, 1, QStringLiteral("PECA %1").arg(r));
        folha.setValue(r, 2, double(1 + r % 7));
        folha.setText(r, 3, r > 1 ? QString::number(r - 2) : QString());
        folha.setText(r, 4, QStringLiteral("D-%1").arg(r));
        folha.setText(r, 5, QStringLiteral("A"));
        folha.setText(r, 6, QString::number(r % 40));
        folha.setText(r, 7, QStringLiteral("01/03/2025"));
        folha.setText(r, 8, QStringLiteral("15/03/2025 08:30"));
    }
}

void validar()
{
    mv::sheet::Workbook livro;
    livro.clear(QStringLiteral("OS"));
    preencher(livro.activeSheet(), Linhas);
    const mv::sheet::Sheet& folha = livro.activeSheet();
    // Takes the format settings once, outside the clock; the floor parses dates with them.
    const mv::data::FormatSettings fs = mv::data::FormatSettings::current();
    std::vector<double> stack, floor;
    for (int run = 0; run < Runs; ++run) {
        stack.push_back(timeMs([&] {
            // The importer is built inside the clock. Validate must return Linhas rows, or the
            // process exits with 2.
            TImportacaoOS imp(nullptr);
            auto t = imp.Validate(livro.activeSheet());
            if (t->recordCount() != Linhas)
                std::exit(2);
        }));
        // The floor: the same values, converted, appended to a table of the same fields.
        floor.push_back(timeMs([&] {
            // The floor builds a table with the nine validated fields inside the clock, as
            // Validate builds its own.
            mv::data::DataSet t;
            using mv::data::FieldType;
            t.addField(QStringLiteral("SEQUENCIA"), FieldType::Integer);
            t.addField(QStringLiteral("SUBTITULO"), FieldType::String, 100);
            t.addField(QStringLiteral("QTDE_UN"), FieldType::Integer);
            t.addField(QStringLiteral("PREDECESSORAS"), FieldType::String, 250);
            t.addField(QStringLiteral("N_DESENHO"), FieldType::String, 50);
            t.addField(QStringLiteral("REVISAO_DESENHO"), FieldType::String, 20);
            t.addField(QStringLiteral("POSICAO_DESENHO"), FieldType::String, 20);
            t.addField(QStringLiteral("DT_INICIO_MAIS_CEDO"), FieldType::DateTime);
            t.addField(QStringLiteral("DT_PREVISTA"), FieldType::DateTime);
            t.createDataSet();
            const QList<mv::data::Field*> f = t.fields();
            // Controls are disabled around the 50,000 appends and enabled again once they are
            // done.
            t.disableControls();
            for (int r = 1; r <= Linhas; ++r) {
                t.append();
                // Sequence and quantity are written as numbers by preencher, read back as text,
                // and converted with toLongLong.
                f[0]->setValue(folha.text(r, 0).toLongLong());
                f[1]->setAsString(folha.text(r, 1));
                f[2]->setValue(folha.text(r, 2).toLongLong());
                // A blank predecessor, as in row 1, leaves the field null.
                if (!folha.text(r, 3).isEmpty())
                    f[3]->setAsString(folha.text(r, 3));
                f[4]->setAsString(folha.text(r, 4));
                f[5]->setAsString(folha.text(r, 5));
                f[6]->setAsString(folha.text(r, 6));
                f[7]->setValue(*fs.tryTextToDateTime(folha.text(r, 7)));
                f[8]->setValue(*fs.tryTextToDateTime(folha.text(r, 8)));
                t.post();
            }
            t.enableControls();
        }));
    }
    std::printf("validar   %d rows x 9\n", Linhas);
    report("validar", stack, floor, 2.0);
}

// Seeds in one transaction: service 901, 50 orders coded 901/001 to 901/050, and five processes
// per order. AUT_ and CODIGO run from 1 to 250, and SEQ runs 10 to 50.
void semear(sqlite3* db)
{
    bench::exec(db, "BEGIN");
    bench::exec(db, "INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, CLIENTE, QTDE, DT_PREVISTA, "
                    "DT_ENTRADA, COD_STATUS, PRIORIDADE) VALUES (1, " + QByteArray::number(Servico)
                        + ", '901', 'MOLDE', 1, 'ACME', 2, '2026-06-30 00:00:00', '2026-03-01 08:00:00', 1, 5)");
    int aut = 1;
    for (int o = 1; o <= OrdensServico; ++o) {
        const QByteArray code = QByteArray::number(o);
        // Pads the order number to three digits, so o = 7 gives '901/007'.
        const QByteArray full = "'901/" + code.rightJustified(3, '0') + "'";
        bench::exec(db, "INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, "
                        "PRJ_ID, PRJ_TASKINDEXFIELD, PRJ_LABELCOLOR, DT_INICIO_PRESVISTO, DT_PREV_CON_OS, DT_PREVISTA) VALUES "
                        "(1, 901, " + code + ", " + full + ", 'ETAPA " + code + "', 1, 2, 'ID" + code + "', "
                            + QByteArray::number(o - 1) + ", 65280, '2026-04-01 08:00:00', '2026-05-01 17:00:00', "
                            "'2026-06-30 00:00:00')");
        // aut keeps counting across orders, so each process gets a unique AUT_ and CODIGO.
        for (int p = 1; p <= 5; ++p, ++aut)
            bench::exec(db, "INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, "
                            "TAREFA_TITULO, COD_TP_SERVICO, HR_ESTIMADAS_UNI, HR_ESTIMADAS, FINALIZADO) VALUES (1, 901, "
                                + code + ", " + full + ", " + QByteArray::number(aut) + ", " + QByteArray::number(aut) + ", "
                                + QByteArray::number(p * 10) + ", 'OPERACAO', 4, 1, 2, 0)");
    }
    bench::exec(db, "COMMIT");
}

/// A screen that answers yes and shows nothing.
class Silent : public TProjetoUI {
public:
    // Every confirmation is answered yes. Messages are collected in failures instead of being
    // shown.
    bool Confirmar(const QString&) override { return true; }
    void Informar(const QString& m) override { failures << m; }
    void Avisar(const QString& m) override { failures << m; }
    void Erro(const QString& m) override { failures << m; }
    QStringList failures;
};

/// The editor as the window makes it, on the service; with its Gantt page or without.
struct Editor {
    Silent ui;
    TMvClientDataSet cadastro;
    // c is declared after ui and cadastro because its constructor takes them, and members are
    // initialised in declaration order.
    TProjetoController c;
    TMvGantt gantt;
    // The Gantt page is created only when comGantt is set.
    std::unique_ptr<ProjetoGantt> page;

    Editor(mv::net::ProviderConnection& dsp, bool comGantt) : c(cadastro, dsp, ui)
    {
        // The cadastro dataset is opened empty before FormCreate and before the service is shown.
        cadastro.OpenEmpty();
        gantt.resize(1200, 600);
        if (comGantt)
            page = std::make_unique<ProjetoGantt>(c, gantt);
        c.FormCreate();
        abrir();
    }
    // Opens the service again. It must show 50 orders and, with the Gantt page, 50 events;
    // otherwise the process exits with 2. Since each run leaves 2,050 orders, this reopening must
    // bring the count back to 50.
    void abrir()
    {
        c.FormShow(QString::number(Servico));
        if (c.cdsEtapa->recordCount() != OrdensServico || (page && page->dbsEtapas().eventCount() != OrdensServico)) {
            std::fprintf(stderr, "bench_importacao: the editor did not open the service (%d orders)\n",
                         c.cdsEtapa->recordCount());
            std::exit(2);
        }
    }
};

/// The import's appends in their plainest form: the same values posted to the orders dataset.
void acrescentar(mv::data::DataSet& destino, mv::data::DataSet& origem)
{
    // Each Par pairs a source field with its target. The data flag marks DT_ fields, which are
    // copied as date-times; all others are copied as strings.
    struct Par {
        mv::data::Field* de;
        mv::data::Field* para;
        bool data;
    };
    std::vector<Par> pares;
    for (const char* nome : {"SUBTITULO", "POSICAO_DESENHO", "REVISAO_DESENHO", "PREDECESSORAS", "N_DESENHO", "DT_PREVISTA",
                             "DT_INICIO_MAIS_CEDO"}) {
        const QString n = QString::fromLatin1(nome);
        pares.push_back({&origem.fieldByName(n), &destino.fieldByName(n), n.startsWith(QLatin1String("DT_"))});
    }
    mv::data::Field& qtdeDe = origem.fieldByName(u"QTDE_UN");
    mv::data::Field& qtdePara = destino.fieldByName(u"QTDE_UN");
    destino.disableControls();
    for (origem.first(); !origem.eof(); origem.next()) {
        destino.append();
        for (const Par& p : pares)
            if (!p.de->isNull())
                p.data ? p.para->setValue(p.de->asDateTime()) : p.para->setAsString(p.de->asString());
        // QTDE_UN is always copied as an integer, outside the name list.
        qtdePara.setValue(qtdeDe.asInteger());
        destino.post();
    }
    destino.enableControls();
}

void executar()
{
    bench::EditorServer s;
    // The database is seeded before the server starts, so both editors open the seeded service.
    semear(s.db);
    s.start();
    // Both editors share one provider connection. The one with the Gantt page is measured; the one
    // without gives the floor.
    Editor comGantt(s.dsp, true);
    Editor semGantt(s.dsp, false);

    mv::sheet::Workbook livro;
    livro.clear(QStringLiteral("OS"));
    preencher(livro.activeSheet(), OrdensImportadas);
    // The importer writes into the Gantt editor's datasets. The table is validated once, outside
    // the clock, and reused on every run.
    TImportacaoOS imp(comGantt.c.cdsEtapa, comGantt.c.cdsCadastro);
    const std::shared_ptr<mv::data::DataSet> tabela = imp.Validate(livro.activeSheet());
    if (tabela->recordCount() != OrdensImportadas)
        std::exit(2);

    std::vector<double> stack, floor;
    for (int run = 0; run < Runs; ++run) {
        stack.push_back(timeMs([&] { imp.Execute(*tabela); }));
        // The total is 50 + 2,000 = 2,050. The orders dataset, the MemTbEtapas mirror and the
        // Gantt events must all reach it.
        const int total = OrdensServico + OrdensImportadas;
        if (comGantt.c.cdsEtapa->recordCount() != total || comGantt.c.MemTbEtapas->recordCount() != total
            || comGantt.page->dbsEtapas().eventCount() != total) {
            std::fprintf(stderr, "bench_importacao: the import left %d orders, %d mirrored, %d bars\n",
                         comGantt.c.cdsEtapa->recordCount(), comGantt.c.MemTbEtapas->recordCount(),
                         comGantt.page->dbsEtapas().eventCount());
            std::exit(2);
        }
        // The floor appends the same validated table to the editor without the Gantt page.
        floor.push_back(timeMs([&] { acrescentar(*semGantt.c.cdsEtapa, *tabela); }));
        if (semGantt.c.cdsEtapa->recordCount() != total)
            std::exit(2);
        // Both editors reopen the service, so the next run starts again from 50 orders.
        comGantt.abrir();
        semGantt.abrir();
    }
    std::printf("executar  %d rows into a service of %d orders\n", OrdensImportadas, OrdensServico);
    report("executar", stack, floor, 3.0);
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is set unconditionally.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool scaled = false;
    // Text that is not a number, or a value of 0 or below, leaves the scale at 1.0.
    const double scale = qEnvironmentVariable("ZM_BENCH_TARGET_SCALE").toDouble(&scaled);
    if (scaled && scale > 0)
        g_scale = scale;
    const QByteArray only = qgetenv("ZM_BENCH_ONLY");
    // Only mv::Exception is caught and turned into exit code 2.
    try {
        if (only.isEmpty() || only == "validar")
            validar();
        if (only.isEmpty() || only == "executar")
            executar();
    } catch (const mv::Exception& e) {
        std::fprintf(stderr, "bench_importacao: %s\n", qPrintable(e.message()));
        return 2;
    }
    // Exits with 1 when any median ratio went over its scaled target.
    return g_over ? 1 : 0;
}
