// The whole program against a stand-in holding the demo database: the administrator logs in,
// opens "Configurações" from the menu tree, changes a setting, adds a row to the terminals' task
// line and a service interval in the services dialog, saves, closes, opens the window again and
// finds all three.

#include "../shell/ShellStandIn.h"

#include "DBSpinEdit.h"
#include "DataSetModel.h"
#include "Field.h"
#include "MdiArea.h"
#include "ProgramaDemo.h"
#include "ScriptedPresenter.h"
#include "UDMClient.h"
#include "UFMConfigServicos.h"
#include "UFMConfiguracao.h"
#include "UFMMainMenu.h"
#include "Zarvik.Melvane.Grid.h"
#include "ZarvikMelvane.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

using programatest::abrirPeloMenu;
using programatest::kSenhaAdmin;
using programatest::linhasDemo;

namespace {

TFMConfiguracao* abrirConfiguracao(TFMMainMenu& principal)
{
    if (!abrirPeloMenu(principal, QStringLiteral("Configurações")))
        return nullptr;
    return qobject_cast<TFMConfiguracao*>(principal.MDIManager->activeForm());
}

int colunaDe(QTableView* tabela, const QString& campo)
{
    for (int c = 0; c < tabela->model()->columnCount(); ++c)
        if (tabela->model()->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == campo)
            return c;
    return -1;
}

QWidget* abrirCelula(QTableView* tabela, int linha, const QString& campo)
{
    const QModelIndex i = tabela->model()->index(linha, colunaDe(tabela, campo));
    tabela->scrollTo(i);
    const QPoint ponto = tabela->visualRect(i).center();
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    QWidget* editor = QApplication::focusWidget();
    return editor && editor != tabela && tabela->isAncestorOf(editor) ? editor : nullptr;
}

/// The services dialog, opened by its button: `fn` acts on it, then Ok.
void noDialogoDeServicos(TFMConfiguracao& janela, std::function<void(TFMConfigServicos&)> fn)
{
    shelltest::whenModal([fn](QWidget* w) {
        auto* d = qobject_cast<TFMConfigServicos*>(w);
        if (!d) {
            if (auto* outro = qobject_cast<QDialog*>(w))
                outro->reject();
            return;
        }
        fn(*d);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    janela.acnConfigServicos->trigger();
}

} // namespace

class TestProgramaConfiguracao : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { RegistrarUnidades(); }

    void settingsTaskLineAndServiceIntervalFromTheMenu()
    {
        shelltest::ShellStandIn stand(linhasDemo());
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("ADMIN"));
        ScriptedPresenter presenter;
        shelltest::logInAtTheLogin(kSenhaAdmin);

        struct Visto {
            bool aberta = false, reaberta = false;
            QString limite, linha, intervalo;
            QStringList linhas;
        } visto;

        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(700); // the one-shot check after the start runs meanwhile
            TFMConfiguracao* janela = abrirConfiguracao(*principal);
            visto.aberta = janela != nullptr;
            if (!janela) {
                principal->close();
                return;
            }
            janela->acnEditar->trigger();

            // a setting of the planning engine, typed into its spin editor
            janela->grpAbas->tabWidget()->setCurrentIndex(0);
            auto* limite = janela->findChild<mv::DBSpinEdit*>(QStringLiteral("edtLimiteOpApontamento"));
            if (QTabWidget* internas = janela->findChild<mv::LayoutGroup*>(QStringLiteral("grpConfiguracaoAbas"))->tabWidget())
                internas->setCurrentIndex(1);
            limite->setFocus();
            QTest::keyClick(limite, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(limite, QStringLiteral("12"));
            QTest::keyClick(limite, Qt::Key_Tab);

            // a row of the task line: its description, then its field from the list
            janela->grpAbas->tabWidget()->setCurrentIndex(3);
            QTableView* linha = janela->grdLinhaTarefa->activeTableView()->tableView();
            janela->MemTbGridCamposAdic->last();
            janela->MemTbGridCamposAdic->append();
            QTest::qWaitFor([&] { return linha->model()->rowCount() > 0; });
            const int nova = linha->model()->rowCount() - 1;
            if (QWidget* e = abrirCelula(linha, nova, QStringLiteral("DESCRICAO"))) {
                QTest::keyClicks(e, QStringLiteral("Des"));
                QTest::keyClick(e, Qt::Key_Return);
            }
            if (auto* lista = qobject_cast<QComboBox*>(abrirCelula(linha, nova, QStringLiteral("VALOR")))) {
                lista->setCurrentIndex(lista->findText(QStringLiteral("DESENHO OS")));
                QTest::keyClick(lista, Qt::Key_Return);
            }
            QTest::keyClick(linha, Qt::Key_Up);

            // a service interval, in the services dialog
            noDialogoDeServicos(*janela, [](TFMConfigServicos& d) {
                d.grpAbas->tabWidget()->setCurrentIndex(1);
                auto* ddo = static_cast<QTimeEdit*>(d.Controle(QStringLiteral("INTERVALO_DDO")));
                ddo->setFocus();
                ddo->setSelectedSection(QDateTimeEdit::MinuteSection);
                QTest::keyClicks(ddo, QStringLiteral("30"));
            });

            // The Pallix configuration opened from here is run from the login in tst_programa_pallix.

            janela->acnGravar->trigger();
            QPointer<TFMConfiguracao> fechada(janela);
            janela->Fechar();
            QTest::qWaitFor([&] { return fechada.isNull(); }, 2000);

            TFMConfiguracao* outra = abrirConfiguracao(*principal);
            visto.reaberta = fechada.isNull() && outra != nullptr; // a new window, the first one is gone
            if (outra) {
                visto.limite = outra->findChild<mv::DBSpinEdit*>(QStringLiteral("edtLimiteOpApontamento"))->text();
                visto.linha = outra->cdsCadastro->fieldByName(u"LUMBRA_TAREFA_LINHA4").asString();
                QTableView* t = outra->grdLinhaTarefa->activeTableView()->tableView();
                for (int r = 0; r < t->model()->rowCount(); ++r)
                    visto.linhas << t->model()->index(r, colunaDe(t, QStringLiteral("DESCRICAO"))).data().toString() + u'='
                                        + t->model()->index(r, colunaDe(t, QStringLiteral("VALOR"))).data().toString();
                noDialogoDeServicos(*outra, [&visto](TFMConfigServicos& d) {
                    visto.intervalo = static_cast<QTimeEdit*>(d.Controle(QStringLiteral("INTERVALO_DDO")))->text();
                });
            }
            principal->close();
        });

        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QVERIFY(visto.aberta);
        QVERIFY(visto.reaberta);
        QCOMPARE(visto.limite, QStringLiteral("12"));
        QVERIFY2(visto.linha.endsWith(QStringLiteral("Des [OS_DESENHO]")), qPrintable(visto.linha));
        QVERIFY2(visto.linhas.contains(QStringLiteral("Des=DESENHO OS")), qPrintable(visto.linhas.join(u',')));
        QCOMPARE(visto.intervalo, QStringLiteral("02:30:00"));
        QCOMPARE(stand.scalar(QStringLiteral("SELECT DDO_LIMITE_OP_APONTAMENTO FROM TCFG_SER WHERE COD_EMPRESA = 1")).toInt(), 12);
        QCOMPARE(stand.scalar(QStringLiteral("SELECT VALOR FROM TINI WHERE SESSAO = 'SERVIDOR_COLETOR' AND CHAVE = 'INTERVALO_DDO'"))
                     .toString(),
                 QStringLiteral("02:30:00"));
        QVERIFY2(presenter.count() == 0, qPrintable(presenter.count() ? presenter.last().text : QString()));
        QVERIFY(!DMClient);
    }
};

QTEST_MAIN(TestProgramaConfiguracao)
#include "tst_programa_configuracao.moc"
