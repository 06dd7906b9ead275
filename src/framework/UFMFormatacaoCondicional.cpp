/*
 * Edits a grid view's conditional formatting rules as rows of a table, with one editor widget per
 * cell: a column combo, a comparison combo, value text and two colour buttons. The constructor
 * lists the view's bound columns and loads the existing rules. Regras reads the rows back into
 * rules when the caller wants them, and EscolherCor changes a colour button through a colour
 * dialog.
 */
#include "UFMFormatacaoCondicional.h"

#include "DataSet.h"
#include "Field.h"
#include "Guard.h"
#include "grid/GridColumn.h"
#include "grid/GridTableView.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Cell column indices of the rules table; cTotal is the column count.
enum Coluna { cColuna, cComparacao, cValor, cFundo, cFonte, cTotal };
// The comparisons offered, in combo order; each item stores the enum's int value as its data.
const mv::GridFormatRule::Comparison kComparacoes[] = {
    mv::GridFormatRule::Comparison::Equal,   mv::GridFormatRule::Comparison::NotEqual,
    mv::GridFormatRule::Comparison::Less,    mv::GridFormatRule::Comparison::LessOrEqual,
    mv::GridFormatRule::Comparison::Greater, mv::GridFormatRule::Comparison::GreaterOrEqual,
    mv::GridFormatRule::Comparison::Contains,
};
const char* const kCor = "zmCor";

// The chosen colour lives in the button's kCor property, which Regras reads back. An invalid
// colour means none, shown as text with no background style.
void mostrarCor(QPushButton* b, const QColor& cor)
{
    b->setProperty(kCor, cor);
    b->setText(cor.isValid() ? cor.name() : QStringLiteral("(nenhuma)"));
    b->setStyleSheet(cor.isValid() ? QStringLiteral("background-color: %1;").arg(cor.name()) : QString());
}

} // namespace

TFMFormatacaoCondicional::TFMFormatacaoCondicional(mv::GridTableView& view, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FMFormatacaoCondicional"));
    setWindowTitle(QStringLiteral("Formatação Condicional"));
    resize(720, 320);
    // Columns without a field name cannot take a rule and are skipped. The label falls back from
    // the caption to the dataset field's display name, then to the field name.
    for (const mv::GridColumn* c : view.columns()) {
        if (c->fieldName().isEmpty())
            continue;
        QString legenda = c->caption();
        if (legenda.isEmpty())
            if (const mv::data::DataSet* ds = view.dataSet())
                if (const mv::data::Field* f = ds->findField(c->fieldName()))
                    legenda = f->displayName();
        FColunas.append({c->fieldName(), legenda.isEmpty() ? c->fieldName() : legenda});
    }

    FTabela = new QTableWidget(0, cTotal, this);
    FTabela->setObjectName(QStringLiteral("tblRegras"));
    FTabela->setHorizontalHeaderLabels({QStringLiteral("Coluna"), QStringLiteral("Comparação"), QStringLiteral("Valor"),
                                        QStringLiteral("Cor de fundo"), QStringLiteral("Cor do texto")});
    FTabela->horizontalHeader()->setStretchLastSection(true);
    FTabela->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* adicionar = new QPushButton(QStringLiteral("Adicionar"), this);
    adicionar->setObjectName(QStringLiteral("btnAdicionar"));
    auto* remover = new QPushButton(QStringLiteral("Remover"), this);
    remover->setObjectName(QStringLiteral("btnRemover"));
    // A new rule starts with a yellow background and no field, so AdicionarRegra selects the first
    // listed column.
    mv::connectGuarded(adicionar, &QPushButton::clicked, this, [this] {
        mv::GridFormatRule r;
        r.background = QColor(Qt::yellow);
        AdicionarRegra(r);
    });
    mv::connectGuarded(remover, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when there is no current cell, and then nothing is removed.
        if (FTabela->currentRow() >= 0)
            FTabela->removeRow(FTabela->currentRow());
    });
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botoes->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* linha = new QHBoxLayout;
    linha->addWidget(adicionar);
    linha->addWidget(remover);
    linha->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTabela);
    layout->addLayout(linha);
    layout->addWidget(botoes);

    for (const mv::GridFormatRule& r : view.formatRules())
        AdicionarRegra(r);
}

