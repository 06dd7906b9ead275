#include "ProjetoEtapasTela.h"

#include "DataSource.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "ProjetoAndamento.h"
#include "ProjetoColunaLookup.h"
#include "ProjetoEtapas.h"
#include "ProjetoPainelTerceiros.h"
#include "UFMDialogOkCancelCheck.h"
#include "UFMProjeto.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridNavigator.h"

#include <QAction>
#include <QTableView>
#include <memory>

void MontarComposicaoEtapas(TFMProjeto& j)
{
    TProjetoController& c = *j.Controller();
    TProjetoEtapas& regras = *c.Etapas;
    auto* dsAndamento = new mv::data::DataSource(c.cdsAndamento, &j);
    auto* dsServTe = new mv::data::DataSource(c.cdsServ_te, &j);

    // The group box of the panel is the expander, with the caption.
    j.grpAndamento->setCaption(QString());
    j.pnlAndamento = new TPainelAndamento(regras, *dsAndamento);
    j.grpAndamento->addWidget(j.pnlAndamento, 1);

    j.pnlServTerceiro = new TPainelServTerceiro(regras, *dsServTe, *j.dsProcesso, *c.cdsGrupoTerceiros);
    mv::LayoutItem* item = j.grpComposicao->addItem(QStringLiteral("Serviço de terceiros"), j.pnlServTerceiro,
                                                    QStringLiteral("lyiServTerceiro"));
    item->setCaptionPosition(mv::LayoutItem::CaptionPosition::Top);
    item->setVisible(false);
    QObject::connect(&regras, &TProjetoEtapas::painelProcessoAlternado, item, &QWidget::setVisible);
    regras.UI().PesquisarFornecedor = [&j](TMvClientDataSet& parceiros, int& codigo, QString& nome) {
        return PesquisarFornecedorServTerceiro(&j, parceiros, codigo, nome);
    };
    regras.UI().DialogoOkCancelCheck = [&c](const QString& mensagem, const QString& captionForm, const QString& checkCaption,
                                            const QString& captionTitle, const QString& captionDescription, bool checkBox,
                                            bool buttonOk, bool buttonCancel) {
        const std::unique_ptr<TFMDialogOkCancelCheck> dialogo(mv::createForm<TFMDialogOkCancelCheck>(
            nullptr, mensagem, captionForm, checkCaption, captionTitle, captionDescription, checkBox, buttonOk, buttonCancel));
        c.UI().ExecutarModal(*dialogo);
    };

    TMvGridDBTableView* view = j.grdProcessos->activeTableView();
    auto lookups = [view, &regras, &c] {
        ConfigurarLookupsProcesso(*view->tableView(), regras, *c.cdsGrupoRecurso, *c.cdsRecurso);
    };
    QObject::connect(j.dsProcesso, &mv::data::DataSource::activeChanged, view, [lookups](bool ativo) {
        if (ativo)
            lookups();
    });
    for (const char* botao : {"MoverCima", "MoverBaixo", "InfoDDO"})
        view->navigator()->addCustomButton(QString::fromLatin1(botao));
    mv::NavigatorButton* info = view->navigator()->customButton(2);
    info->setVisible(false);
    info->setEnabled(false);
    view->OnClickButtonsEvent = [&regras](QObject*, const QString& caption, bool& done) {
        regras.BotaoProcessoClicado(caption, done);
    };
}

void AdicionarItensPopupProcessos(TFMProjeto& j)
{
    TProjetoEtapas& regras = *j.Controller()->Etapas;
    TMvGridDBTableView* view = j.grdProcessos->activeTableView();
    QMenu* popup = view->PopupMenu() ? view->PopupMenu() : view->InternalPopup();
    if (!popup)
        return;
    auto item = [&](const char* caption, const char* nome, auto executar) {
        auto* acao = new QAction(QString::fromUtf8(caption), &j);
        acao->setObjectName(QString::fromLatin1(nome));
        mv::connectGuarded(acao, &QAction::triggered, &j, executar);
        popup->addAction(acao);
    };
    item("Mover para cima", "acnMoverCima", [&regras] { regras.MoverProcesso(false); });
    item("Mover para baixo", "acnMoverBaixo", [&regras] { regras.MoverProcesso(true); });
    item("Informação DDO", "acnInformacaoDDO", [&regras] { regras.ExibirInformacaoDDO(); });
}
