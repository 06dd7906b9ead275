// The employees' window end to end against the stand-in: its tabs, the shift look-up and its
// cancel, the photo loaded and cleared, "Limpar Senha", a copy without identification and the
// required-field message, an attachment added in the "Anexos" tab and saved with the record.

#include "RecordWindows.h"
#include "RegistersStandIn.h"

#include "ApplicationEvents.h"
#include "Field.h"
#include "FormClassRegistry.h"
#include "ModalAnswer.h"
#include "ProviderRegistry.h"
#include "ScriptedPresenter.h"
#include "TestFiles.h"
#include "UFMFuncionario.h"
#include "UFMPesquisaBasica.h"
#include "UPesquisa.h"
#include "URegistroCadastros.h"
#include "Zarvik.Melvane.Anexo.h"
#include "grid/GridColumn.h"
#include "grid/GridNavigator.h"
#include "grid/GridTableView.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

using mv::data::DataSetState;
using testing::contentOf;
using testing::writeFile;

// Q_INIT_RESOURCE cannot be used inside a namespace, so the zm_resources bundle is registered from
// this free function before any window is built.
static void initResources()
{
    Q_INIT_RESOURCE(zm_resources);
}

namespace {

// Three shifts of which only 3 and 4 have CONTROLETURNO 2; employee 5 'ANA' with identification,
// card, PIN 1234 and shift 4; and one attachment whose ANEXO equals the GUID_ARQUIVO of a stored
// file holding 'ana'.
const char* const kLinhas = R"(
    INSERT INTO TTURNOMQ (COD_EMPRESA, CODIGO, DESCRICAO, CONTROLETURNO) VALUES
      (1, 1, 'NOITE DAS MÁQUINAS', 1), (1, 3, 'NOITE', 2), (1, 4, 'MANHÃ', 2);
    INSERT INTO TFUNCION (COD_EMPRESA, CODIGO, NOME, INDENTIFICACAO, COD_LUMBRA_CARD, SENHA, COD_TURNO, DESC_TURNO_FUNC) VALUES
      (1, 5, 'ANA', '0005', 'C-55', '1234', 4, 'MANHÃ');
    INSERT INTO TFUNCION_ANEXO (COD_EMPRESA, COD_FUNCIONARIO, CODIGO, DESCRICAO, NOME_ARQUIVO, ANEXO) VALUES
      (1, 5, 50, 'CRACHÁ', 'cracha.txt', 'C0000000000000000000000000000005');
    INSERT INTO TANEXO_ARQUIVO (NOME_TABELA, GUID_ARQUIVO, NOME_ARQUIVO, ARQUIVO, DT_CRIACAO) VALUES
      ('TFUNCION_ANEXO', 'C0000000000000000000000000000005', 'cracha.txt', CAST('ana' AS BLOB), '2026-01-01');
)";

// Makes the next file dialog return name; when filters is given, the dialog's name filters are
// copied into it so the test can check what was offered. The pointer is captured by value, so the
// list must still exist when the dialog opens.
void answerFile(const QString& name, QStringList* filters = nullptr)
{
    testing::answerFileDialog([name, filters](QFileDialog& d) {
        if (filters)
            *filters = d.nameFilters();
        return name;
    });
}

// The SQL the search dialog last ran, read from its TPesquisa's data set.
QString comando(TFMPesquisaBasica& d)
{
    return static_cast<TPesquisa&>(d.Pesquisa()).CdsPesquisa().commandText();
}

