/*
 * Builds the orders-and-processes part of the project window and wires it to the controller's
 * TProjetoEtapas rules. It adds the time-log panel, the outsourced-request panel and the
 * "Processo" panel, sets the check and lookup delegates and navigator buttons of the process grid,
 * and makes typed order cells post at once. It fills the rules' UI callbacks for the supplier
 * search, the message dialog and the time-log dialog. The rules' painelProcessoAlternado signal
 * switches between the outsourced panel and the "Processo" group. Grid buttons and popup actions
 * call back into the rules. MontarComposicaoEtapas needs the controller's Etapas to exist already,
 * and it ends by calling MontarGradeEtapas.
 */
#include "ProjetoEtapasTela.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "ProjetoAndamento.h"
#include "ProjetoColunaLookup.h"
#include "ProjetoColunasGrade.h"
#include "ProjetoEtapas.h"
#include "ProjetoPainelProcesso.h"
#include "ProjetoPainelTerceiros.h"
#include "DataSetModel.h"
#include "Zarvik.Melvane.Recursos.h"
#include "UFMAlterarAndamento.h"
#include "UFMDialogOkCancelCheck.h"
#include "UFMProjeto.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridNavigator.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QPointer>
#include <QTableView>
#include <memory>

void MontarComposicaoEtapas(TFMProjeto& j)
{
    TProjetoController& c = *j.Controller();
    TProjetoEtapas& regras = *c.Etapas;
    // Both data sources are parented to the window, so they live as long as it does; the panels
    // get them by reference.
    auto* dsAndamento = new mv::data::DataSource(c.cdsAndamento, &j);
    auto* dsServTe = new mv::data::DataSource(c.cdsServ_te, &j);

    // The group box of the panel is the expander, with the caption.
    j.grpAndamento->setCaption(QString());
    j.pnlAndamento = new TPainelAndamento(regras, *dsAndamento);
    j.grpAndamento->addWidget(j.pnlAndamento, 1);

    // The outsourced panel reads the current process through the window's dsProcesso and its group
    // list from cdsGrupoTerceiros.
    j.pnlServTerceiro = new TPainelServTerceiro(regras, *dsServTe, *j.dsProcesso, *c.cdsGrupoTerceiros);
    mv::LayoutItem* item = j.grpComposicaoItens->addItem(QStringLiteral("Serviço de terceiros"), j.pnlServTerceiro,
                                                    QStringLiteral("lyiServTerceiro"));
    item->setCaptionPosition(mv::LayoutItem::CaptionPosition::Top);
    // The outsourced panel starts hidden. Each painelProcessoAlternado(terceiros) shows it when
    // terceiros is true, and the connection below hides and disables the "Processo" group in that
    // same case.
    item->setVisible(false);
    QObject::connect(&regras, &TProjetoEtapas::painelProcessoAlternado, item, &QWidget::setVisible);
    // The callback holds the window by reference, so it is valid only while the window exists.
    regras.UI().PesquisarFornecedor = [&j](TMvClientDataSet& parceiros, int& codigo, QString& nome) {
        return PesquisarFornecedorServTerceiro(&j, parceiros, codigo, nome);
    };
    regras.UI().DialogoOkCancelCheck = [&c](const QString& mensagem, const QString& captionForm, const QString& checkCaption,
                                            const QString& captionTitle, const QString& captionDescription, bool checkBox,
                                            bool buttonOk, bool buttonCancel) {
        // The unique_ptr deletes the dialog when the callback returns, after the modal run ends.
        const std::unique_ptr<TFMDialogOkCancelCheck> dialogo(mv::createForm<TFMDialogOkCancelCheck>(
            nullptr, mensagem, captionForm, checkCaption, captionTitle, captionDescription, checkBox, buttonOk, buttonCancel));
        c.UI().ExecutarModal(*dialogo);
    };
    regras.UI().AlterarAndamento = [&c, &j](TMvClientDataSet& andamento, mv::data::DataSet& hsRealizadas, TMvClientDataSet& recurso) {
        const std::unique_ptr<TFMAlterarAndamento> dialogo(
            mv::createForm<TFMAlterarAndamento>(&andamento, &hsRealizadas, &recurso, &j));
        c.UI().ExecutarModal(*dialogo);
    };

    // The "Processo" panel: shown for a process outside group 1, the outsourced one otherwise.
    j.grpProcesso = j.grpComposicaoItens->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Processo"),
                                              QStringLiteral("grpProcesso"));
    j.pnlProcesso = new TPainelProcesso(*j.dsProcesso, *c.cdsGrupoRecurso, *c.cdsRecurso);
    j.grpProcesso->addWidget(j.pnlProcesso);
    // Editing is allowed while the service record (cdsCadastro) is being edited, whatever the
    // state of cdsProcesso.
    j.pnlProcesso->PodeEditar = [&c] { return mv::data::isEditing(c.cdsCadastro->state()); };
    QObject::connect(&regras, &TProjetoEtapas::painelProcessoAlternado, j.grpProcesso,
                     [grupo = j.grpProcesso, painel = j.pnlProcesso](bool terceiros) {
                         grupo->setVisible(!terceiros);
                         painel->setEnabled(!terceiros);
                     });

    TMvGridDBTableView* view = j.grdProcessos->activeTableView();
    auto* lote = new TColunaCheckDelegate(view->tableView());
    // A process of group 1 keeps its lot flag at 1, so the box refuses to toggle. A click on any
    // other process goes to TempoPorLoteClicado, which toggles the flag and recomputes the times.
    lote->PodeAlternar = [&regras](const QModelIndex&) { return !regras.TempoPorLoteSomenteLeitura(); };
    lote->AoAlternar = [&regras](const QModelIndex&) { regras.TempoPorLoteClicado(); };
    auto* finalizado = new TColunaCheckDelegate(view->tableView());
    // The lookups and the two check delegates are set again on each activation of dsProcesso,
    // because they are attached by field name.
    auto lookups = [view, &regras, &c, lote, finalizado] {
        ConfigurarLookupsProcesso(*view->tableView(), regras, *c.cdsGrupoRecurso, *c.cdsRecurso);
        DefinirDelegateDoCampo(*view->tableView(), QStringLiteral("TRAVAR_HR_TOTAL"), lote);
        DefinirDelegateDoCampo(*view->tableView(), QStringLiteral("FINALIZADO"), finalizado);
    };
    QObject::connect(j.dsProcesso, &mv::data::DataSource::activeChanged, view, [lookups](bool ativo) {
        if (ativo)
            lookups();
    });
    // The buttons are told apart by their hints; the navigator shows their pictures.
    if (!view->Images())
        view->SetImages(RecursosJanelas().ImageList16);
    // Each pair is a button hint and an image index in ImageList16. The order matters:
    // customButton(2) below is the third one added, "InfoDDO", which is hidden and disabled.
    const std::pair<const char*, int> botoes[] = {{"MoverCima", 20}, {"MoverBaixo", 21}, {"InfoDDO", 16}};
    for (const auto& [botao, imagem] : botoes)
        view->navigator()->addCustomButton(QString::fromLatin1(botao), imagem);
    mv::NavigatorButton* info = view->navigator()->customButton(2);
    info->setVisible(false);
    info->setEnabled(false);
    // The caption passed on is the button's hint, and BotaoProcessoClicado tells the buttons apart
    // by it.
    view->OnClickButtonsEvent = [&regras](QObject*, const QString& caption, bool& done) {
        regras.BotaoProcessoClicado(caption, done);
    };

    MontarGradeEtapas(j);
}

