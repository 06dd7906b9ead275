/*
 * Builds the find and replace dialog and turns its three action buttons into calls on the
 * spreadsheet widget, passing the search text, the replacement and the two check boxes as options,
 * case first, then whole cell. The dialog keeps no search position of its own. Each button reports
 * its outcome in the status label, which is empty after a success and holds the not-found message
 * otherwise.
 */
#include "FindReplaceDialog.h"

#include "SpreadsheetWidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mv::sheet {

// The dialog is parented to the spreadsheet widget and every child widget to the dialog, so Qt
// deletes them together.
FindReplaceDialog::FindReplaceDialog(SpreadsheetWidget* sheet)
    : QDialog(sheet), m_sheet(sheet), m_find(new QLineEdit(this)), m_replace(new QLineEdit(this)),
      m_matchCase(new QCheckBox(QStringLiteral("Diferenciar maiúsculas e minúsculas"), this)),
      m_wholeCell(new QCheckBox(QStringLiteral("Conteúdo inteiro da célula"), this)), m_status(new QLabel(this))
{
    // Object names let these widgets be looked up with findChild.
    setObjectName(QStringLiteral("FindReplaceDialog"));
    setWindowTitle(QStringLiteral("Procurar e substituir"));
    m_find->setObjectName(QStringLiteral("edtProcurar"));
    m_replace->setObjectName(QStringLiteral("edtSubstituir"));
    m_status->setObjectName(QStringLiteral("lblStatus"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Procurar:"), m_find);
    form->addRow(QStringLiteral("Substituir por:"), m_replace);
    auto* buttons = new QDialogButtonBox(this);
    auto* next = buttons->addButton(QStringLiteral("Procurar próxima"), QDialogButtonBox::ActionRole);
    auto* one = buttons->addButton(QStringLiteral("Substituir"), QDialogButtonBox::ActionRole);
    auto* all = buttons->addButton(QStringLiteral("Substituir tudo"), QDialogButtonBox::ActionRole);
    auto* close = buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    next->setObjectName(QStringLiteral("btnProcurar"));
    one->setObjectName(QStringLiteral("btnSubstituir"));
    all->setObjectName(QStringLiteral("btnSubstituirTudo"));
    // Enter in the dialog runs find next.
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &FindReplaceDialog::findNext);
    connect(one, &QPushButton::clicked, this, &FindReplaceDialog::replaceOne);
    connect(all, &QPushButton::clicked, this, &FindReplaceDialog::replaceEvery);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_matchCase);
    layout->addWidget(m_wholeCell);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
}

QString FindReplaceDialog::status() const
{
    return m_status->text();
}

namespace {
const QString notFound = QStringLiteral("Nenhuma ocorrência encontrada");
}

void FindReplaceDialog::findNext()
{
    // An empty search text never reaches the spreadsheet and reads as not found.
    const bool found = !m_find->text().isEmpty()
        && m_sheet->findNext(m_find->text(), {m_matchCase->isChecked(), m_wholeCell->isChecked()});
    m_status->setText(found ? QString() : notFound);
}

void FindReplaceDialog::replaceOne()
{
    const bool found = !m_find->text().isEmpty()
        && m_sheet->replaceCurrent(m_find->text(), m_replace->text(), {m_matchCase->isChecked(), m_wholeCell->isChecked()});
    m_status->setText(found ? QString() : notFound);
}

void FindReplaceDialog::replaceEvery()
{
    if (m_find->text().isEmpty()) {
        m_status->setText(notFound);
        return;
    }
    const int n = m_sheet->replaceAll(m_find->text(), m_replace->text(), {m_matchCase->isChecked(), m_wholeCell->isChecked()});
    // Status by count: 0 gives the not-found message, 1 the singular, and e.g. 3 gives "3 células
    // alteradas".
    m_status->setText(n == 0 ? notFound : n == 1 ? QStringLiteral("1 célula alterada") : QStringLiteral("%1 células alteradas").arg(n));
}

} // namespace mv::sheet
