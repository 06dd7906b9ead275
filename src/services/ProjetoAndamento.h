#pragma once
// The "Andamento" group of the process area: the time logs of the focused process in a grid with
// the sum of their hours, collapsed until the user expands it, and the "Alterar Andamento" action
// (popup item and grid button). It only binds views; the rules are TProjetoEtapas's.

#include <QGroupBox>

class QAction;
class QLabel;
class TMvGrid;
class TMvGridDBTableView;
class TProjetoEtapas;
namespace mv::data {
class DataSource;
}

class TPainelAndamento : public QGroupBox {
    Q_OBJECT
public:
    TPainelAndamento(TProjetoEtapas& regras, mv::data::DataSource& andamento, QWidget* parent = nullptr);

    /// Collapses the group (before a save, a navigation or a delete).
    void Recolher();

    TMvGrid* grdAndamento;
    TMvGridDBTableView* grdAndamentoView;
    QLabel* lblTotalHoras;
    QAction* acnAlterarAndamento;

private:
    void expandir(bool expandido);
    void atualizar();

    TProjetoEtapas& m_regras;
    bool m_alternando = false;
};
