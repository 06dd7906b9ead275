// The attachments panel end to end over an employee's attachment rows on the stand-in: its
// buttons and grid columns, the enabling by the record's state, add with the upload's progress
// (and a failing upload), delete, save as with the overwrite question, open through the test's
// opener, the configuration messages, no close while an upload runs, full screen and PDF.

#include "ApplicationEvents.h"
#include "ExportCheck.h"
#include "Field.h"
#include "FullScreenHost.h"
#include "ModalAnswer.h"
#include "ScriptedPresenter.h"
#include "StandInServer.h"
#include "TestFiles.h"
#include "Zarvik.Melvane.Anexo.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Grid.Exportacao.h"
#include "grid/GridColumn.h"
#include "grid/GridControl.h"
#include "grid/GridTableView.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

using testing::contentOf;
using testing::writeFile;

// Runs the attachments panel against StandInServer over a fresh temporary directory. For each
// test, init seeds the server from kTables and wraps its attachment-upload method so Falha can
// make it throw. It binds the employee dataset and its nested attachment dataset, loads employee 1
// and shows a PainelTeste in a window. Each test queues answers to file dialogs, input dialogs or
// ScriptedPresenter questions before clicking a button, because those prompts are modal. Failures
// are read back through Errors, and progress through PainelTeste's lists. cleanup tears everything
// down in dependency order and clears the file opener that some tests replace.
static void initResources()
{
    Q_INIT_RESOURCE(zm_resources);
}

namespace {

const QString kGuidDesenho = QStringLiteral("A0000000000000000000000000000001");
const QString kGuidScript = QStringLiteral("A0000000000000000000000000000002");
// Same bytes as the blob seeded for attachment 10, so saved and opened copies of it can be
// compared byte for byte.
const QByteArray kDesenho = QByteArrayLiteral("%PDF-1.4 planta");

// Seeds employee 1 with six attachment rows, 10 to 15. Every row except 12 has a matching file row
// in TANEXO_ARQUIVO, which is what saveAsFailureNamesItsCause relies on. Row 13's stored name is
// built with char(8203), while its file row has the name without it.
const char* const kTables = R"(
    INSERT INTO TFUNCION (COD_EMPRESA, CODIGO, NOME, INDENTIFICACAO) VALUES (1, 1, 'ANA', '77');
    INSERT INTO TFUNCION_ANEXO (COD_EMPRESA, COD_FUNCIONARIO, CODIGO, DESCRICAO, NOME_ARQUIVO, ANEXO) VALUES
      (1, 1, 10, 'PLANTA', 'desenho.pdf', 'A0000000000000000000000000000001'),
      (1, 1, 11, 'ROTINA', 'limpar.sh', 'A0000000000000000000000000000002'),
      (1, 1, 12, 'SEM CONTEUDO', 'perdido.txt', 'A0000000000000000000000000000003'),
      (1, 1, 13, 'OCULTO', 'relatorio.ja' || char(8203) || 'r', 'A0000000000000000000000000000004'),
      (1, 1, 14, 'SEM TIPO', 'leia-me', 'A0000000000000000000000000000005'),
      (1, 1, 15, 'FOTO', 'peca.PNG', 'A0000000000000000000000000000006');
    INSERT INTO TANEXO_ARQUIVO (NOME_TABELA, GUID_ARQUIVO, NOME_ARQUIVO, ARQUIVO, DT_CRIACAO) VALUES
      ('TFUNCION_ANEXO', 'A0000000000000000000000000000001', 'desenho.pdf', CAST('%PDF-1.4 planta' AS BLOB), '2026-01-01'),
      ('TFUNCION_ANEXO', 'A0000000000000000000000000000002', 'limpar.sh', CAST('rm -rf x' AS BLOB), '2026-01-01'),
      ('TFUNCION_ANEXO', 'A0000000000000000000000000000004', 'relatorio.jar', CAST('PK' AS BLOB), '2026-01-01'),
      ('TFUNCION_ANEXO', 'A0000000000000000000000000000005', 'leia-me', CAST('#!/bin/sh' AS BLOB), '2026-01-01'),
      ('TFUNCION_ANEXO', 'A0000000000000000000000000000006', 'peca.PNG', CAST('png' AS BLOB), '2026-01-01');
)";

