/*
 * Implements a framed panel for a dataset of attached files: a fixed-width left column of buttons
 * chosen by the action flags, a grid over that dataset, and a hidden progress bar along the
 * bottom. set_TBAnexo binds the dataset and routes its InfoAnexo progress callbacks to the panel.
 * It also watches the master dataset's state to enable adding and deleting. The buttons check the
 * configuration, ask through dialogs, then hand the file work to InfoAnexo. While a file is being
 * added, close events on every ancestor widget are ignored.
 */
#include "Zarvik.Melvane.Anexo.h"

#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "Zarvik.JSon.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.Exportacao.h"
#include "grid/GridColumn.h"
#include "grid/GridControl.h"
#include "grid/GridNavigator.h"
#include "grid/GridTableView.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>

#include <climits>

namespace {

// Log category for the causes of failures that the user sees only as the program's generic
// message.
Q_LOGGING_CATEGORY(lcPainelAnexo, "zm.framework.anexo")

constexpr int kLarguraBotoes = 135;
constexpr int kAlturaBotao = 25;
constexpr int kTopoBotoes = 5;
/// Tops at 5, 35, 65 and 95.
constexpr int kEspacoBotoes = 5;

// One row of the button table: the action flag that enables the button, its caption, the suffix of
// its object name and the resource name of its icon.
struct Botao {
    EAcoesAnexos acao;
    const char* legenda;
    const char* sufixo;
    const char* glifo;
};

// This order is the top-down order of the buttons, since CriarBotoes inserts them at increasing
// positions.
const Botao kBotoes[] = {
    {aaAdicionar, "Adicionar", "AddAnexo", "anexo_adicionar"},
    {aaApagar, "Apagar", "DropAnexo", "anexo_apagar"},
    {aaSalvarComo, "Salvar como", "SaveAnexo", "anexo_salvarcomo"},
    {aaAbrir, "Abrir", "OpenAnexo", "anexo_abrir"},
};

/// File types the desktop opens in a viewer or an editor that runs nothing of them: documents,
/// pictures, drawings and archives. Every other type may run a program, or hand one to a
/// launcher, and is opened only when the user says so.
bool TipoSemRisco(const QString& pNomeArquivo)
{
    static const QStringList tipos{
        // documents
        QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("rtf"),
        QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xls"), QStringLiteral("xlsx"),
        QStringLiteral("ppt"), QStringLiteral("pptx"), QStringLiteral("odt"), QStringLiteral("ods"),
        QStringLiteral("odp"),
        // pictures
        QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("webp"),
        QStringLiteral("ico"),
        // drawings
        QStringLiteral("dwg"), QStringLiteral("dxf"), QStringLiteral("dwf"), QStringLiteral("odg"),
        QStringLiteral("step"), QStringLiteral("stp"), QStringLiteral("igs"), QStringLiteral("iges"),
        QStringLiteral("stl"),
        // archives
        QStringLiteral("zip"), QStringLiteral("7z"), QStringLiteral("rar"), QStringLiteral("tar"),
        QStringLiteral("gz"), QStringLiteral("tgz"), QStringLiteral("bz2"), QStringLiteral("xz"),
    };
    // Compared by the lowercased last suffix. "Relatorio.PDF" passes; "copia.tar.gz" is judged as
    // gz. A name without a dot is never counted as low-risk.
    const QString sufixo = QFileInfo(pNomeArquivo).suffix().toLower();
    return !sufixo.isEmpty() && tipos.contains(sufixo);
}

/// The frameless look of the panel and its inner boxes: the parent's font, no border, transparent.
void SemMoldura(QFrame* f)
{
    f->setFrameShape(QFrame::NoFrame);
    f->setAutoFillBackground(false);
}

} // namespace

// ---------------------------------------------------------------- columns

QString TMvAnexoGridColumnItem::DisplayName() const
{
    // An unnamed column shows the class name; a named one shows e.g. "NOME_ARQUIVO (200)".
    if (FFieldName.isEmpty())
        return QStringLiteral("TMvAnexoGridColumnItem");
    return QStringLiteral("%1 (%2)").arg(FFieldName).arg(FWidth);
}

TMvAnexoGridColumnItem& TMvAnexoGridColumnCollection::Add(const QString& pFieldName, int pColumnWidth)
{
    // The reference points into FItems, so a later Add may leave it dangling; use it right away.
    FItems.append(TMvAnexoGridColumnItem(pFieldName, pColumnWidth));
    return FItems.last();
}

