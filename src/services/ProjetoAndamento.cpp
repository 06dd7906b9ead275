/*
 * Builds the collapsible "Andamento" panel: a read-only grid of time logs bound to the given data
 * source, a label with their hours total below it, and the "Alterar Andamento" action, reachable
 * from the grid's popup and from a custom navigator button. Checking the group asks TProjetoEtapas
 * to expand the logs and unchecking asks it to collapse them. Whenever the rules emit
 * andamentoCarregado, atualizar re-applies the reference columns' visibility and captions and the
 * total. The group starts unchecked with its children hidden, and m_alternando lets expandir undo
 * a refused expansion without re-entering itself.
 */
#include "ProjetoAndamento.h"

#include "Guard.h"
#include "ProjetoEtapas.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"
#include "grid/GridNavigator.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

struct Coluna {
    const char* field;
    const char* caption;
};

// The grid's columns in their order; the five reference columns follow, captioned by the settings.
constexpr Coluna kColunas[] = {
    {"FUNCIONARIO", "Funcionario"},
    {"DATA", "Data Inicio"},
    {"INICIO", "Hora Inicio"},
    {"DATA_FIM", "Data Fim"},
    {"FIM", "Hora Fim"},
    {"TOTAL_HS", "Total de horas"},
    {"MAQUINA", "Maquinas"},
    {"TP_MAQUINA", "Tipo maquina"},
    {"QTDE_PECA_NAO_CONFORME", "Qtde. Peças não conforme"},
    {"QTDE_PECA_CONFORME", "Qtde. Peças conforme"},
    {"TNAO_CONFORMIDADE_NOME", "Não Conformidade"},
    {"QTDETOTAL", "Qtde. Total"},
};

} // namespace

TPainelAndamento::TPainelAndamento(TProjetoEtapas& regras, mv::data::DataSource& andamento, QWidget* parent)
    : QGroupBox(QStringLiteral("Andamento"), parent), m_regras(regras)
{
    setObjectName(QStringLiteral("grpAndamento"));
    setCheckable(true);
    setChecked(false);
    auto* box = new QVBoxLayout(this);

    grdAndamento = new TMvGrid(this);
    grdAndamento->setObjectName(QStringLiteral("grdAndamento"));
    grdAndamentoView = grdAndamento->addTableView();
    // Only the columns created below exist, so fields of the dataset outside kColunas and the five
    // extra fields never show.
    grdAndamentoView->DataController()->AutoCreateColumns = false;
    grdAndamentoView->SetReadOnly(true);
    THabilitarBotoes botoes;
    botoes.AdicionarExcluir = false;
    botoes.Gravar = false;
    botoes.Cancelar = false;
    botoes.Agrupar = false;
    grdAndamentoView->SetHabilitarBotoes(botoes);
    for (const Coluna& c : kColunas)
        grdAndamentoView->createColumn(QString::fromLatin1(c.field))->setCaption(QString::fromUtf8(c.caption));
    // CAMPO_ADICIONAL_1 to CAMPO_ADICIONAL_5 start hidden; atualizar shows only those the rules
    // mark visible.
    for (int i = 1; i <= 5; ++i)
        grdAndamentoView->createColumn(QStringLiteral("CAMPO_ADICIONAL_%1").arg(i))->setVisible(false);
    grdAndamentoView->setDataSource(&andamento);

    acnAlterarAndamento = new QAction(QStringLiteral("Alterar Andamento"), this);
    acnAlterarAndamento->setObjectName(QStringLiteral("acnAlterarAndamento"));
    // After the rules change a log, the reference columns and the total are read again.
    mv::connectGuarded(acnAlterarAndamento, &QAction::triggered, this, [this] {
        m_regras.AlterarAndamento();
        atualizar();
    });
    auto* popup = new QMenu(this);
    popup->addAction(acnAlterarAndamento);
    grdAndamentoView->SetPopupMenu(popup);
    // The navigator's custom button reports its caption here; matching the action's text routes it
    // to the same action as the popup item, and done = true marks the click as handled.
    grdAndamentoView->OnClickButtonsEvent = [this](QObject*, const QString& caption, bool& done) {
        if (caption == acnAlterarAndamento->text()) {
            acnAlterarAndamento->trigger();
            done = true;
        }
    };
    grdAndamento->loaded();
    grdAndamentoView->navigator()->addCustomButton(acnAlterarAndamento->text());
    box->addWidget(grdAndamento);

    lblTotalHoras = new QLabel(this);
    lblTotalHoras->setObjectName(QStringLiteral("lblTotalHoras"));
    lblTotalHoras->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->addWidget(lblTotalHoras);

    mv::connectGuarded(this, &QGroupBox::toggled, this, [this](bool on) { expandir(on); });
    connect(&m_regras, &TProjetoEtapas::andamentoCarregado, this, &TPainelAndamento::atualizar);
    // The toggled connection is made after setChecked(false), so nothing has hidden the children
    // yet; they are hidden here to match the unchecked group.
    grdAndamento->setVisible(false);
    lblTotalHoras->setVisible(false);
}

// Unchecking emits toggled only when the group was checked, which runs expandir(false) and the
// rules' RecolherAndamento; an already collapsed group is left as it is.
void TPainelAndamento::Recolher()
{
    setChecked(false);
}

void TPainelAndamento::expandir(bool expandido)
{
    // True only while the catch block unchecks the group, so the toggled(false) that this emits
    // does not call RecolherAndamento for an expansion that never happened.
    if (m_alternando)
        return;
    grdAndamento->setVisible(expandido);
    lblTotalHoras->setVisible(expandido);
    if (!expandido) {
        m_regras.RecolherAndamento();
        return;
    }
    // The grid and label are already shown at this point, so a refusal must hide them again.
    try {
        m_regras.ExpandirAndamento();
    } catch (...) {
        // A refused expansion leaves the group closed, with the user's values in place.
        m_alternando = true;
        setChecked(false);
        grdAndamento->setVisible(false);
        lblTotalHoras->setVisible(false);
        m_alternando = false;
        // The refusal is passed on to whoever toggled the group.
        throw;
    }
}

void TPainelAndamento::atualizar()
{
    // Only columns the rules list and the grid has are touched; a column made hidden keeps its old
    // caption.
    for (const TColunaReferencia& c : m_regras.AtualizarColunasReferencia())
        if (mv::GridColumn* col = grdAndamentoView->findColumnByFieldName(c.FieldName)) {
            col->setVisible(c.Visible);
            if (c.Visible)
                col->setCaption(c.Caption);
        }
    lblTotalHoras->setText(m_regras.TotalHorasAndamento());
}
