// The program end to end with outsourced services, on the demo data: log in, open "Gerenciamento
// de ST" from its welcome tile, send the two pending requests, receive one of them, then undo that
// receipt on the dashboard's "Serviço de terceiros".

#include "../shell/ShellStandIn.h"
#include "DBButtonEdit.h"
#include "DBDateEdit.h"
#include "DBEdit.h"
#include "DashboardTerceiros.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "Field.h"
#include "FormClassRegistry.h"
#include "LayoutControl.h"
#include "MdiArea.h"
#include "ModalAnswer.h"
#include "RegistroMonitoramento.h"
#include "RegistroServicos.h"
#include "ScriptedPresenter.h"
#include "TileBoard.h"
#include "UFMBemVindo.h"
#include "UFMConfirmaEnvio.h"
#include "UFMConfirmaRecebimento.h"
#include "UFMDashboardProducao.h"
#include "UFMGerenciamentoST.h"
#include "UFMMainMenu.h"
#include "Zarvik.Melvane.Grid.h"
#include "ZarvikMelvane.h"
#include "grid/GridNavigator.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Finds the row whose COD_OS/COD_OS_AUX/AUT_ text equals chave, for example "101/1/1"; columns are
// found through the model's field-name header role, so the grid's column order does not matter,
// and -1 means no row matches.
int linhaDaChave(QTableView* t, const QString& chave)
{
    const QAbstractItemModel* m = t->model();
    auto coluna = [m](const char* campo) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == QLatin1String(campo))
                return c;
        // An unknown field yields -1, whose invalid index reads as empty text and so never matches
        // a full key such as "101/1/1".
        return -1;
    };
    for (int r = 0; r < m->rowCount(); ++r)
        if (QStringLiteral("%1/%2/%3")
                .arg(m->index(r, coluna("COD_OS")).data().toString(), m->index(r, coluna("COD_OS_AUX")).data().toString(),
                     m->index(r, coluna("AUT_")).data().toString())
            == chave)
            return r;
    return -1;
}

bool marcar(TMvGrid* g, const QString& chave)
{
    QTableView* t = g->activeTableView()->tableView();
    const int r = linhaDaChave(t, chave);
    if (r < 0)
        return false;
    QHeaderView* h = t->verticalHeader();
    // The click lands on the row's vertical-header section, 8 pixels in and halfway down, the way
    // a user selects a whole row; false means the key was not found and nothing was clicked.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(8, h->sectionViewportPosition(r) + h->sectionSize(r) / 2));
    return true;
}

// Several buttons can share the object name; the first that is visible and enabled is clicked, and
// with none nothing happens.
void clicarBotaoRibbon(QWidget& principal, const char* nome)
{
    for (QToolButton* b : principal.findChildren<QToolButton*>(QString::fromLatin1(nome)))
        if (b->isVisible() && b->isEnabled()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
}

// Opens the first menu row whose Caption equals texto; with no match nothing opens and the
// Dashboard check finds no form.
void abrirPeloMenu(TFMMainMenu& principal, const QString& texto)
{
    const mv::data::Field& caption = principal.cdsMainMenu->fieldByName(u"Caption");
    for (int r = 0; r < principal.cdsMainMenu->displayRowCount(); ++r)
        if (principal.cdsMainMenu->valueAt(r, caption).toString() == texto) {
            principal.AbrirItemMenu(r);
            return;
        }
}

} // namespace

