/*
 * Installs look-up delegates on the process grid's group and resource columns, replacing any
 * delegates left from the previous column layout. The resource delegate's hooks pass editing
 * permission, list filtering and the chosen name to the TProjetoEtapas rules.
 */
#include "ProjetoColunaLookup.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "ProjetoEtapas.h"
#include "grid/GridLookupDelegate.h"

#include <QAbstractItemView>

void ConfigurarLookupsProcesso(QAbstractItemView& grade, TProjetoEtapas& regras, mv::data::DataSet& grupos,
                               mv::data::DataSet& recursos)
{
    QAbstractItemModel* model = grade.model();
    if (!model)
        return;
    // Returns the first column whose field-name header matches, ignoring case, or -1 when the
    // field is not shown; such a field gets no delegate.
    auto colunaDe = [model](const QString& campo) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString().compare(campo, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    // Again after every open: the columns follow the fields.
    for (int c = 0; c < model->columnCount(); ++c)
        if (auto* antigo = qobject_cast<mv::GridLookupDelegate*>(grade.itemDelegateForColumn(c))) {
            // Each old delegate is detached from its column before being scheduled for deletion,
            // so the view stops using it.
            grade.setItemDelegateForColumn(c, nullptr);
            antigo->deleteLater();
        }
    if (const int c = colunaDe(QStringLiteral("COD_TP_SERVICO")); c >= 0)
        grade.setItemDelegateForColumn(
            c, new mv::GridLookupDelegate(grupos, QStringLiteral("CODIGO"), QStringLiteral("TIPO"), QString(), &grade));
    if (const int c = colunaDe(QStringLiteral("COD_MAQUINA")); c >= 0) {
        auto* recurso = new mv::GridLookupDelegate(recursos, QStringLiteral("CODIGO"), QStringLiteral("NOME"),
                                                  QStringLiteral("COD_TP_MAQUINA"), &grade);
        // The hooks hold regras by reference, so the rules object must outlive these delegates,
        // which are owned by the grid.
        recurso->canEdit = [&regras] { return regras.PodeEditarRecurso(); };
        recurso->beforeOpen = [&regras] { regras.FiltrarRecursosDoProcesso(); };
        recurso->afterClose = [&regras](const QString& nome) {
            regras.RecursoEscolhido(nome);
            regras.RestaurarFiltroRecursos();
        };
        grade.setItemDelegateForColumn(c, recurso);
    }
}