// ---------------------------------------------------------------- panel

TMvAnexo::TMvAnexo(QWidget* AOwner) : QFrame(AOwner)
{
    resize(400, 200);
    // Default columns, used until set_GridColumns replaces them.
    FGridColumns.Add(QStringLiteral("NOME_ARQUIVO"), 200);
    FGridColumns.Add(QStringLiteral("DESCRICAO"), 200);

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    auto* linha = new QHBoxLayout;
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    coluna->addLayout(linha, 1);

    FLeftPanel = new QFrame(this);
    FLeftPanel->setObjectName(QStringLiteral("InternalLeftPanel"));
    FLeftPanel->setFixedWidth(kLarguraBotoes);
    auto* botoes = new QVBoxLayout(FLeftPanel);
    botoes->setContentsMargins(0, kTopoBotoes, 0, 0);
    botoes->setSpacing(kEspacoBotoes);
    // The stretch stays below the buttons: CriarBotoes inserts them at positions counted from 0,
    // which keeps them packed at the top.
    botoes->addStretch(1);
    linha->addWidget(FLeftPanel);

    FContentPanel = new QFrame(this);
    FContentPanel->setObjectName(QStringLiteral("InternalContentPanel"));
    auto* conteudo = new QVBoxLayout(FContentPanel);
    conteudo->setContentsMargins(0, 0, 0, 0);
    linha->addWidget(FContentPanel, 1);

    // FInternalDataSource feeds the grid from TBAnexo. FStateDataSource is bound to the master
    // dataset only to refresh button states.
    FInternalDataSource = new mv::data::DataSource(this);
    FInternalDataSource->setObjectName(QStringLiteral("InternalDataSource"));
    FStateDataSource = new mv::data::DataSource(this);
    FStateDataSource->setObjectName(QStringLiteral("InternalStateDataSource"));
    // Both a state change and an open or close of the master re-evaluate which buttons are
    // enabled.
    mv::connectGuarded(FStateDataSource, &mv::data::DataSource::stateChanged, this, [this] { StateDataSourceStateChange(); });
    mv::connectGuarded(FStateDataSource, &mv::data::DataSource::activeChanged, this, [this] { StateDataSourceStateChange(); });

    // CriarBotoes calls StateDataSourceStateChange, which returns at once here because no dataset
    // is bound yet.
    CriarBotoes();

    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("InternalProgressBar"));
    FProgressBar->setTextVisible(false);
    FProgressBar->hide();
    coluna->addWidget(FProgressBar);

    FGrid = new mv::GridControl(FContentPanel);
    FGrid->setObjectName(QStringLiteral("grdGradeAnexo"));
    conteudo->addWidget(FGrid);
    CriarVisaoGrade();

    setEditStylesBorderless();
}

TMvAnexo::~TMvAnexo()
{
    // Removes any event filters that BloquearFechamento left on ancestor widgets, so none of them
    // keeps pointing at this panel.
    BloquearFechamento(false);
    // The dataset can outlive the panel, so its progress callbacks are cleared here.
    if (FTBAnexo) {
        TMvInfoAnexo* info = FTBAnexo->InfoAnexo();
        info->OnStartProgressBar = nullptr;
        info->OnUpdateProgressBar = nullptr;
        info->OnEndProgressBar = nullptr;
    }
}

void TMvAnexo::setEditStylesBorderless()
{
    SemMoldura(this);
    SemMoldura(FLeftPanel);
    SemMoldura(FContentPanel);
}

void TMvAnexo::set_Acoes(ESetOfAcoesAnexos pValue)
{
    // Changing the flags rebuilds the whole button column.
    FAcoes = pValue;
    CriarBotoes();
}