class TestProgramaTerceiros : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        RegistrarUnidades();
        RegistrarJanelasServicos();
        RegistrarJanelasMonitoramento();
        mv::registerFormClass<TFMGerenciamentoST>(); // as the program's start does
    }

    void enviarReceberEDesfazer()
    {
        const QString sql = StandInServer::demoRows();
        QVERIFY(!sql.isEmpty());
        shelltest::ShellStandIn stand(sql);
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("JOAO"));
        ScriptedPresenter presenter;
        shelltest::logInAtTheLogin(QStringLiteral("segredo"));
        // Taken once, so the send's expected delivery, seven days on, and the receipt date both
        // count from the same day.
        const QDate hoje = QDate::currentDate();

        struct Visto {
            bool abriu = false;
            bool marcou = false;
            bool recebimento = false;
            bool desfez = false;
        } visto;
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(300);
            // Instancia can return null; then no tile is clicked, the active form check fails and
            // the callback closes the program.
            TFMBemVindo* bemVindo = TFMBemVindo::Instancia();
            if (bemVindo)
                QTest::mouseClick(bemVindo->dxTile->tile(QStringLiteral("tilGerenciamentoST")), Qt::LeftButton);
            auto* w = qobject_cast<TFMGerenciamentoST*>(principal->MDIManager->activeForm());
            // The window must also carry its title, not only be of the right class.
            visto.abriu = w != nullptr && w->windowTitle() == QStringLiteral("Gerenciamento de ST");
            if (!w) {
                principal->close();
                return;
            }
            QTest::qWait(50);
            // The && stops at the first key not found, so marcou is true only when both pending
            // rows were marked.
            visto.marcou = marcar(w->gridPendEnvio, QStringLiteral("101/1/1")) && marcar(w->gridPendEnvio, QStringLiteral("109/4/1"));
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnSelecionarEnv")), Qt::LeftButton);
            // The answer is queued before btnEnviar, which opens the confirmation; returning
            // d.result() == mrOk tells whether OK closed it.
            testing::answerModal<TFMConfirmarEnvio>([hoje](TFMConfirmarEnvio& d) {
                d.edtFornecedor->setFocus();
                QTest::keyClicks(d.edtFornecedor, QStringLiteral("Galvanoplastia Estrela"));
                d.edtPrevisaoEntrega->setEditDate(hoje.addDays(7));
                QTest::keyClicks(d.edtNotaFiscal, QStringLiteral("4321"));
                QTest::mouseClick(d.btnOk, Qt::LeftButton);
                return d.result() == mrOk;
            });
            clicarBotaoRibbon(*principal, "btnEnviar");

            // the receipt of one of them
            w->dxLayoutGroup2->setItemIndex(1);
            QTest::qWait(50);
            visto.recebimento = marcar(w->gridRecPendentes, QStringLiteral("101/1/1"));
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnSelecionarRec")), Qt::LeftButton);
            testing::answerModal<TFMConfirmaRecebimento>([hoje](TFMConfirmaRecebimento& d) {
                d.edtDataRecebimento->setEditDate(hoje);
                d.edtNotaFiscal->setFocus();
                QTest::keyClicks(d.edtNotaFiscal, QStringLiteral("555"));
                QTest::mouseClick(d.btnOk, Qt::LeftButton);
                return d.result() == mrOk;
            });
            // btnReceber opens the receipt confirmation answered above.
            clicarBotaoRibbon(*principal, "btnReceber");

            // and on the dashboard the receipt is undone
            abrirPeloMenu(*principal, QStringLiteral("Dashboard"));
            auto* dash = qobject_cast<TFMDashboardProducao*>(principal->MDIManager->activeForm());
            if (dash) {
                dash->grpListagens->setItemIndex(TFMDashboardProducao::tabTerceiros);
                QTest::qWait(50);
                auto* t = dash->findChild<TDashboardTerceiros*>();
                QTableView* tabela = t->grdServicoTerceirosDBTableView->tableView();
                const int r = linhaDaChave(tabela, QStringLiteral("101/1/1"));
                if (r >= 0) {
                    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, tabela->visualRect(tabela->model()->index(r, 0)).center());
                    // mrYes is queued before the button so the program's confirmation is answered
                    // yes; its text is the one message the test expects at the end.
                    presenter.enqueue(mrYes);
                    mv::GridNavigator* n = t->grdServicoTerceirosDBTableView->navigator();
                    // Every custom button with that hint is clicked; desfez records that one was
                    // found.
                    for (int i = 0; i < n->customButtonCount(); ++i)
                        if (n->customButton(i)->hint() == QStringLiteral("Remover recebimento")) {
                            QTest::mouseClick(n->customButton(i)->toolButton(), Qt::LeftButton);
                            visto.desfez = true;
                        }
                }
            }
            principal->close();
        });

        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QCOMPARE(presenter.texts(), QStringList({QStringLiteral("Deseja realmente remover o recebimento?")}));
        QVERIFY(visto.abriu);
        QVERIFY(visto.marcou);
        QVERIFY(visto.recebimento);
        QVERIFY(visto.desfez);
        // Reads the given columns, as text, of the request with AUT_ 1 for one order.
        const auto pedido = [&](int os, int aux, const char* colunas) {
            return stand.scalar(QStringLiteral("SELECT %1 FROM TSERV_TE WHERE COD_OS = %2 AND COD_OS_AUX = %3 AND AUT_ = 1")
                                    .arg(QString::fromLatin1(colunas))
                                    .arg(os)
                                    .arg(aux))
                .toString();
        };
        // After the undo, 101/1 keeps the send with the typed supplier, upper case, and invoice,
        // while RECEBIDO is back to 0 and NF_RECEBIMENTO is null, shown as -.
        QCOMPARE(pedido(101, 1, "COD_FORNECEDOR || '|' || FORNECEDOR || '|' || NF_ENVIO || '|' || ENVIADO || '|' || RECEBIDO || '|' || "
                                "coalesce(NF_RECEBIMENTO, '-')"),
                 QStringLiteral("6|GALVANOPLASTIA ESTRELA|4321|1|0|-"));
        // 109/4 was sent under the same supplier code and never received.
        QCOMPARE(pedido(109, 4, "COD_FORNECEDOR || '|' || ENVIADO || '|' || RECEBIDO"), QStringLiteral("6|1|0"));
    }
};

QTEST_MAIN(TestProgramaTerceiros)
#include "tst_programaterceiros.moc"
