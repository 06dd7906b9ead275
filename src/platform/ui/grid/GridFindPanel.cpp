/*
 * Builds a table view's find bar and turns typing into findRequested signals. A single-shot 300 ms
 * timer debounces typing. Enter, the Find and Clear buttons and setText emit at once and cancel
 * any pending emit. The close button, and Escape while that button shows, raise closeRequested.
 */
#include "GridFindPanel.h"

#include "Localizer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace mv {

GridFindPanel::GridFindPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("findPanel"));
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(4, 3, 4, 3);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("findClose"));
    m_close->setAutoRaise(true);
    m_close->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    m_close->setToolTip(tr_builtin(u"scxGridFindPanelCloseHint", u"Close the find panel"));
    auto* label = new QLabel(tr_builtin(u"scxGridFindPanelFindCaption", u"Find"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("findEdit"));
    m_edit->setClearButtonEnabled(false);
    m_edit->setPlaceholderText(tr_builtin(u"scxGridFindPanelInfoText", u"Enter text to search..."));
    label->setBuddy(m_edit);
    m_find = new QPushButton(tr_builtin(u"scxGridFindPanelFindButtonCaption", u"Find"), this);
    m_find->setObjectName(QStringLiteral("findButton"));
    m_clear = new QPushButton(tr_builtin(u"scxGridFindPanelClearButtonCaption", u"Clear"), this);
    m_clear->setObjectName(QStringLiteral("findClear"));
    for (QPushButton* b : {m_find, m_clear}) {
        b->setAutoDefault(false);
        // Clicks do not take focus from the edit, and because neither button is auto-default,
        // Enter goes to the edit's returnPressed.
        b->setFocusPolicy(Qt::TabFocus);
    }
    box->addWidget(m_close);
    box->addWidget(label);
    box->addWidget(m_edit, 1);
    box->addWidget(m_find);
    box->addWidget(m_clear);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(300);
    connect(m_pause, &QTimer::timeout, this, [this] { Q_EMIT findRequested(m_edit->text()); });
    // textEdited fires only on user typing and each one restarts the timer, so typing "abc"
    // quickly emits once, 300 ms after the c.
    connect(m_edit, &QLineEdit::textEdited, m_pause, qOverload<>(&QTimer::start));
    auto now = [this] {
        // Stopping the timer keeps a pending debounce from emitting the same text a second time.
        m_pause->stop();
        Q_EMIT findRequested(m_edit->text());
    };
    connect(m_edit, &QLineEdit::returnPressed, this, now);
    connect(m_find, &QPushButton::clicked, this, now);
    connect(m_clear, &QPushButton::clicked, this, [this, now] {
        // clear() raises no textEdited, so the empty text is emitted through now().
        m_edit->clear();
        now();
    });
    connect(m_close, &QToolButton::clicked, this, &GridFindPanel::closeRequested);
}

QString GridFindPanel::text() const
{
    return m_edit->text();
}

void GridFindPanel::setText(const QString& text)
{
    // Text set from code emits directly, since setText raises no textEdited.
    m_pause->stop();
    m_edit->setText(text);
    Q_EMIT findRequested(text);
}

void GridFindPanel::setClosable(bool closable)
{
    m_close->setVisible(closable);
}

void GridFindPanel::keyPressEvent(QKeyEvent* event)
{
    // Escape closes only when the close button is shown; otherwise the key goes to the base
    // handler.
    if (event->key() == Qt::Key_Escape && m_close->isVisible()) {
        Q_EMIT closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace mv
