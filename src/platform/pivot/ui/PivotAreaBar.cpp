/*
 * Widgets that let the user arrange a PivotModel's fields by dragging and by menus. Each
 * PivotAreaBar shows one area's visible fields as PivotFieldButtons, in the model's order, ahead
 * of a hint label and a stretch. rebuild() replaces those buttons from fieldsInArea(). A dragged
 * button carries its field index as text under PivotFieldMimeType. pivotFieldOfDrop() reads that
 * index back, and a drop on a bar hands it to the grid's userMoveField(). A click opens the
 * field's filter popup and a right click opens the move/hide menu, and every model change runs
 * inside runGuarded.
 */
#include "PivotAreaBar.h"

#include "Guard.h"
#include "PivotFilterPopup.h"
#include "PivotGrid.h"
#include "PivotModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace mv {

namespace {

QString hintOf(PivotArea area)
{
    switch (area) {
    case PivotArea::Row:
        return QStringLiteral("Solte aqui os campos de linha");
    case PivotArea::Column:
        return QStringLiteral("Solte aqui os campos de coluna");
    case PivotArea::Data:
        return QStringLiteral("Solte aqui os campos de dados");
    case PivotArea::Filter:
        // Filter breaks out of the switch so that the final return covers it and also any value no
        // case names.
        break;
    }
    return QStringLiteral("Solte aqui os campos de filtro");
}

} // namespace

// Gives the field index a drag carries, or -1 when the format is missing, the text is not a
// number, or the index is outside 0..fieldCount()-1; with five fields, "3" gives 3 and "7" gives
// -1.
int pivotFieldOfDrop(const QMimeData* mime, const PivotModel& model)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(PivotFieldMimeType)))
        return -1;
    bool ok = false;
    const int field = QString::fromLatin1(mime->data(QString::fromLatin1(PivotFieldMimeType))).toInt(&ok);
    return ok && field >= 0 && field < model.fieldCount() ? field : -1;
}

void addPivotFieldMenuActions(QMenu& menu, PivotGrid* grid, int field)
{
    const PivotField& f = grid->model()->field(field);
    const struct {
        PivotArea area;
        const char* text;
    } moves[] = {{PivotArea::Row, "Mover para linhas"},
                 {PivotArea::Column, "Mover para colunas"},
                 {PivotArea::Data, "Mover para dados"},
                 {PivotArea::Filter, "Mover para filtros"}};
    for (const auto& m : moves) {
        // Only the area the field already stands in visibly is left out, so a hidden field gets
        // all four moves.
        if (f.visible && f.area == m.area)
            continue;
        const PivotArea area = m.area;
        QAction* a = menu.addAction(QString::fromUtf8(m.text));
        QObject::connect(a, &QAction::triggered, grid, [grid, field, area] {
            // The target place is the area's visible count when the action fires, which appends
            // the field at the end of that area.
            runGuarded([&] { grid->userMoveField(field, area, int(grid->model()->fieldsInArea(area).size())); });
        });
    }
    if (f.visible) {
        QAction* hide = menu.addAction(QStringLiteral("Ocultar campo"));
        QObject::connect(hide, &QAction::triggered, grid, [grid, field] { runGuarded([&] { grid->userHideField(field); }); });
    }
}

PivotFieldButton::PivotFieldButton(PivotGrid* grid, int field, QWidget* parent)
    : QPushButton(parent), m_grid(grid), m_field(field)
{
    const PivotField& f = grid->model()->field(field);
    setText(f.caption);
    setFocusPolicy(Qt::NoFocus);
    // The object name carries the field index, so each button in a bar can be found by name.
    setObjectName(QStringLiteral("pivotField_%1").arg(field));
    // a field that leaves values out shows it
    if (!f.filterExcluded.isEmpty()) {
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
    }
    setToolTip(f.filterExcluded.isEmpty() ? QStringLiteral("Clique para filtrar os valores") : QStringLiteral("Valores filtrados"));
    // a click (a press released without a drag) opens the field's filter under the button
    connect(this, &QPushButton::clicked, this, [this] {
        runGuarded([&] {
            // The popup is parented to the button, so it goes away with the button.
            auto* popup = new PivotFilterPopup(m_grid->model(), m_field, this);
            popup->move(mapToGlobal(QPoint(0, height())));
            popup->show();
        });
    });
}

void PivotFieldButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->position().toPoint();
    QPushButton::mousePressEvent(event);
}

void PivotFieldButton::mouseMoveEvent(QMouseEvent* event)
{
    // Until the pointer travels startDragDistance (Manhattan) with the left button held, this
    // stays an ordinary button move, so a press and release still counts as a click.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
        QPushButton::mouseMoveEvent(event);
        return;
    }
    // Releasing the down state keeps the release that ends the drag from also counting as a click
    // and opening the filter.
    setDown(false);
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(PivotFieldMimeType), QByteArray::number(m_field));
    mime->setText(text());
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    drag->setHotSpot(m_pressPos);
    // exec() blocks until the drop; the drop can rebuild this bar, which is why rebuild() defers
    // deleting buttons.
    drag->exec(Qt::MoveAction);
}

void PivotFieldButton::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    addPivotFieldMenuActions(menu, m_grid, m_field);
    menu.exec(event->globalPos());
}

PivotAreaBar::PivotAreaBar(PivotGrid* grid, PivotArea area, QWidget* parent)
    : QFrame(parent), m_grid(grid), m_area(area), m_layout(new QHBoxLayout(this)), m_hint(new QLabel(hintOf(area), this))
{
    setObjectName(QStringLiteral("pivotArea") + pivotAreaName(area));
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    setMinimumHeight(26);
    m_layout->setContentsMargins(2, 1, 2, 1);
    m_layout->setSpacing(2);
    m_hint->setEnabled(false);
    m_layout->addWidget(m_hint);
    m_layout->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QList<PivotFieldButton*> PivotAreaBar::buttons() const
{
    QList<PivotFieldButton*> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* b = qobject_cast<PivotFieldButton*>(m_layout->itemAt(i)->widget()))
            out << b;
    return out;
}

void PivotAreaBar::rebuild()
{
    // a button may be running its own drag right now: it goes later
    for (PivotFieldButton* b : buttons()) {
        m_layout->removeWidget(b);
        b->hide();
        b->deleteLater();
    }
    const std::vector<int> fields = m_grid->model()->fieldsInArea(m_area);
    m_hint->setVisible(fields.empty());
    int at = 0;
    for (int f : fields)
        m_layout->insertWidget(at++, new PivotFieldButton(m_grid, f, this));
}

int PivotAreaBar::dropIndexAt(const QPoint& pos) const
{
    int index = 0;
    for (PivotFieldButton* b : buttons())
        if (b->geometry().center().x() < pos.x())
            ++index;
    return index;
}

void PivotAreaBar::dragEnterEvent(QDragEnterEvent* event)
{
    if (pivotFieldOfDrop(event->mimeData(), *m_grid->model()) >= 0)
        event->acceptProposedAction();
}

void PivotAreaBar::dragMoveEvent(QDragMoveEvent* event)
{
    if (pivotFieldOfDrop(event->mimeData(), *m_grid->model()) >= 0)
        event->acceptProposedAction();
}

void PivotAreaBar::dropEvent(QDropEvent* event)
{
    const int field = pivotFieldOfDrop(event->mimeData(), *m_grid->model());
    if (field < 0)
        return;
    const QPoint pos = event->position().toPoint();
    int index = dropIndexAt(pos);
    // the field leaves its own place first when it moves inside this bar
    for (PivotFieldButton* b : buttons())
        if (b->field() == field && b->geometry().center().x() < pos.x())
            --index;
    event->acceptProposedAction();
    runGuarded([&] { m_grid->userMoveField(field, m_area, index); });
}

} // namespace mv
