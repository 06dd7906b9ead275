#include "PivotFilterPopup.h"

#include "Guard.h"
#include "PivotModel.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace mv {

PivotFilterPopup::PivotFilterPopup(PivotModel* model, int field, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_model(model), m_field(field), m_list(new QListWidget(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)), m_cancel(new QPushButton(QStringLiteral("Cancelar"), this))
{
    setObjectName(QStringLiteral("pivotFilterPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    m_list->setObjectName(QStringLiteral("pivotFilterValues"));
    m_ok->setObjectName(QStringLiteral("pivotFilterOk"));
    m_cancel->setObjectName(QStringLiteral("pivotFilterCancel"));

    const QSet<QString> excluded(model->field(field).filterExcluded.begin(), model->field(field).filterExcluded.end());
    auto* all = new QListWidgetItem(QStringLiteral("(Todos)"), m_list);
    all->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    for (const QString& text : model->fieldValueTexts(field)) {
        auto* item = new QListWidgetItem(text, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(excluded.contains(text) ? Qt::Unchecked : Qt::Checked);
    }
    itemChanged(nullptr);
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { runGuarded([&] { itemChanged(item); }); });
    connect(m_ok, &QPushButton::clicked, this, [this] { runGuarded([&] { apply(); }); });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(220, 260);
}

void PivotFilterPopup::itemChanged(QListWidgetItem* item)
{
    // setCheckState below emits itemChanged again; this flag turns those nested calls into no-ops.
    if (m_syncing)
        return;
    m_syncing = true;
    QListWidgetItem* all = m_list->item(0);
    if (item == all) {
        // "(Todos)" checks or clears every value
        const Qt::CheckState state = all->checkState() == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
        all->setCheckState(state);
        for (int i = 1; i < m_list->count(); ++i)
            m_list->item(i)->setCheckState(state);
    } else {
        int checked = 0;
        for (int i = 1; i < m_list->count(); ++i)
            checked += m_list->item(i)->checkState() == Qt::Checked;
        all->setCheckState(checked == 0 ? Qt::Unchecked : checked == m_list->count() - 1 ? Qt::Checked : Qt::PartiallyChecked);
    }
    m_ok->setEnabled(m_list->count() == 1 || all->checkState() != Qt::Unchecked);
    m_syncing = false;
}

void PivotFilterPopup::apply()
{
    QStringList excluded;
    for (int i = 1; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() != Qt::Checked)
            excluded << m_list->item(i)->text();
    m_model->setFieldFilter(m_field, excluded);
    close();
}

} // namespace mv
