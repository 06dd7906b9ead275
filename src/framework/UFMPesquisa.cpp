/*
 * The base search dialog. It lays out a row with the value edit and a "Pesquisar" button, a tabbed
 * group that descendants fill with criteria, and the result grid. The buttons are wired to three
 * actions whose virtual Execute methods descendants override, so Ok and Cancel decide in code
 * rather than through fixed modal results. Keys go through keyPressEvent into FormKeyPress, which
 * maps Esc and Enter onto the same actions.
 */
#include "UFMPesquisa.h"

#include "DataSet.h"
#include "Field.h"
#include "Guard.h"
#include "grid/GridColumn.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

TFMPesquisa::TFMPesquisa(QWidget* AOwner) : TFMDialogOkCancel(AOwner)
{
    setWindowTitle(QStringLiteral("Pesquisa"));
    resize(1016, 592);
    lblAppDescription->setText(QStringLiteral("Selecione abaixo os filtros necessários para encontrar registros"));

    acnPesquisar = CriarAcao(QStringLiteral("acnPesquisar"), QStringLiteral("Pesquisar"), 24, {}, {}, [this] { acnPesquisarExecute(); });
    acnOk = CriarAcao(QStringLiteral("acnOk"), QStringLiteral("&Ok"), -1, {}, {}, [this] { acnOkExecute(); });
    acnCancelar = CriarAcao(QStringLiteral("acnCancelar"), QStringLiteral("&Cancelar"), -1, {}, {}, [this] { acnCancelarExecute(); });

    grpTab = dxLayoutGroup1->addGroup(mv::LayoutGroup::Direction::Tabbed, {}, QStringLiteral("grpTab"));
    mv::LayoutGroup* linha = dxLayoutGroup1->addGroup(mv::LayoutGroup::Direction::Horizontal, {}, QStringLiteral("grpValor"));
    linha->setShowBorder(false);
    edtPesquisa = new QLineEdit;
    edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
    edtPesquisa->setPlaceholderText(QStringLiteral("Valor a ser pesquisado"));
    edtPesquisa->setToolTip(QStringLiteral("Valor a ser pesquisado"));
    linha->addItem({}, edtPesquisa, QStringLiteral("lyiPesquisa"));
    btnPesquisar = new QPushButton;
    btnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    // Not auto-default, so a focused button never becomes the dialog's default; Enter is handled
    // by FormKeyPress instead.
    btnPesquisar->setAutoDefault(false);
    // The button copies the action's text and icon and triggers it on click, so an override of
    // acnPesquisarExecute also serves the button.
    btnPesquisar->setText(acnPesquisar->text());
    btnPesquisar->setIcon(acnPesquisar->icon());
    connect(btnPesquisar, &QPushButton::clicked, acnPesquisar, &QAction::trigger);
    linha->addItem({}, btnPesquisar, QStringLiteral("lyiBtnPesquisar"));

    grdPesquisa = new TMvGrid;
    grdPesquisa->setObjectName(QStringLiteral("grdPesquisa"));
    grdPesquisaDBTableView = grdPesquisa->addTableView();
    grdPesquisaDBTableView->setObjectName(QStringLiteral("grdPesquisaDBTableView"));
    dxLayoutGroup1->addItem({}, grdPesquisa, QStringLiteral("lyiGrade"));

    // Ok confirms only through its action (a search that loaded nothing never answers Ok)
    DefinirModalResult(btnOk, mrNone);
    // Cancel also closes only through acnCancelarExecute, which a descendant may override.
    DefinirModalResult(btnCancel, mrNone);
    connect(btnOk, &QPushButton::clicked, acnOk, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, acnCancelar, &QAction::trigger);
}

void TFMPesquisa::ConfigurarColunas(TMvGridDBTableView* AView, bool AExibirPrimeira)
{
    mv::data::DataSet* ds = AView->dataSet();
    if (ds && ds->active()) {
        // The view may have made its columns when the rows came, before the labels were known.
        for (mv::data::Field* f : ds->fields()) {
            mv::GridColumn* c = AView->findColumnByFieldName(f->fieldName());
            (c ? c : AView->createColumn(f->fieldName()))->setCaption(f->displayLabel());
        }
    }
    QTableView* tabela = AView->tableView();
    // Updates are suspended while every column is measured, then enabled again.
    tabela->setUpdatesEnabled(false);
    tabela->resizeColumnsToContents();
    tabela->setUpdatesEnabled(true);
    // Only the first column's visibility is set; an empty view is left alone.
    if (AView->columnCount() > 0)
        AView->column(0)->setVisible(AExibirPrimeira);
}

void TFMPesquisa::FormKeyPress(QKeyEvent* Key)
{
    if (Key->key() == Qt::Key_Escape) {
        Key->accept();
        acnCancelar->trigger();
    } else if (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) {
        Key->accept();
        if (edtPesquisa->hasFocus())
            acnPesquisar->trigger();
        else
            acnOk->trigger();
    } else {
        // Other keys keep the base dialog's handling.
        TFMDialogOkCancel::keyPressEvent(Key);
    }
}

void TFMPesquisa::keyPressEvent(QKeyEvent* event)
{
    // Any modifier other than the keypad one, such as Shift+Enter or Ctrl+Esc, bypasses
    // FormKeyPress. Masking KeypadModifier keeps keypad Enter handled as Enter.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        TFMDialogOkCancel::keyPressEvent(event);
        return;
    }
    FormKeyPress(event);
}

void TFMPesquisa::FormShow()
{
    edtPesquisa->setFocus();
    // A blank or whitespace-only FTituloTela falls back to the header title.
    setWindowTitle(FTituloTela.trimmed().isEmpty() ? lblAppTitle->text() : FTituloTela);
}
