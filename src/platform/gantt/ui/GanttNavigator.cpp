/*
 * Navigation bar for a Gantt's item view: six built-in move buttons, an information label and
 * custom buttons added later, all laid out in one row. setView connects the view's model and
 * selection signals to updateInfo, so the label follows the row count and the current row. Every
 * button click goes through click. click gives onButtonClick the first chance, and otherwise moves
 * the view's current index by the button's rule through moveTo.
 */
#include "GanttNavigator.h"

#include "Guard.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QStyle>

namespace mv::gantt {

GanttNavigator::GanttNavigator(QWidget* parent) : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    // After construction the layout holds the six buttons, then the label, then a stretch that
    // keeps them packed to the left.
    m_layout->setContentsMargins(2, 1, 2, 1);
    m_layout->setSpacing(1);
    QStyle* s = style();
    makeButton(First, QStringLiteral("Primeiro"), s->standardIcon(QStyle::SP_MediaSkipBackward), {});
    makeButton(PriorPage, QStringLiteral("Página anterior"), s->standardIcon(QStyle::SP_MediaSeekBackward), {});
    makeButton(Prior, QStringLiteral("Anterior"), s->standardIcon(QStyle::SP_ArrowLeft), {});
    makeButton(Next, QStringLiteral("Próximo"), s->standardIcon(QStyle::SP_ArrowRight), {});
    makeButton(NextPage, QStringLiteral("Próxima página"), s->standardIcon(QStyle::SP_MediaSeekForward), {});
    makeButton(Last, QStringLiteral("Último"), s->standardIcon(QStyle::SP_MediaSkipForward), {});
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("InfoPanel"));
    m_layout->addWidget(m_info);
    m_layout->addStretch(1);
    updateInfo();
}

QToolButton* GanttNavigator::makeButton(int index, const QString& hint, const QIcon& icon, const QString& text)
{
    auto* b = new QToolButton(this);
    b->setAutoRaise(true);
    b->setToolTip(hint);
    b->setIcon(icon);
    // With no icon the button shows its text, or the hint when no text is given.
    if (icon.isNull())
        b->setText(text.isEmpty() ? hint : text);
    b->setObjectName(QStringLiteral("NavButton%1").arg(index));
    // The index is captured by value, so each button reports its own number to click.
    connect(b, &QToolButton::clicked, this, [this, index] { click(index); });
    // Custom buttons go before the trailing stretch, after the label and any earlier custom
    // buttons. Built-in ones are appended during construction, before the label and stretch exist.
    if (index >= CustomBase)
        m_layout->insertWidget(m_layout->count() - 1, b); // before the stretch
    else
        m_layout->addWidget(b);
    // A repeated index replaces the map entry for that number.
    m_buttons[index] = b;
    return b;
}

void GanttNavigator::setView(QAbstractItemView* view)
{
    // Connections to the previous view and its current model are dropped first, so their signals
    // no longer update this label.
    if (m_view) {
        disconnect(m_view, nullptr, this, nullptr);
        if (m_view->model())
            disconnect(m_view->model(), nullptr, this, nullptr);
    }
    m_view = view;
    // Without a model nothing is connected, and the label shows 0 for both numbers.
    if (view && view->model()) {
        auto* model = view->model();
        connect(model, &QAbstractItemModel::modelReset, this, &GanttNavigator::updateInfo);
        connect(model, &QAbstractItemModel::layoutChanged, this, &GanttNavigator::updateInfo);
        connect(model, &QAbstractItemModel::rowsInserted, this, &GanttNavigator::updateInfo);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &GanttNavigator::updateInfo);
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, &GanttNavigator::updateInfo);
    }
    updateInfo();
}

void GanttNavigator::setInfoFormat(const QString& format)
{
    m_format = format;
    updateInfo();
}

QString GanttNavigator::infoText() const
{
    // Counts only top-level rows. With current row 4 of 120 and the default format, the text is "5
    // de 120"; with no current index, the index shown is 0.
    const int count = m_view && m_view->model() ? m_view->model()->rowCount() : 0;
    const int current = m_view && m_view->currentIndex().isValid() ? m_view->currentIndex().row() + 1 : 0;
    QString text = m_format;
    text.replace(QLatin1String("[RecordIndex]"), QString::number(current));
    text.replace(QLatin1String("[RecordCount]"), QString::number(count));
    return text;
}

void GanttNavigator::updateInfo()
{
    m_info->setText(infoText());
}

int GanttNavigator::addCustomButton(const QString& hint, const QIcon& icon)
{
    const int index = m_nextCustom++;
    makeButton(index, hint, icon, hint);
    return index;
}

QToolButton* GanttNavigator::button(int index) const
{
    const auto it = m_buttons.find(index);
    return it == m_buttons.end() ? nullptr : it->second;
}

void GanttNavigator::setButtonVisible(int index, bool visible)
{
    if (QToolButton* b = button(index))
        b->setVisible(visible);
}

void GanttNavigator::moveTo(int row)
{
    if (!m_view || !m_view->model() || m_view->model()->rowCount() == 0)
        return;
    // Out-of-range targets are clamped to the first or last row, keeping the current column
    // (column 0 when there is no current index).
    row = std::clamp(row, 0, m_view->model()->rowCount() - 1);
    const int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    m_view->setCurrentIndex(m_view->model()->index(row, column));
}

void GanttNavigator::click(int index)
{
    // The whole click, handler included, runs under runGuarded.
    runGuarded([&] {
        bool handled = false;
        if (onButtonClick)
            onButtonClick(index, handled);
        if (handled || !m_view)
            return;
        const int current = m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
        // One page is the number of rows the viewport fits at the first row's height hint, at
        // least 1. A 400-pixel viewport with 20-pixel rows pages by 20.
        const int page = std::max(1, m_view->viewport()->height() / std::max(1, m_view->sizeHintForRow(0)));
        switch (index) {
        case First: moveTo(0); break;
        case PriorPage: moveTo(current - page); break;
        // With no current row, current is -1, so Next goes to row 0 and Prior clamps to row 0.
        case Prior: moveTo(current - 1); break;
        case Next: moveTo(current + 1); break;
        case NextPage: moveTo(current + page); break;
        case Last: moveTo(m_view->model() ? m_view->model()->rowCount() - 1 : 0); break;
        // Custom buttons have no built-in move; only onButtonClick acts on them.
        default: break;
        }
    });
}

} // namespace mv::gantt