/// Answers the next file dialog with `name` (empty: cancel); `seen` gets the dialog's look.
void answerFile(const QString& name, QString* title = nullptr, QStringList* filters = nullptr, QString* proposed = nullptr)
{
    // The lambda copies the pointers, so the caller's variables must live until the dialog is
    // answered; in these tests that happens inside the click that opens it.
    testing::answerFileDialog([=](QFileDialog& d) {
        if (title)
            *title = d.windowTitle();
        if (filters)
            *filters = d.nameFilters();
        if (proposed)
            *proposed = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        return name;
    });
}

// Answers the next input dialog with `text`, and records its title, label and starting text.
// Returning false (`accept`) cancels the dialog as if the user had dismissed it.
void answerDescription(const QString& text, bool accept = true, QStringList* seen = nullptr)
{
    testing::answerModal<QInputDialog>([=](QInputDialog& d) {
        if (seen)
            *seen = {d.windowTitle(), d.labelText(), d.textValue()};
        d.setTextValue(text);
        return accept;
    });
}

/// What reaches the global handler while it lives.
struct Errors {
    // Context object for the subscription, tying the handler's lifetime to this struct, so errors
    // are collected only within the test's scope.
    QObject owner;
    QStringList messages;
    Errors()
    {
        mv::ApplicationEvents::instance().subscribe(&owner, [this](const std::exception_ptr& e) {
            messages << mv::ApplicationEvents::describe(e);
        });
    }
};

/// The panel with what it showed at each progress report of an upload, and whether the window
/// holding it could be closed then.
class PainelTeste : public TMvAnexo {
public:
    using TMvAnexo::TMvAnexo;
    // Each list gets one entry per progress report, in order, taken after the base class has
    // updated the bar.
    QList<int> maximos;
    QList<bool> visivel;
    QList<bool> fechou;
    // When set, each progress report tries to close the window, and `fechou` records whether
    // close() succeeded.
    bool tentarFechar = false;

    void InfoAnexoUpdateProgressBar(QObject* Sender, int AProgress) override
    {
        // The base call runs first, so the recorded maximum and visibility are those the panel
        // itself set for this report.
        TMvAnexo::InfoAnexoUpdateProgressBar(Sender, AProgress);
        maximos << ProgressBar()->maximum();
        visivel << ProgressBar()->isVisible();
        if (tentarFechar)
            fechou << window()->close();
    }
};

/// Where a scripted upload fails on the server.
struct Falha {
    // Read by the wrapped upload method on every call, so a test can switch failure on after init
    // has built the server.
    bool ligada = false;
};

} // namespace

// init builds a new server, new datasets, a new window and a new directory for every test function
// and data row, so no state carries over between tests.
class TestAnexo : public QObject {
    Q_OBJECT