void TMvAnexo::CriarBotoes()
{
    // Old buttons are deleted and their pointers cleared; a flag turned off leaves its pointer
    // null, which StateDataSourceStateChange checks.
    for (QPushButton** b : {&FButtonAdicionarAnexo, &FButtonApagarAnexo, &FButtonSalvarComoAnexo, &FButtonAbrirAnexo}) {
        delete *b;
        *b = nullptr;
    }
    auto* layout = static_cast<QVBoxLayout*>(FLeftPanel->layout());
    int posicao = 0;
    for (const Botao& b : kBotoes) {
        if (!FAcoes.testFlag(b.acao))
            continue;
        auto* botao = new QPushButton(QString::fromUtf8(b.legenda), FLeftPanel);
        botao->setObjectName(QStringLiteral("InternalButton") + QLatin1String(b.sufixo));
        botao->setFixedHeight(kAlturaBotao);
        botao->setIcon(QIcon(QStringLiteral(":/rcdata/") + QLatin1String(b.glifo)));
        botao->setIconSize(QSize(16, 16));
        // The counter grows only for created buttons, so the present ones stay contiguous in
        // kBotoes order.
        layout->insertWidget(posicao++, botao);
        switch (b.acao) {
        case aaAdicionar:
            FButtonAdicionarAnexo = botao;
            mv::connectGuarded(botao, &QPushButton::clicked, this, [this] { ButtonAdicionarAnexoClick(); });
            break;
        case aaApagar:
            FButtonApagarAnexo = botao;
            mv::connectGuarded(botao, &QPushButton::clicked, this, [this] { ButtonApagarAnexoClick(); });
            break;
        case aaSalvarComo:
            FButtonSalvarComoAnexo = botao;
            mv::connectGuarded(botao, &QPushButton::clicked, this, [this] { ButtonSalvarComoAnexoClick(); });
            break;
        case aaAbrir:
            FButtonAbrirAnexo = botao;
            mv::connectGuarded(botao, &QPushButton::clicked, this, [this] { ButtonAbrirAnexoClick(); });
            break;
        }
    }
    // New buttons start in the state the master dataset calls for.
    StateDataSourceStateChange();
}

void TMvAnexo::CriarVisaoGrade()
{
    // The previous view is removed before a new one is built, so the grid always shows exactly the
    // columns in FGridColumns.
    if (FGridView) {
        FGrid->removeView(FGridView);
        FGridView = nullptr;
    }
    auto* view = new mv::GridTableView;
    view->setObjectName(QStringLiteral("grdGradeAnexoView"));
    // Only the level's view is shown: the level has no caption of its own.
    FGrid->addView(view);
    FGridView = view;

    mv::GridTableView::OptionsData dados;
    // Rows cannot be appended, inserted or deleted from the grid; editing stays on, but every
    // column is set read-only below.
    dados.appending = false;
    dados.inserting = false;
    dados.deleting = false;
    dados.editing = true;
    view->setOptionsData(dados);
    mv::GridTableView::OptionsView aparencia;
    aparencia.groupByBox = false;
    aparencia.indicator = true;
    aparencia.columnAutoWidth = true;
    view->setOptionsView(aparencia);
    view->setNavigatorVisible(true);
    mv::GridNavigator* navegador = view->navigator();
    // Of the standard navigator buttons, only First, Prior, Next, Last and Filter stay visible.
    for (int i = 0; i < mv::GridNavigator::StandardButtonCount; ++i)
        navegador->setButtonVisible(i, i == mv::GridNavigator::First || i == mv::GridNavigator::Prior
                                           || i == mv::GridNavigator::Next || i == mv::GridNavigator::Last
                                           || i == mv::GridNavigator::Filter);
    view->setDataSource(FInternalDataSource);

    for (int i = 0; i < FGridColumns.Count(); ++i) {
        const TMvAnexoGridColumnItem& item = FGridColumns.GetItem(i);
        mv::GridColumn* coluna = view->createColumn(item.FieldName());
        coluna->setWidth(item.Width());
        coluna->setReadOnly(true);
        mv::GridColumn::Options opcoes = coluna->options();
        opcoes.autoWidthSizeable = i > 0; // the first column keeps its width
        coluna->setOptions(opcoes);
        // Captions come from the dataset's display labels when a dataset is bound and has the
        // field; otherwise the column keeps its default caption.
        if (FTBAnexo)
            if (const mv::data::Field* campo = FTBAnexo->findField(item.FieldName()))
                coluna->setCaption(campo->displayLabel());
        // OnDrawGridColumn lets the owner adjust each column after the panel has set it up.
        if (OnDrawGridColumn)
            OnDrawGridColumn(item.FieldName(), coluna);
    }
    // A double-click passes this view to OnTableViewDblClick when a handler is set.
    mv::connectGuarded(view->tableView(), &QTableView::doubleClicked, this, [this, view] {
        if (OnTableViewDblClick)
            OnTableViewDblClick(view);
    });
    FGrid->loaded();
}

void TMvAnexo::set_GridColumns(const TMvAnexoGridColumnCollection& pValue)
{
    FGridColumns = pValue;
    CriarVisaoGrade();
}