// An 8x8 image of one color encoded as PNG bytes in memory, used as a photo whose exact bytes can
// be compared after a save.
QByteArray png(Qt::GlobalColor color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// init builds a temporary folder, a fresh database and the window, then moves to employee 5;
// cleanup destroys window, database and folder in that order.
class TestFMFuncionario : public QObject {
    Q_OBJECT

    std::unique_ptr<RegistersStandIn> m_stand;
    std::unique_ptr<TFMFuncionario> f;
    // Holds the files picked through answered file dialogs and is removed in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;

    // A field's value as text, read from the window's main data set.
    QString field(const char16_t* name) const { return f->cdsCadastro->fieldByName(name).asString(); }

    // the program's Portuguese texts and icons, as the screenshot shows them

private Q_SLOTS:
    void initTestCase() { initResources(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_stand = std::make_unique<RegistersStandIn>(QString::fromUtf8(kLinhas));
        f = abrirJanela<TFMFuncionario>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // Every test starts on ANA, the only employee kLinhas adds.
        QVERIFY(f->cdsCadastro->SelectByInc(5));
    }

    void cleanup()
    {
        f.reset();
        m_stand.reset();
        m_dir.reset();
    }

    // RegistrarCadastros makes the window creatable by its lower-case class name; the window made
    // this way must have the four tabs in order, its title, the attachments panel bound to
    // cdsTFUNCION_ANEXO, a masked password edit and no code field in its search.
    void opensByNameWithItsTabs()
    {
        RegistrarCadastros();
        std::unique_ptr<QWidget> aberta(mv::findFormClass(QStringLiteral("tfmfuncionario")).create());
        auto* janela = qobject_cast<TFMFuncionario*>(aberta.get());
        QVERIFY(janela);
        QTabWidget* abas = janela->grpAbas->tabWidget();
        QStringList titulos;
        for (int i = 0; i < abas->count(); ++i)
            titulos << abas->tabText(i);
        QCOMPARE(titulos, (QStringList{"Geral", "Lumbra", "Parada Programada", "Anexos"}));
        QCOMPARE(janela->windowTitle(), u"Funcionários"_qs);
        QCOMPARE(janela->pnlAnexos->_TBAnexo(), janela->cdsTFUNCION_ANEXO);
        QCOMPARE(janela->edtSenha->echoMode(), QLineEdit::Password);
        QVERIFY(!janela->ExibirCampoCodigoPesquisa);
        // The window created by name is destroyed before the checks move to f.
        aberta.reset();

        // The attachments tab of an employee with a file; ZM_SCREENSHOT names a PNG to write it to.
        f->resize(900, 560);
        // Index 3 is the "Anexos" tab.
        f->grpAbas->setItemIndex(3);
        // A short wait lets the tab's widgets show and lay out before they are read and grabbed.
        QTest::qWait(50);
        mv::GridTableView* grade = f->pnlAnexos->GridView();
        QCOMPARE(grade->viewRowCount(), 1);
        // logicalIndex(0) picks the column shown first, whatever its model position; it must show
        // the file name.
        QCOMPARE(grade->tableView()->model()->index(0, grade->tableView()->horizontalHeader()->logicalIndex(0)).data().toString(),
                 u"cracha.txt"_qs);
        QVERIFY(f->pnlAnexos->isVisible());
        QCOMPARE(grade->tableView()->model()->headerData(grade->tableView()->horizontalHeader()->logicalIndex(1), Qt::Horizontal).toString(),
                 u"Descrição"_qs);
        // "1 de 1": the single attachment of employee 5.
        QCOMPARE(grade->navigator()->infoText(), u"1 de 1"_qs);
        const QImage imagem = f->grab().toImage();
        // The grab is written to a file only when ZM_SCREENSHOT is set and not empty.
        if (const QString arquivo = qEnvironmentVariable("ZM_SCREENSHOT"); !arquivo.isEmpty())
            QVERIFY(imagem.save(arquivo));
    }

    // One Gravar stores the new employee, its attachment row with upper-cased file name and
    // description, and the file's bytes under the GUID held in ANEXO, and leaves the window on the
    // new code.
    void newEmployeeWithAnAttachmentSavedInOneApply()
    {
        const QString arquivo = m_dir->filePath(QStringLiteral("contrato.pdf"));
        writeFile(arquivo, "%PDF contrato");
        // The window is activated first, since the focus check on edtNome after Novo needs it to
        // be the active window.
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        f->acnNovo->trigger();
        QCOMPARE(f->cdsCadastro->fieldByName(u"FUNCIONARIO_PRODUCAO").asInteger(), 1);
        QCOMPARE(QApplication::focusWidget(), f->edtNome);
        f->cdsCadastro->fieldByName(u"NOME").setAsString(QStringLiteral("bruno"));
        f->cdsCadastro->fieldByName(u"INDENTIFICACAO").setAsString(QStringLiteral("0006"));

        // Both answers are arranged before the click: the file dialog picks contrato.pdf and the
        // text dialog names it "contrato".
        answerFile(arquivo);
        testing::answerModal<QInputDialog>([](QInputDialog& d) {
            d.setTextValue(QStringLiteral("contrato"));
            return true;
        });
        f->pnlAnexos->ButtonAdicionarAnexo()->click();
        QCOMPARE(f->cdsTFUNCION_ANEXO->recordCount(), 1);

        ScriptedPresenter presenter;
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        const int novo = m_stand->scalar(QStringLiteral("SELECT CODIGO FROM TFUNCION WHERE NOME = 'BRUNO'")).toInt();
        QVERIFY(novo > 5);
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT COUNT(*) FROM TFUNCION_ANEXO WHERE COD_FUNCIONARIO = %1 "
                                                "AND NOME_ARQUIVO = 'CONTRATO.PDF' AND DESCRICAO = 'CONTRATO'").arg(novo)).toInt(), 1);
        // The GUID is read back from the attachment row and used to find the stored bytes.
        const QString guid = m_stand->scalar(QStringLiteral("SELECT ANEXO FROM TFUNCION_ANEXO WHERE COD_FUNCIONARIO = %1").arg(novo)).toString();
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT ARQUIVO FROM TANEXO_ARQUIVO WHERE GUID_ARQUIVO = '%1'").arg(guid)).toByteArray(),
                 QByteArray("%PDF contrato"));
        QCOMPARE(f->cdsCadastro->fieldByName(u"CODIGO").asInteger(), novo);
    }

    // The first search is left with false: it must be titled TURNOS and filter on controleturno =
    // 2, and PesquisarTurno returns false with the record still browsing on MANHÃ. The second,
    // opened from the field's button, finds only NOITE (code 3) for "noite", since shift 1 has
    // CONTROLETURNO 1, and Ok puts the record in Edit with shift 3.
    void shiftLookUp()
    {
        QString titulo, sql;
        testing::answerModal<TFMPesquisaBasica>([&](TFMPesquisaBasica& d) {
            titulo = d.windowTitle();
            d.edtPesquisa->setText(QStringLiteral("noite"));
            d.acnPesquisar->trigger();
            sql = comando(d);
            return false;
        });
        QVERIFY(!f->PesquisarTurno());
        QCOMPARE(titulo, u"TURNOS"_qs);
        QVERIFY2(sql.contains(u"controleturno = 2"_qs), qPrintable(sql));
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
        QCOMPARE(field(u"DESC_TURNO_FUNC"), u"MANHÃ"_qs);

        int linhas = -1;
        testing::answerModal<TFMPesquisaBasica>([&](TFMPesquisaBasica& d) {
            d.edtPesquisa->setText(QStringLiteral("noite"));
            d.acnPesquisar->trigger();
            linhas = d.Pesquisa().GetTotalRegistros(); // the machines' night shift is not offered
            d.acnOk->trigger();
            return true;
        });
        f->edtTurno->button()->click();
        QCOMPARE(linhas, 1);
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        QCOMPARE(f->cdsCadastro->fieldByName(u"COD_TURNO").asInteger(), 3);
        QCOMPARE(field(u"DESC_TURNO_FUNC"), u"NOITE"_qs);
    }

    void photoLoadedAndCleared()
    {
        ScriptedPresenter presenter;
        f->btnLimparImagem->click(); // no photo: nothing asked, nothing changed
        QCOMPARE(presenter.count(), 0);
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);

        const QByteArray bytes = png(Qt::red);
        const QString arquivo = m_dir->filePath(QStringLiteral("ana.png"));
        writeFile(arquivo, bytes);
        QStringList filtros;
        answerFile(arquivo, &filtros);
        f->btnCarregarImagem->click();
        QCOMPARE(filtros.size(), 9);
        QCOMPARE(filtros.first(), u"Todos (*.gif *.png *.jpg *.jpeg *.bmp *.tif *.tiff *.ico)"_qs);
        QCOMPARE(filtros.at(1), u"GIF Image (*.gif)"_qs);
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        QCOMPARE(f->cdsCadastro->fieldByName(u"FOTO").asBytes(), bytes);
        f->acnGravar->trigger();
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT FOTO FROM TFUNCION WHERE CODIGO = 5")).toByteArray(), bytes);

        // Queues the two answers in order for the next two questions.
        presenter.enqueue({mrNo, mrYes});
        f->btnLimparImagem->click();
        QCOMPARE(presenter.last().text, u"Deseja realmente excluir a imagem?"_qs);
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
        f->btnLimparImagem->click();
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        QVERIFY(f->cdsCadastro->fieldByName(u"FOTO").isNull());
    }

    void devicePasswordShowsOnlyThatItIsSet()
    {
        // The stored PIN never reaches the window: it shows a mark, masked like a password.
        QCOMPARE(field(u"SENHA"), srv::SecretMark);
        QVERIFY(!f->edtSenha->displayText().contains(u"1234"_qs));
        QCOMPARE(f->edtSenha->echoMode(), QLineEdit::Password);
        // Saving other changes leaves it as stored.
        f->acnEditar->trigger();
        f->cdsCadastro->fieldByName(u"APELIDO").setAsString(u"ANINHA"_qs);
        f->acnGravar->trigger();
        // The PIN 1234 stays stored after saving an APELIDO change, and the field shows the mark
        // again afterwards.
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT SENHA FROM TFUNCION WHERE CODIGO = 5")).toString(), u"1234"_qs);
        QCOMPARE(field(u"SENHA"), srv::SecretMark);
    }

    // Limpar Senha puts the record in Edit with SENHA null, and the save writes NULL to the table.
    void clearPasswordIsSaved()
    {
        f->btnLimparSenha->click();
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        QVERIFY(f->cdsCadastro->fieldByName(u"SENHA").isNull());
        f->acnGravar->trigger();
        QVERIFY(m_stand->scalar(QStringLiteral("SELECT SENHA FROM TFUNCION WHERE CODIGO = 5")).isNull());
        QVERIFY(f->cdsCadastro->fieldByName(u"SENHA").isNull());
    }

    // Clicking the password edit selects its whole content, the mark, so the typed keys replace it
    // and the saved SENHA is exactly "9876"; QTRY waits for the tab change and the selection to
    // reach the widgets.
    void typedPasswordReplacesTheStoredOne()
    {
        f->acnEditar->trigger();
        f->grpAbas->tabWidget()->setCurrentIndex(1); // "Lumbra"
        QTRY_VERIFY(f->edtSenha->isVisible());
        QTest::mouseClick(f->edtSenha, Qt::LeftButton, {}, f->edtSenha->rect().center());
        QTRY_VERIFY(f->edtSenha->hasSelectedText());
        QTest::keyClicks(QApplication::focusWidget(), u"9876"_qs);
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        f->acnGravar->trigger();
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT SENHA FROM TFUNCION WHERE CODIGO = 5")).toString(), u"9876"_qs);
    }

    // Errors raised through ApplicationEvents during the duplicate are collected, with dono tying
    // the subscription to this test. The copy is in Edit with NOME kept, identification, card and
    // PIN null and the attachment copied; its save fails with one required-field message naming
    // Identificação, and the table still holds only ANA.
    void copyStartsWithoutIdentification()
    {
        ScriptedPresenter presenter;
        QStringList erros;
        QObject dono;
        mv::ApplicationEvents::instance().subscribe(&dono, [&](const std::exception_ptr& e) { erros << mv::ApplicationEvents::describe(e); });
        presenter.enqueue(mrYes);
        f->acnDuplicar->trigger();
        // Polls until Locked() turns false, since the duplicate may finish after trigger returns.
        QTRY_VERIFY(!f->Locked());
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'|')));
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        QCOMPARE(field(u"NOME"), u"ANA"_qs);
        QVERIFY(f->cdsCadastro->fieldByName(u"INDENTIFICACAO").isNull());
        // The badge card and the device password stay with the first employee.
        QVERIFY(f->cdsCadastro->fieldByName(u"COD_LUMBRA_CARD").isNull());
        QVERIFY(f->cdsCadastro->fieldByName(u"SENHA").isNull());
        QCOMPARE(f->cdsTFUNCION_ANEXO->recordCount(), 1);

        presenter.clear();
        f->acnGravar->trigger();
        QVERIFY(f->GravacaoFalhou());
        QCOMPARE(presenter.count(), 1);
        QVERIFY2(presenter.last().text.startsWith(u"Preencha os campo(s) obrigatório(s) abaixo para prosseguir:\r\n\r\n"_qs),
                 qPrintable(presenter.last().text));
        QVERIFY(presenter.last().text.contains(u"Identificação"_qs));
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT COUNT(*) FROM TFUNCION")).toInt(), 1);
    }

    // A no to the confirmation keeps the employee, so the table still holds one row.
    void deleteAsksTheRegistersQuestion()
    {
        ScriptedPresenter presenter;
        presenter.enqueue(mrNo);
        f->acnExcluir->trigger();
        QCOMPARE(presenter.last().text, u"Deseja realmente excluir o registro selecionado?"_qs);
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT COUNT(*) FROM TFUNCION")).toInt(), 1);
    }
};

QTEST_MAIN(TestFMFuncionario)
#include "tst_fmfuncionario.moc"