void MontarGradeEtapas(TFMProjeto& j)
{
    TProjetoController& c = *j.Controller();
    TMvGridDBTableView* etapas = j.grdEtapas->activeTableView();
    QTableView* tabela = etapas->tableView();
    auto* inicio = new TColunaDataMascaraDelegate(tabela);
    QObject::connect(j.dsEtapa, &mv::data::DataSource::activeChanged, tabela, [tabela, inicio](bool ativo) {
        if (ativo)
            DefinirDelegateDoCampo(*tabela, QStringLiteral("DT_INICIO_PRESVISTO"), inicio);
    });
    // A cell typed into posts its order at once, so the Gantt shows it without leaving the row.
    auto postar = [etapa = QPointer<mv::data::DataSet>(c.cdsEtapa)] {
        mv::runGuarded([&] {
            if (!etapa || !etapa->active() || !mv::data::isEditing(etapa->state()))
                return;
            // The mirror's copy moves the cursor: the user stays on the order typed into.
            const QVariant codigo = etapa->fieldByName(u"CODIGO").value();
            etapa->post();
            // If the post left the cursor on another order, the locate goes back. For example,
            // after typing into CODIGO 7 and the copy moving the cursor to 8, it locates 7 again.
            if (etapa->fieldByName(u"CODIGO").value() != codigo)
                etapa->locate(QStringLiteral("CODIGO"), codigo);
        });
    };
    // Both the grid's default delegate and the start-date delegate post when their editor closes.
    // A close with RevertModelCache skips the post and leaves the order in edit state.
    for (QAbstractItemDelegate* d : {tabela->itemDelegate(), static_cast<QAbstractItemDelegate*>(inicio)})
        QObject::connect(d, &QAbstractItemDelegate::closeEditor, tabela, [postar](QWidget*, QAbstractItemDelegate::EndEditHint dica) {
            if (dica != QAbstractItemDelegate::RevertModelCache)
                postar();
        });

    // Copying the processes of an order that made the same drawing comes with its own dialogs;
    // until then the button is there, switched off.
    if (!etapas->Images())
        etapas->SetImages(RecursosJanelas().ImageList16);
    mv::NavigatorButton* importar = etapas->navigator()->addCustomButton(QStringLiteral("ImportaComposicaoDesenho"), 49);
    // The button is added with image 49 but stays disabled, so clicking it does nothing.
    importar->setEnabled(false);
}

void AdicionarItensPopupProcessos(TFMProjeto& j)
{
    TProjetoEtapas& regras = *j.Controller()->Etapas;
    TMvGridDBTableView* view = j.grdProcessos->activeTableView();
    // The popup falls back to the grid's internal popup; when there is neither, no actions are
    // added.
    QMenu* popup = view->PopupMenu() ? view->PopupMenu() : view->InternalPopup();
    if (!popup)
        return;
    // Each action is parented to the window, and its handler runs through connectGuarded.
    auto item = [&](const char* caption, const char* nome, auto executar) {
        auto* acao = new QAction(QString::fromUtf8(caption), &j);
        acao->setObjectName(QString::fromLatin1(nome));
        mv::connectGuarded(acao, &QAction::triggered, &j, executar);
        popup->addAction(acao);
    };
    // "Mover para cima" passes paraBaixo false, which swaps SEQ with the previous process; "Mover
    // para baixo" swaps it with the next one.
    item("Mover para cima", "acnMoverCima", [&regras] { regras.MoverProcesso(false); });
    item("Mover para baixo", "acnMoverBaixo", [&regras] { regras.MoverProcesso(true); });
    item("Informação DDO", "acnInformacaoDDO", [&regras] { regras.ExibirInformacaoDDO(); });
}