    std::unique_ptr<StandInServer> m_stand;
    std::unique_ptr<TMvClientDataSet> m_func, m_anexos;
    std::unique_ptr<QWidget> m_janela;
    PainelTeste* m_painel = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    Falha m_falha;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    void click(QPushButton* b) { QVERIFY(b); b->click(); }
    // Makes attachment `codigo` the current row, which is the one the delete, save-as and open
    // buttons act on.
    void on(int codigo) { QVERIFY(m_anexos->locate(QStringLiteral("CODIGO"), codigo)); }

private Q_SLOTS:
    void initTestCase()
    {
        // Loads the resources that hold the button icons checked in buttonsFollowAcoes.
        initResources();
        InstalarExportacaoDaGrade();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Points the runtime directory at an owner-only folder inside this test's temporary
        // directory, which is the 0700 mode QStandardPaths expects of a runtime directory.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->filePath(QStringLiteral("run"))));
        QDir().mkpath(m_dir->filePath(QStringLiteral("run")));
        QFile::setPermissions(m_dir->filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Reset before the server is built. The wrapper keeps a pointer to this member, which
        // outlives m_stand because cleanup destroys the server first.
        m_falha = {};
        Falha* falha = &m_falha;
        m_stand = std::make_unique<StandInServer>(
            QStringLiteral("TSMFuncionario"), QString::fromUtf8(kTables),
            [falha](srv::ProviderRegistry&, srv::MethodRegistry& methods) {
                const srv::MethodRegistry::Entry* real = methods.find(QStringLiteral("TSMSistema.UploadAnexoStream"));
                // The former handler is copied out before add replaces the entry, so the wrapper
                // can still delegate to it when no failure is requested.
                auto original = real->handler;
                methods.add(real->info, [falha, original](srv::CallContext& call) {
                    if (falha->ligada)
                        throw mv::EDatabaseError(QStringLiteral("Falha simulada ao gravar o anexo."));
                    original(call);
                });
            });
        m_func = std::make_unique<TMvClientDataSet>();
        m_func->setObjectName(QStringLiteral("cdsCadastro"));
        m_anexos = std::make_unique<TMvClientDataSet>();
        m_stand->bind(*m_func, QStringLiteral("dspCadastro"), QStringLiteral("TFUNCION"));
        m_func->setCommandText(QStringLiteral("SELECT * FROM TFUNCION"));
        // The nested attachment dataset is fed through the employee dataset, so the employee must
        // be bound first, and attachments load with the employee's record.
        StandInServer::bindNested(*m_anexos, QStringLiteral("cdsTFUNCION_ANEXO"), *m_func,
                                  QStringLiteral("qryTFUNCION_ANEXO"), QStringLiteral("TFUNCION_ANEXO"));
        // Without Ativo the panel's save-as and open report a configuration error instead (see
        // configurationMessages).
        m_anexos->InfoAnexo()->setAtivo(true);
        QVERIFY(m_func->SelectByInc(1));

        m_janela = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_janela.get());
        m_painel = new PainelTeste(m_janela.get());
        m_painel->setObjectName(QStringLiteral("pnlAnexo"));
        layout->addWidget(m_painel);
        // Bound before showing, so the buttons' enabled state is set from the start while the
        // record is only browsed.
        m_painel->set_TBAnexo(m_anexos.get());
        m_janela->resize(640, 300);
        m_janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_janela.get()));
    }

    void cleanup()
    {
        // The window owns the panel, which refers to m_anexos, so it goes first. The datasets then
        // go before the server they are bound to, and the directory last.
        m_janela.reset();
        m_anexos.reset();
        m_func.reset();
        m_stand.reset();
        m_dir.reset();
        // Restores the default opener after tests that replaced it.
        TMvInfoAnexo::SetAbridorArquivo({});
    }

    void buttonsFollowAcoes_data()
    {
        QTest::addColumn<int>("acoes");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all") << int(aaAdicionar | aaApagar | aaSalvarComo | aaAbrir)
                             << QStringList{"Adicionar", "Apagar", "Salvar como", "Abrir"}
                             << QStringList{"InternalButtonAddAnexo", "InternalButtonDropAnexo", "InternalButtonSaveAnexo",
                                            "InternalButtonOpenAnexo"};
        QTest::newRow("delete and open") << int(aaApagar | aaAbrir) << QStringList{"Apagar", "Abrir"}
                                         << QStringList{"InternalButtonDropAnexo", "InternalButtonOpenAnexo"};
    }

    void buttonsFollowAcoes()
    {
        QFETCH(int, acoes);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, names);
        m_painel->set_Acoes(ESetOfAcoesAnexos(acoes));
        // Lets deferred relayout run before positions are read.
        QTest::qWait(0);
        m_painel->LeftPanel()->layout()->activate();
        QList<QPushButton*> botoes = m_painel->LeftPanel()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
        // Sorted by y because findChildren gives no guaranteed visual order.
        std::sort(botoes.begin(), botoes.end(), [](QPushButton* a, QPushButton* b) { return a->y() < b->y(); });
        QCOMPARE(botoes.size(), captions.size());
        for (int i = 0; i < botoes.size(); ++i) {
            QCOMPARE(botoes[i]->text(), captions[i]);
            QCOMPARE(botoes[i]->objectName(), names[i]);
            // Buttons are stacked 30 pixels apart starting at 5, for example the third at 5 + 30 *
            // 2 = 65.
            QCOMPARE(botoes[i]->y(), 5 + 30 * i);
            QVERIFY(!botoes[i]->icon().pixmap(16, 16).isNull());
        }
        QCOMPARE(m_painel->LeftPanel()->width(), 135);
        // With aaAdicionar left out of `acoes`, the add button does not exist at all rather than
        // being hidden.
        QCOMPARE(m_painel->ButtonAdicionarAnexo() != nullptr, bool(acoes & aaAdicionar));
    }

    void gridColumns()
    {
        TMvAnexoGridColumnCollection colunas;
        colunas.Add(QStringLiteral("nome_arquivo"), 120);
        // Field names are upper-cased, and the display name shows the width in parentheses:
        // "descricao" with 150 becomes "DESCRICAO (150)".
        TMvAnexoGridColumnItem& descricao = colunas.Add(QStringLiteral("descricao"), 150);
        colunas.Add(QStringLiteral("nao_existe"), 80);
        QCOMPARE(descricao.FieldName(), u"DESCRICAO"_qs);
        QCOMPARE(descricao.DisplayName(), u"DESCRICAO (150)"_qs);
        m_anexos->fieldByName(u"DESCRICAO").setDisplayLabel(QStringLiteral("Descrição"));
        QStringList drawn;
        // Called once per column in the collection's order, including a column whose field does
        // not exist; every column it reports must be read-only.
        m_painel->OnDrawGridColumn = [&](const QString& field, mv::GridColumn* column) {
            drawn << field;
            QVERIFY(column->readOnly());
        };
        m_painel->set_GridColumns(colunas);
        QCOMPARE(drawn, (QStringList{"NOME_ARQUIVO", "DESCRICAO", "NAO_EXISTE"}));
        mv::GridTableView* view = m_painel->GridView();
        QCOMPARE(view->objectName(), u"grdGradeAnexoView"_qs);
        QCOMPARE(view->column(1)->caption(), u"Descrição"_qs);
        // A column with no matching field gets no caption; the others take the field's display
        // label.
        QVERIFY(view->column(2)->caption().isEmpty());
        QVERIFY(!view->optionsData().appending && !view->optionsData().deleting);

        // Auto width: only the columns after the first follow the grid's width.
        QHeaderView* header = view->tableView()->horizontalHeader();
        // Logical indexes are taken at the visual positions 0 and 1, so the check follows what is
        // drawn first, not the model's order.
        const int first = header->logicalIndex(0);
        const int second = header->logicalIndex(1);
        QTest::qWait(0);
        const int before = header->sectionSize(second);
        QCOMPARE(header->sectionSize(first), 120);
        m_janela->resize(1000, 300);
        // Gives the resize time to reach the header before sizes are read.
        QTest::qWait(50);
        QCOMPARE(header->sectionSize(first), 120);
        QVERIFY2(header->sectionSize(second) > before, qPrintable(QString::number(header->sectionSize(second))));
        // Reloading the record keeps the rule.
        QVERIFY(m_func->SelectByInc(1));
        QTest::qWait(0);
        QCOMPARE(header->sectionSize(header->logicalIndex(0)), 120);
    }

    void buttonsFollowTheRecordState()
    {
        // Bound while the record is only browsed: adding and deleting are off from the start.
        auto estado = [this] {
            // Order is add, delete, save as, open. Only add and delete depend on the employee
            // record being in edit or insert.
            return QList<bool>{m_painel->ButtonAdicionarAnexo()->isEnabled(), m_painel->ButtonApagarAnexo()->isEnabled(),
                               m_painel->ButtonSalvarComoAnexo()->isEnabled(), m_painel->ButtonAbrirAnexo()->isEnabled()};
        };
        QCOMPARE(estado(), (QList<bool>{false, false, true, true}));
        m_func->edit();
        QCOMPARE(estado(), (QList<bool>{true, true, true, true}));
        m_func->cancel();
        QCOMPARE(estado(), (QList<bool>{false, false, true, true}));
        m_func->insert();
        QCOMPARE(estado(), (QList<bool>{true, true, true, true}));
        m_func->cancel();
        // A panel bound to a record already in edit starts enabled.
        m_func->edit();
        // Local panel without a parent; it is destroyed at the end of this function, while m_func
        // stays in edit until cleanup.
        TMvAnexo outro;
        outro.set_TBAnexo(m_anexos.get());
        QVERIFY(outro.ButtonAdicionarAnexo()->isEnabled());
    }

    void addUploadsWithProgress()
    {
        // 300 KiB, so the server sends several progress reports, and the first recorded maximum
        // must equal 307200.
        const QByteArray conteudo(300 * 1024, 'x');
        writeFile(path(QStringLiteral("desenho.pdf")), conteudo);
        // The "description | pattern" filter is shown by the dialog as "description (pattern)",
        // both parts trimmed.
        m_painel->set_Filtro(QStringLiteral("Arquivo PDF | *.pdf"));
        m_func->edit();
        const int antes = m_anexos->recordCount();
        QString title;
        QStringList filters, prompt;
        answerFile(path(QStringLiteral("desenho.pdf")), &title, &filters);
        answerDescription(QStringLiteral("Rev A"), true, &prompt);
        click(m_painel->ButtonAdicionarAnexo());

        QCOMPARE(title, u"Carregar anexo"_qs);
        QCOMPARE(filters, (QStringList{"Arquivo PDF (*.pdf)"}));
        // The description prompt starts empty.
        QCOMPARE(prompt, (QStringList{"Descrição do anexo", "Digite uma descrição para o anexo:", ""}));
        QCOMPARE(m_anexos->recordCount(), antes + 1);
        // The file name is a wide text (kept as typed); the description a plain one (upper-cased).
        QCOMPARE(m_anexos->fieldByName(u"NOME_ARQUIVO").asString(), u"desenho.pdf"_qs);
        QCOMPARE(m_anexos->fieldByName(u"DESCRICAO").asString(), u"REV A"_qs);
        const QString guid = m_anexos->fieldByName(u"ANEXO").asString();
        // The new attachment's key is 32 upper-case hexadecimal characters, and the server already
        // holds the uploaded bytes under it before the record is saved.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(guid).hasMatch());
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT ARQUIVO FROM TANEXO_ARQUIVO WHERE GUID_ARQUIVO = '%1'").arg(guid)).toByteArray(),
                 conteudo);
        // Shown on the file's scale while the server reported, hidden again at the end.
        QVERIFY(!m_painel->visivel.isEmpty());
        // Every report came while the bar was visible; it is hidden only after the last one.
        QVERIFY(!m_painel->visivel.contains(false));
        QCOMPARE(m_painel->maximos.first(), conteudo.size());
        QVERIFY(m_painel->ProgressBar()->isHidden());
        QVERIFY(m_painel->ButtonAdicionarAnexo()->isEnabled());

        // The row reaches the employee's attachments with the record's save.
        m_func->post();
        // The argument 0 allows no errors, and the expected result is zero failed updates.
        QCOMPARE(m_func->applyUpdates(0), 0);
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT COD_FUNCIONARIO FROM TFUNCION_ANEXO WHERE ANEXO = '%1'").arg(guid)).toInt(), 1);
    }

    void addCancelledAddsNothing_data()
    {
        QTest::addColumn<bool>("chooseFile");
        QTest::newRow("file dialog") << false;
        QTest::newRow("description") << true;
    }

    void addCancelledAddsNothing()
    {
        QFETCH(bool, chooseFile);
        writeFile(path(QStringLiteral("a.txt")), "a");
        m_func->edit();
        const int antes = m_anexos->recordCount();
        const int arquivos = m_stand->scalar(QStringLiteral("SELECT COUNT(*) FROM TANEXO_ARQUIVO")).toInt();
        // An empty answer cancels the file dialog, so in that row the description prompt never
        // appears and none is queued.
        answerFile(chooseFile ? path(QStringLiteral("a.txt")) : QString());
        if (chooseFile)
            answerDescription(QStringLiteral("nada"), false);
        click(m_painel->ButtonAdicionarAnexo());
        QCOMPARE(m_anexos->recordCount(), antes);
        QVERIFY(m_painel->ButtonAdicionarAnexo()->isEnabled());
        // Neither cancel path leaves an uploaded file behind on the server.
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT COUNT(*) FROM TANEXO_ARQUIVO")).toInt(), arquivos);
    }

    void failedUploadRemovesItsRow()
    {
        writeFile(path(QStringLiteral("b.txt")), "bytes");
        m_falha.ligada = true;
        m_func->edit();
        const int antes = m_anexos->recordCount();
        Errors errors;
        // The user reads the program's one text; the cause is in the log.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Falha simulada ao gravar o anexo")));
        answerFile(path(QStringLiteral("b.txt")));
        answerDescription(QStringLiteral("b"));
        click(m_painel->ButtonAdicionarAnexo());
        // Exactly one error reaches the handler, and it is the panel's fixed connection text, not
        // the server's message.
        QCOMPARE(errors.messages, QStringList{TMvAnexo::MensagemErroConexao});
        // The row added for the failed upload is removed again, so the count is back to where it
        // started.
        QCOMPARE(m_anexos->recordCount(), antes);
        QVERIFY(m_painel->ProgressBar()->isHidden());
        QVERIFY(m_painel->ButtonAdicionarAnexo()->isEnabled());
    }

    void noCloseWhileUploading()
    {
        // 200 KiB, so there is at least one progress report during which closing is tried.
        writeFile(path(QStringLiteral("c.bin")), QByteArray(200 * 1024, 'c'));
        m_func->edit();
        m_painel->tentarFechar = true;
        answerFile(path(QStringLiteral("c.bin")));
        answerDescription(QStringLiteral("c"));
        click(m_painel->ButtonAdicionarAnexo());
        QVERIFY(!m_painel->fechou.isEmpty());
        // Every close tried while the upload ran was refused.
        QVERIFY(!m_painel->fechou.contains(true));
        QVERIFY(m_janela->isVisible());
        QVERIFY(m_janela->close()); // once the upload has ended
    }

    void progressScalesLargeFiles_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        // Values up to INT_MAX are used unscaled, as in the small and INT_MAX rows.
        QTest::newRow("small") << qint64(1000) << 500 << 1000 << 500;
        QTest::newRow("int max") << qint64(INT_MAX) << INT_MAX << INT_MAX << INT_MAX;
        // 5 GiB is 5368709120 bytes, which is above INT_MAX. Both the maximum and the progress are
        // shifted right by 2, so the maximum becomes 1342177280 and a progress of 2^30 shows as
        // 2^28.
        QTest::newRow("5 GiB") << (qint64(5) << 30) << (1 << 30) << int((qint64(5) << 30) >> 2) << (1 << 28);
        // A zero size gets maximum 1, since a QProgressBar whose minimum and maximum are both 0
        // shows a busy indicator instead of a value.
        QTest::newRow("empty file") << qint64(0) << 0 << 1 << 0;
    }

    void progressScalesLargeFiles()
    {
        QFETCH(qint64, size);
        QFETCH(int, progress);
        QFETCH(int, maximum);
        QFETCH(int, value);
        bool continuar = true;
        // Drives the progress handlers directly, with no upload, so only the scaling is tested.
        m_painel->InfoAnexoStartProgressBar(nullptr, continuar, size);
        QCOMPARE(m_painel->ProgressBar()->maximum(), maximum);
        // Qualified call to the base version, which skips PainelTeste's recording and closing.
        m_painel->TMvAnexo::InfoAnexoUpdateProgressBar(nullptr, progress);
        QCOMPARE(m_painel->ProgressBar()->value(), value);
        QVERIFY(continuar);
        m_painel->InfoAnexoEndProgressBar(nullptr);
        QVERIFY(m_painel->ProgressBar()->isHidden());
    }

    void deleteAsksFirst()
    {
        ScriptedPresenter presenter;
        m_func->edit();
        on(10);
        // The first click is answered No and keeps the row; the second is answered Yes and deletes
        // it.
        presenter.enqueue({mrNo, mrYes});
        click(m_painel->ButtonApagarAnexo());
        QCOMPARE(presenter.last().text, u"Deseja realmente apagar o anexo selecionado? Essa operação é irreversível!"_qs);
        QVERIFY(m_anexos->locate(QStringLiteral("CODIGO"), 10));
        click(m_painel->ButtonApagarAnexo());
        QVERIFY(!m_anexos->locate(QStringLiteral("CODIGO"), 10));
        QCOMPARE(presenter.count(), 2);
        // The panel is enabled again after each delete, whichever answer was given.
        QVERIFY(m_painel->isEnabled());
    }

    void saveAsAsksBeforeReplacing()
    {
        ScriptedPresenter presenter;
        on(10);
        QStringList filters;
        QString proposed;
        const QString novo = path(QStringLiteral("copia.pdf"));
        answerFile(novo, nullptr, &filters, &proposed);
        click(m_painel->ButtonSalvarComoAnexo());
        // The filter is built from the current file's extension: the label shows it upper-cased
        // and the pattern keeps it lower-case.
        QCOMPARE(filters, QStringList{"Arquivo .PDF (*.pdf)"});
        QCOMPARE(proposed, u"desenho.pdf"_qs);
        QCOMPARE(contentOf(novo), kDesenho);
        // No overwrite question is asked when the target file does not exist yet.
        QCOMPARE(presenter.count(), 0);

        const QString existente = path(QStringLiteral("existente.pdf"));
        writeFile(existente, "antigo");
        presenter.enqueue(mrNo);
        answerFile(existente);
        click(m_painel->ButtonSalvarComoAnexo());
        QCOMPARE(presenter.texts(),
                 QStringList{QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?").arg(QDir::toNativeSeparators(existente))});
        QCOMPARE(contentOf(existente), QByteArray("antigo"));
        QVERIFY(m_painel->isEnabled());

        presenter.enqueue(mrYes);
        answerFile(existente);
        click(m_painel->ButtonSalvarComoAnexo());
        // The count includes the earlier No, so two questions in total.
        QCOMPARE(presenter.count(), 2);
        QCOMPARE(contentOf(existente), kDesenho);
    }

    void saveAsFailureNamesItsCause()
    {
        Errors errors;
        // The message must carry the cause after its fixed prefix, not the prefix alone.
        on(12); // its file is not on the server
        answerFile(path(QStringLiteral("perdido.txt")));
        click(m_painel->ButtonSalvarComoAnexo());
        QCOMPARE(errors.messages.size(), 1);
        QVERIFY2(errors.messages.first().startsWith(u"Erro ao salvar anexo:"_qs), qPrintable(errors.messages.first()));
        QVERIFY(errors.messages.first().size() > QStringLiteral("Erro ao salvar anexo:").size());
        QVERIFY(m_painel->isEnabled());
    }

    void openHandsTheFileToTheOpener()
    {
        QStringList opened;
        // Replaces the opener with one that records the path it gets and reports success, so
        // nothing is launched.
        TMvInfoAnexo::SetAbridorArquivo([&](const QString& p) {
            opened << p;
            return true;
        });
        ScriptedPresenter presenter;
        on(10);
        click(m_painel->ButtonAbrirAnexo());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QFileInfo(opened.first()).fileName(), u"desenho.pdf"_qs);
        QCOMPARE(contentOf(opened.first()), kDesenho);
        // The copy written for opening has no execute bit for owner, group or others.
        QVERIFY(!(QFileInfo(opened.first()).permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)));
        QCOMPARE(presenter.count(), 0);

        // A file that runs a program is opened only when the user says so.
        on(11);
        // No refuses and nothing is opened; Yes opens it as the second call.
        presenter.enqueue({mrNo, mrYes});
        click(m_painel->ButtonAbrirAnexo());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(presenter.last().text,
                 u"O arquivo \"limpar.sh\" pode executar programas neste computador. Deseja abri-lo mesmo assim?"_qs);
        click(m_painel->ButtonAbrirAnexo());
        QCOMPARE(opened.size(), 2);
        QVERIFY(m_painel->isEnabled());
    }

    void openAsksAboutTheNameItOpens_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("asked");
        // The stored name hides its type behind a zero-width space; the file is written without it.
        QTest::newRow("hidden program type") << 13 << u"relatorio.jar"_qs << true;
        QTest::newRow("no type at all") << 14 << u"leia-me"_qs << true;
        QTest::newRow("a picture, upper case") << 15 << u"peca.PNG"_qs << false;
    }

    void openAsksAboutTheNameItOpens()
    {
        QFETCH(int, codigo);
        QFETCH(QString, opened);
        QFETCH(bool, asked);
        QStringList abertos;
        TMvInfoAnexo::SetAbridorArquivo([&](const QString& p) {
            abertos << p;
            return true;
        });
        ScriptedPresenter presenter;
        // Only consumed when the panel asks. In the picture row it stays unused, and the file is
        // opened with no question.
        presenter.enqueue(mrNo);
        on(codigo);
        click(m_painel->ButtonAbrirAnexo());
        if (asked) {
            QCOMPARE(presenter.count(), 1);
            // The name in the question is the one written to disk; for the hidden-type row that is
            // the name without the zero-width character.
            QCOMPARE(presenter.last().text, u"O arquivo \"%1\" pode executar programas neste computador. Deseja abri-lo mesmo assim?"_qs.arg(opened));
            QVERIFY(abertos.isEmpty());
            presenter.enqueue(mrYes);
            click(m_painel->ButtonAbrirAnexo());
        } else {
            QCOMPARE(presenter.count(), 0);
        }
        QCOMPARE(abertos.size(), 1);
        QCOMPARE(QFileInfo(abertos.first()).fileName(), opened);
        TMvInfoAnexo::SetAbridorArquivo({});
    }

    void configurationMessages_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("message");
        QTest::newRow("no dataset") << false
                                    << "Propriedade \"TBAnexo\" não especificada para o componente \"pnlAnexo\". Contate o suporte técnico.";
        QTest::newRow("inactive") << true
                                  << "Propriedade \"Ativo\" não especificada para o componente \"cdsTFUNCION_ANEXO.InfoAnexo\". "
                                     "Contate o suporte técnico.";
    }

    void configurationMessages()
    {
        QFETCH(bool, bound);
        QFETCH(QString, message);
        // With no dataset bound, the TBAnexo message is reported in place of the Ativo one,
        // although Ativo is also turned off.
        if (!bound)
            m_painel->set_TBAnexo(nullptr);
        m_anexos->InfoAnexo()->setAtivo(false);
        on(10);
        Errors errors;
        ScriptedPresenter presenter;
        for (QPushButton* b : {m_painel->ButtonSalvarComoAnexo(), m_painel->ButtonAbrirAnexo()})
            click(b);
        // Each of the two buttons reports the message once, and neither asks the user anything.
        QCOMPARE(errors.messages, (QStringList{message, message}));
        QCOMPARE(presenter.count(), 0);
    }

    void fullScreenAndPdf()
    {
        QWidget* pai = m_painel->parentWidget();
        QWidget* mostradoEm = nullptr;
        // Records the dialog only if it holds the panel while it runs, and it runs modally inside
        // ExibirEmTelaCheia.
        mv::FullScreenHost::setExecHook([&](QDialog& d) { mostradoEm = d.isAncestorOf(m_painel) ? &d : nullptr; });
        m_painel->ExibirEmTelaCheia();
        mv::FullScreenHost::setExecHook({});
        QVERIFY(mostradoEm);
        // Once full screen ends, the panel is back under the parent it had before.
        QCOMPARE(m_painel->parentWidget(), pai);

        const QString pdf = path(QStringLiteral("anexos.pdf"));
        answerFile(pdf);
        m_painel->ExportarParaPDF(QStringLiteral("Anexos da Ana"));
        const QString texto = exportcheck::pdfText(pdf);
        QVERIFY2(texto.contains(u"Anexos da Ana"_qs) && texto.contains(u"desenho.pdf"_qs), qPrintable(texto));
        // The exported PDF's Author metadata is a fixed text, whatever the title passed in.
        QCOMPARE(exportcheck::pdfInfo(pdf).value(QStringLiteral("Author")), u"Zarvik Melvane - Zarvik Software"_qs);
    }
};

QTEST_MAIN(TestAnexo)
#include "tst_anexo.moc"
