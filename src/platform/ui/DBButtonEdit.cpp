/*
 * Adds a tool button over the right edge of a bound DBEdit. A click runs guarded: it emits
 * buttonClicked, then triggers the set action if it still exists and is enabled. The refresh
 * override enables the button only when a field is bound and the data is not read-only.
 */
#include "DBButtonEdit.h"

#include "Field.h"
#include "Guard.h"

#include <QAction>
#include <QStyle>
#include <QToolButton>

namespace mv {

DBButtonEdit::DBButtonEdit(QWidget* parent) : DBEdit(parent), m_button(new QToolButton(this))
{
    m_button->setObjectName(QStringLiteral("btnReticencias"));
    m_button->setText(QStringLiteral("…"));
    m_button->setCursor(Qt::ArrowCursor);
    // Without focus, clicking the button leaves the cursor in the edit.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);
    connect(m_button, &QToolButton::clicked, this, [this] {
        runGuarded([this] {
            Q_EMIT buttonClicked();
            // m_action is a QPointer, so an action deleted since setButtonAction is null here and
            // skipped.
            if (m_action && m_action->isEnabled())
                m_action->trigger();
        });
    });
    refreshFromField();
}

void DBButtonEdit::setButtonAction(QAction* action)
{
    m_action = action;
}

void DBButtonEdit::refreshFromField()
{
    DBEdit::refreshFromField();
    // built before the button exists: the base's first refresh runs from its constructor
    if (m_button)
        m_button->setEnabled(field() != nullptr && !dataReadOnly());
}

void DBButtonEdit::resizeEvent(QResizeEvent* event)
{
    DBEdit::resizeEvent(event);
    // Square button with a 16 px minimum: height 24 gives w 20 at x width-22, y 2; the text margin
    // of 22 keeps text from running under it.
    const int w = qMax(height() - 4, 16);
    m_button->setGeometry(width() - w - 2, 2, w, height() - 4);
    setTextMargins(0, 0, w + 2, 0);
}

} // namespace mv
