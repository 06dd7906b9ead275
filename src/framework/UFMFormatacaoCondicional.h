#pragma once
// "Formatação Condicional": the rules of a table view's conditional formatting, one row each
// (column, comparison, value, background and text colours), edited on a copy that OK hands back.

#include "grid/GridFormatRule.h"

#include <QDialog>

class QTableWidget;

namespace mv {
class GridTableView;
}

class TFMFormatacaoCondicional : public QDialog {
    Q_OBJECT
public:
    TFMFormatacaoCondicional(mv::GridTableView& view, QWidget* parent = nullptr);

    /// The rules as the rows show them (rows without a column left out).
    mv::GridFormatRules Regras() const;
    QTableWidget* Tabela() const { return FTabela; }
    /// A new row (the "Adicionar" button).
    void AdicionarRegra(const mv::GridFormatRule& regra);

private:
    void EscolherCor(int linha, int coluna);

    QTableWidget* FTabela;
    QList<std::pair<QString, QString>> FColunas; // field, caption
};