void TMvAnexo::set_TBAnexo(TMvClientDataSet* pValue)
{
    // Callbacks are cleared on the old dataset only when a different one replaces it;
    // AplicarTBAnexo then sets them on the new one.
    if (FTBAnexo && FTBAnexo != pValue) {
        TMvInfoAnexo* antigo = FTBAnexo->InfoAnexo();
        antigo->OnStartProgressBar = nullptr;
        antigo->OnUpdateProgressBar = nullptr;
        antigo->OnEndProgressBar = nullptr;
    }
    FTBAnexo = pValue;
    AplicarTBAnexo();
}

void TMvAnexo::AplicarTBAnexo()
{
    // Both sources are detached first, so binding null leaves the panel with no dataset and no
    // master.
    FInternalDataSource->setDataSet(nullptr);
    FStateDataSource->setDataSet(nullptr);
    if (!FTBAnexo)
        return;
    FInternalDataSource->setDataSet(FTBAnexo);
    // The state source follows the master dataset, whose editing state decides whether adding and
    // deleting are enabled.
    FStateDataSource->setDataSet(FTBAnexo->GetMasterDataSet());
    // The callbacks hold a QPointer, so a callback that arrives after the panel is destroyed does
    // nothing.
    QPointer<TMvAnexo> self(this);
    TMvInfoAnexo* info = FTBAnexo->InfoAnexo();
    info->OnStartProgressBar = [self](QObject* sender, bool& continuar, qint64 tamanho) {
        if (self)
            self->InfoAnexoStartProgressBar(sender, continuar, tamanho);
    };
    info->OnUpdateProgressBar = [self](QObject* sender, int progresso) {
        if (self)
            self->InfoAnexoUpdateProgressBar(sender, progresso);
    };
    info->OnEndProgressBar = [self](QObject* sender) {
        if (self)
            self->InfoAnexoEndProgressBar(sender);
    };
    // From the start, not from the first change of state: "Adicionar" is never offered while
    // the record is only browsed, where it would do nothing.
    StateDataSourceStateChange();
}

void TMvAnexo::Loaded()
{
    // The dataset is bound before the view is rebuilt, so the column captions can take the
    // dataset's field labels.
    AplicarTBAnexo();
    CriarVisaoGrade();
}

void TMvAnexo::StateDataSourceStateChange()
{
    if (!FTBAnexo)
        return;
    TMvClientDataSet* mestre = FTBAnexo->GetMasterDataSet();
    if (!mestre)
        return;
    // Adding also waits while FEnviando is set, that is, while a file is being added; deleting
    // depends on editing alone.
    const bool editando = mestre->active() && EmEdicao(mestre->state());
    if (FButtonAdicionarAnexo)
        FButtonAdicionarAnexo->setEnabled(editando && !FEnviando);
    if (FButtonApagarAnexo)
        FButtonApagarAnexo->setEnabled(editando);
}

void TMvAnexo::VerificarConfiguracao() const
{
    // Raises an error naming the missing property and its component when no dataset is bound, or
    // when its InfoAnexo is not active.
    static const QString formato =
        QStringLiteral("Propriedade \"%1\" não especificada para o componente \"%2\". Contate o suporte técnico.");
    if (!FTBAnexo)
        throw mv::Exception(formato.arg(QStringLiteral("TBAnexo"), objectName()));
    if (!FTBAnexo->InfoAnexo()->Ativo())
        throw mv::Exception(formato.arg(QStringLiteral("Ativo"), FTBAnexo->objectName() + QStringLiteral(".InfoAnexo")));
}

template <class F>
void TMvAnexo::ComPainelDesabilitado(F fn)
{
    // The guard re-enables the panel on scope exit, even when fn throws, and only if the panel
    // still exists.
    QPointer<TMvAnexo> self(this);
    setEnabled(false);
    const auto reabilitar = qScopeGuard([self] {
        if (self)
            self->setEnabled(true);
    });
    fn();
}

// ---------------------------------------------------------------- buttons