void TFMFormatacaoCondicional::AdicionarRegra(const mv::GridFormatRule& regra)
{
    const int row = FTabela->rowCount();
    FTabela->insertRow(row);
    auto* coluna = new QComboBox;
    for (const auto& [campo, legenda] : FColunas)
        coluna->addItem(legenda, campo);
    // Qt::MatchFixedString without MatchCaseSensitive matches the field name regardless of case.
    const int at = coluna->findData(regra.fieldName, Qt::UserRole, Qt::MatchFixedString);
    // An unknown field leaves the combo with no selection (-1), which Regras skips; an empty field
    // picks the first column.
    coluna->setCurrentIndex(at >= 0 ? at : (regra.fieldName.isEmpty() ? 0 : -1));
    FTabela->setCellWidget(row, cColuna, coluna);
    auto* comparacao = new QComboBox;
    for (const auto c : kComparacoes)
        comparacao->addItem(mv::GridFormatRule::comparisonName(c), int(c));
    // A comparison not in kComparacoes makes findData return -1, leaving no comparison selected.
    comparacao->setCurrentIndex(comparacao->findData(int(regra.comparison)));
    FTabela->setCellWidget(row, cComparacao, comparacao);
    auto* valor = new QLineEdit(regra.value);
    FTabela->setCellWidget(row, cValor, valor);
    // The background and text colour buttons are built the same way and differ only in their table
    // column.
    for (const auto& [col, cor] : {std::pair{int(cFundo), regra.background}, std::pair{int(cFonte), regra.foreground}}) {
        auto* b = new QPushButton;
        mostrarCor(b, cor);
        const int c = col;
        // The row is looked up at click time because removing rows shifts the index the button was
        // created at.
        mv::connectGuarded(b, &QPushButton::clicked, this, [this, b, c] {
            for (int r = 0; r < FTabela->rowCount(); ++r)
                if (FTabela->cellWidget(r, c) == b)
                    EscolherCor(r, c);
        });
        FTabela->setCellWidget(row, col, b);
    }
}

void TFMFormatacaoCondicional::EscolherCor(int linha, int coluna)
{
    auto* b = qobject_cast<QPushButton*>(FTabela->cellWidget(linha, coluna));
    if (!b)
        return;
    QColorDialog d(b->property(kCor).value<QColor>(), this);
    d.setObjectName(QStringLiteral("ColorDialog"));
    d.setOption(QColorDialog::DontUseNativeDialog);
    // Cancelling leaves the button's colour as it was.
    if (d.exec() == QDialog::Accepted)
        mostrarCor(b, d.currentColor());
}

mv::GridFormatRules TFMFormatacaoCondicional::Regras() const
{
    mv::GridFormatRules regras;
    // Rows whose column combo has no selection are dropped, so rules on unknown fields do not
    // round-trip.
    for (int r = 0; r < FTabela->rowCount(); ++r) {
        const auto* coluna = qobject_cast<QComboBox*>(FTabela->cellWidget(r, cColuna));
        if (!coluna || coluna->currentIndex() < 0)
            continue;
        mv::GridFormatRule regra;
        regra.fieldName = coluna->currentData().toString();
        regra.comparison =
            mv::GridFormatRule::Comparison(qobject_cast<QComboBox*>(FTabela->cellWidget(r, cComparacao))->currentData().toInt());
        regra.value = qobject_cast<QLineEdit*>(FTabela->cellWidget(r, cValor))->text();
        // Colours come from the kCor property set by mostrarCor, so an invalid colour carries
        // through as no colour.
        regra.background = FTabela->cellWidget(r, cFundo)->property(kCor).value<QColor>();
        regra.foreground = FTabela->cellWidget(r, cFonte)->property(kCor).value<QColor>();
        regras << regra;
    }
    return regras;
}
