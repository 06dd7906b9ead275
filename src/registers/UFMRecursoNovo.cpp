/*
 * Dialog that lists the resources returned by the TSMGrupoRecurso provider dspListaRecursos for
 * one group and, on OK, adds each selected resource to that group with the server method
 * RecursoAdicionar. setGrupoCodigo must be called before OK, since it both loads the list and sets
 * the group code that done sends; setGrupoNome only sets the titles. The grid is read-only with
 * multiple selection, and a double click or Enter in it counts as OK.
 */
#include "UFMRecursoNovo.h"

#include "Field.h"
#include "Guard.h"
#include "SqlConnection.h"
#include "UDMClient.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QItemSelection>
#include <QScopeGuard>
#include <QTableView>

using mv::data::FieldType;

TFMRecursoNovo::TFMRecursoNovo(QWidget* AOwner) : TFMDialogOkCancel(AOwner)
{
    setObjectName(QStringLiteral("FMRecursoNovo"));
    setWindowTitle(QStringLiteral("Recurso"));
    lblAppTitle->setText(QStringLiteral("Novo Recurso"));
    dspGrupoRecurso = new mv::net::ProviderConnection(this);
    // With no DMClient no connection is set, so setGrupoCodigo finds no connection to open.
    if (DMClient)
        dspGrupoRecurso->setConnection(DMClient->DSConnection);
    dspGrupoRecurso->setServerClassName(QStringLiteral("TSMGrupoRecurso"));
    cdsRecurso = new TMvClientDataSet(this);
    cdsRecurso->setObjectName(QStringLiteral("cdsRecurso"));
    cdsRecurso->setRemoteServer(dspGrupoRecurso);
    cdsRecurso->setProviderName(QStringLiteral("dspListaRecursos"));
    cdsRecurso->setNomeTabela(QStringLiteral("TMAQUINA"));
    DeclararCampo(*cdsRecurso, QStringLiteral("CODIGO"), FieldType::Integer, QStringLiteral("Código"));
    DeclararCampo(*cdsRecurso, QStringLiteral("NOME"), FieldType::String, QStringLiteral("Nome"), 40);
    dscRecurso = new mv::data::DataSource(cdsRecurso, this);
    grdRecurso = CriarGradeDetalhe(dscRecurso, QStringLiteral("grdRecurso"),
                                   {{QStringLiteral("CODIGO"), QStringLiteral("Código"), 80, false},
                                    {QStringLiteral("NOME"), QStringLiteral("Nome"), 300, false}});
    TMvGridDBTableView* view = grdRecurso->activeTableView();
    view->SetReadOnly(true);
    view->setNavigatorVisible(false);
    view->setMultiSelect(true);
    connect(view->tableView(), &QTableView::doubleClicked, this, [this] { done(mrOk); });
    dxLayoutGroup1->addItem(QString(), grdRecurso, QStringLiteral("lyiRecurso"))->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    resize(460, 420);
}

void TFMRecursoNovo::setGrupoCodigo(int pCodigo)
{
    FGrupoCodigo = pCodigo;
    if (mv::net::SqlConnection* c = dspGrupoRecurso->connection(); c && !c->connected())
        c->open();
    // The list is closed before its parameter changes and opened again, so it is fetched for the
    // new group; a connection that exists but is closed is opened first.
    cdsRecurso->close();
    cdsRecurso->paramByName(QStringLiteral("COD_TP_SERVICO")).value = pCodigo;
    cdsRecurso->open();
}

void TFMRecursoNovo::setGrupoNome(const QString& pNome)
{
    FGrupoNome = pNome;
    setWindowTitle(pNome);
    lblAppDescription->setText(QStringLiteral("Cadastrar um novo recurso no grupo %1").arg(pNome));
}

// Returns the CODIGO of each selected row, or an empty list when the list is closed. The selected
// row numbers are saved before walking the bookmarks moves the current row, and those rows are
// selected again at the end.
QList<int> TFMRecursoNovo::RecursosSelecionados() const
{
    QList<int> codigos;
    TMvGridDBTableView* view = grdRecurso->activeTableView();
    if (!cdsRecurso->active())
        return codigos;
    QTableView* tabela = view->tableView();
    QList<int> linhas;
    for (const QModelIndex& i : tabela->selectionModel()->selectedRows())
        linhas << i.row();
    const QList<QByteArray> marcas = view->selectedBookmarks();
    // read with the controls off, the list's cursor back where it stood, the user's selection kept
    const QByteArray atual = cdsRecurso->bookmark();
    cdsRecurso->disableControls();
    {
        auto reabilitar = qScopeGuard([this] { cdsRecurso->enableControls(); });
        for (const QByteArray& marca : marcas) {
            cdsRecurso->gotoBookmark(marca);
            codigos << cdsRecurso->fieldByName(u"CODIGO").asInteger();
        }
        if (!atual.isEmpty())
            cdsRecurso->gotoBookmark(atual);
    }
    QItemSelection selecao;
    for (int linha : linhas)
        selecao.select(tabela->model()->index(linha, 0), tabela->model()->index(linha, tabela->model()->columnCount() - 1));
    tabela->selectionModel()->select(selecao, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return codigos;
}

void TFMRecursoNovo::done(int r)
{
    if (r == mrOk) {
        const QList<int> recursos = RecursosSelecionados();
        bool falhou = false;
        mv::runGuarded([&] {
            for (int recurso : recursos) {
                TMvServerMethod metodo;
                metodo.setConnection(dspGrupoRecurso->connection());
                metodo.setMethodName(QStringLiteral("TSMGrupoRecurso.RecursoAdicionar"));
                metodo.paramByName(QStringLiteral("ACodGrupo")).setValue(FGrupoCodigo);
                metodo.paramByName(QStringLiteral("ACodRecurso")).setValue(recurso);
                falhou = true;
                metodo.execute();
                falhou = false;
            }
        });
        if (falhou)
            return;
    }
    TFMDialogOkCancel::done(r);
}

void TFMRecursoNovo::keyPressEvent(QKeyEvent* event)
{
    // Enter and Return are consumed here: with focus in the grid they confirm like OK, elsewhere
    // they only show a warning; other keys go to the base dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (grdRecurso->isAncestorOf(QApplication::focusWidget()))
            done(mrOk);
        else
            ExibirAviso(QStringLiteral("Selecione um item na lista."));
        return;
    }
    TFMDialogOkCancel::keyPressEvent(event);
}