void TMvAnexo::ButtonAdicionarAnexoClick()
{
    VerificarConfiguracao();
    QPointer<TMvAnexo> self(this);
    QPointer<QPushButton> botao(FButtonAdicionarAnexo);
    // The add button stays disabled through both dialogs and the upload. The guard re-enables it,
    // then lets StateDataSourceStateChange settle its real state.
    if (botao)
        botao->setEnabled(false);
    const auto reabilitar = qScopeGuard([self, botao] {
        if (botao)
            botao->setEnabled(true);
        if (self)
            self->StateDataSourceStateChange();
    });

    QFileDialog abrir(this, QStringLiteral("Carregar anexo"));
    abrir.setObjectName(QStringLiteral("OpenDialog"));
    abrir.setOption(QFileDialog::DontUseNativeDialog);
    abrir.setAcceptMode(QFileDialog::AcceptOpen);
    abrir.setFileMode(QFileDialog::ExistingFile);
    // A blank FFiltro leaves the dialog without name filters.
    if (!FFiltro.trimmed().isEmpty())
        abrir.setNameFilters(ConverterFiltro(FFiltro));
    // The panel may be destroyed while the modal dialog runs, so self is checked before any member
    // is used.
    if (abrir.exec() != QDialog::Accepted || !self || abrir.selectedFiles().isEmpty())
        return;
    const QString arquivo = abrir.selectedFiles().constFirst();

    try {
        QInputDialog descricao(this);
        descricao.setObjectName(QStringLiteral("InputDescricao"));
        descricao.setWindowTitle(QStringLiteral("Descrição do anexo"));
        descricao.setLabelText(QStringLiteral("Digite uma descrição para o anexo:"));
        descricao.setTextValue(QString());
        if (descricao.exec() != QDialog::Accepted || !self || !FTBAnexo)
            return;
        // Close events are blocked only during AdicionarAnexo itself; the guard unblocks them even
        // when adding throws.
        BloquearFechamento(true);
        const auto liberar = qScopeGuard([self] {
            if (self)
                self->BloquearFechamento(false);
        });
        FTBAnexo->InfoAnexo()->AdicionarAnexo(arquivo, descricao.textValue());
    } catch (const mv::EAbort&) {
        throw; // already told the user
    } catch (const mv::Exception& e) {
        // The user sees the program's one text for it; the cause goes to the log.
        qCWarning(lcPainelAnexo) << "adding an attachment failed:" << e.message();
        throw mv::Exception(MensagemErroConexao);
    } catch (const std::exception& e) {
        qCWarning(lcPainelAnexo) << "adding an attachment failed:" << e.what();
        throw mv::Exception(MensagemErroConexao);
    }
}

void TMvAnexo::ButtonApagarAnexoClick()
{
    VerificarConfiguracao();
    // With an inactive or empty dataset, deleting silently does nothing.
    if (!FTBAnexo->active() || FTBAnexo->isEmpty())
        return;
    if (!Confirmar(QStringLiteral("Deseja realmente apagar o anexo selecionado? Essa operação é irreversível!")))
        return;
    // The panel is disabled during the delete. FTBAnexo is checked again because the confirmation
    // ran a modal loop.
    ComPainelDesabilitado([this] {
        if (FTBAnexo)
            FTBAnexo->InfoAnexo()->ApagarAnexo();
    });
}

void TMvAnexo::ButtonSalvarComoAnexoClick()
{
    VerificarConfiguracao();
    if (!FTBAnexo->active() || FTBAnexo->isEmpty())
        return;
    ComPainelDesabilitado([this] {
        try {
            TMvInfoAnexo* info = FTBAnexo->InfoAnexo();
            // Example: "relatorio.pdf" gives the extension ".pdf" and the filter "Arquivo
            // .PDF|*.pdf"; a name without a suffix gives "Arquivo |*".
            const QString nome = FTBAnexo->fieldByName(info->FieldNameNomeArquivo()).asString();
            const QString sufixo = QFileInfo(nome).suffix();
            const QString extensao = sufixo.isEmpty() ? QString() : QLatin1Char('.') + sufixo;
            const QString filtro = QStringLiteral("Arquivo ") + extensao.toUpper() + QStringLiteral("|*") + extensao;

            QFileDialog salvar(this, QStringLiteral("Salvar como"));
            salvar.setObjectName(QStringLiteral("SaveDialog"));
            salvar.setOption(QFileDialog::DontUseNativeDialog);
            // The panel asks its own question about an existing file.
            salvar.setOption(QFileDialog::DontConfirmOverwrite);
            salvar.setAcceptMode(QFileDialog::AcceptSave);
            salvar.setFileMode(QFileDialog::AnyFile);
            salvar.setNameFilters(ConverterFiltro(filtro));
            // A name from server data proposes a file, never a folder.
            if (!nome.trimmed().isEmpty())
                salvar.selectFile(TZarvikJSon::NomeArquivoSeguro(nome));
            if (salvar.exec() != QDialog::Accepted || salvar.selectedFiles().isEmpty())
                return;
            const QString destino = salvar.selectedFiles().constFirst();
            // With the dialog's own overwrite prompt turned off, this is the only question;
            // declining returns without saving.
            if (QFileInfo::exists(destino)
                && !Confirmar(QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?").arg(QDir::toNativeSeparators(destino))))
                return;
            if (FTBAnexo)
                FTBAnexo->InfoAnexo()->SalvarComoAnexo(destino);
        } catch (const mv::EAbort&) {
            throw;
        } catch (const mv::Exception& e) {
            // Only framework exceptions get the prefix; any other exception passes out unchanged.
            throw mv::Exception(QStringLiteral("Erro ao salvar anexo:") + e.message());
        }
    });
}

void TMvAnexo::ButtonAbrirAnexoClick()
{
    VerificarConfiguracao();
    // With no current row, the risk question is skipped, but AbrirAnexo is still called below.
    if (FTBAnexo->active() && !FTBAnexo->isEmpty()) {
        // Opening hands the file to the desktop, which runs programs and launchers: ask first,
        // about the name the file is written and opened under.
        const QString nome = TZarvikJSon::NomeArquivoSeguro(
            FTBAnexo->fieldByName(FTBAnexo->InfoAnexo()->FieldNameNomeArquivo()).asString().trimmed());
        if (!TipoSemRisco(nome)
            && !Confirmar(QStringLiteral("O arquivo \"%1\" pode executar programas neste computador. Deseja abri-lo mesmo assim?")
                              .arg(nome)))
            return;
    }
    ComPainelDesabilitado([this] {
        if (FTBAnexo)
            FTBAnexo->InfoAnexo()->AbrirAnexo(true);
    });
}

// ---------------------------------------------------------------- progress

void TMvAnexo::InfoAnexoStartProgressBar(QObject*, bool&, qint64 AFileSize)
{
    // Finds the smallest shift that fits the size into int. A 5 GiB file (5368709120 bytes) halved
    // once is still above INT_MAX, so the shift is 2 and the maximum is 1342177280.
    FEscalaProgresso = 0;
    while ((AFileSize >> FEscalaProgresso) > INT_MAX)
        ++FEscalaProgresso;
    // The maximum is at least 1, so an empty file still gives a valid range.
    FProgressBar->setRange(0, qMax<qint64>(1, AFileSize >> FEscalaProgresso));
    FProgressBar->setValue(0);
    FProgressBar->show();
    // repaint draws the bar at once instead of at the next pass of the event loop.
    FProgressBar->repaint();
}

void TMvAnexo::InfoAnexoUpdateProgressBar(QObject*, int AProgress)
{
    // Progress is shifted by the same scale and clamped to the range. processEvents lets events
    // run during the transfer, which is why BloquearFechamento has to ignore close events on
    // ancestors.
    FProgressBar->setValue(qBound(0, AProgress >> FEscalaProgresso, FProgressBar->maximum()));
    QCoreApplication::processEvents();
}

void TMvAnexo::InfoAnexoEndProgressBar(QObject*)
{
    FProgressBar->hide();
}

// ---------------------------------------------------------------- full screen, PDF

void TMvAnexo::ExibirEmTelaCheia()
{
    ExibirControleEmTelaCheia(this, nullptr);
}

void TMvAnexo::ExportarParaPDF(const QString& pTitulo)
{
    if (!FGridView)
        return;
    const mv::ExportTable tabela = TabelaDaVisao(*FGridView);
    ExportarRelatorioParaPDF(this, &tabela, nullptr, pTitulo, QString());
}

// ---------------------------------------------------------------- closing during an upload

void TMvAnexo::BloquearFechamento(bool pBloquear)
{
    // Previous filters are always removed first, so repeated calls never install a filter twice,
    // and false simply releases them.
    for (const QPointer<QObject>& o : std::as_const(FVigiados))
        if (o)
            o->removeEventFilter(this);
    FVigiados.clear();
    FEnviando = pBloquear;
    if (!pBloquear)
        return;
    // The form, its MDI sub-window and the main window: closing any of them would close this one.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // QPointer lets the removal above skip any ancestor destroyed in the meantime.
        w->installEventFilter(this);
        FVigiados << QPointer<QObject>(w);
    }
}

bool TMvAnexo::eventFilter(QObject* watched, QEvent* event)
{
    // Only close events are ignored, and only while FEnviando is set; every other event goes on to
    // the base handler.
    if (FEnviando && event->type() == QEvent::Close) {
        event->ignore();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
