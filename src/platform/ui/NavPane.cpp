#include "NavPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace mv {

NavPane::NavPane(const QString& caption, QWidget* parent)
    : QWidget(parent), m_caption(new QLabel(caption)), m_button(new QToolButton), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("NavPane"));
    m_caption->setObjectName(QStringLiteral("navPaneCaption"));
    QFont fonte = m_caption->font();
    fonte.setBold(true);
    m_caption->setFont(fonte);
    m_button->setObjectName(QStringLiteral("navPaneCollapse"));
    m_button->setAutoRaise(true);
    m_button->setToolTip(QStringLiteral("Recolher / expandir"));
    auto* cabecalho = new QHBoxLayout;
    cabecalho->setContentsMargins(6, 4, 2, 4);
    cabecalho->addWidget(m_caption, 1);
    cabecalho->addWidget(m_button);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addLayout(cabecalho);
    m_column->addStretch();
    connect(m_button, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    apply();
}

void NavPane::setContent(QWidget* content)
{
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        content->setParent(this);
        // in place of the stretch that holds the header up while the pane is empty
        delete m_column->takeAt(1);
        m_column->addWidget(content, 1);
    }
    apply();
}

void NavPane::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    apply();
    Q_EMIT expandedChanged(expanded);
}

void NavPane::setExpandedWidth(int pixels)
{
    m_expandedWidth = pixels;
    apply();
}

void NavPane::apply()
{
    m_caption->setVisible(m_expanded);
    if (m_content)
        m_content->setVisible(m_expanded);
    m_button->setIcon(style()->standardIcon(m_expanded ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight));
    if (m_expanded) {
        setMinimumWidth(CollapsedWidth);
        setMaximumWidth(QWIDGETSIZE_MAX);
        resize(m_expandedWidth, height());
    } else {
        setFixedWidth(CollapsedWidth);
    }
    updateGeometry();
}


QSize NavPane::sizeHint() const
{
    return {m_expanded ? m_expandedWidth : CollapsedWidth, QWidget::sizeHint().height()};
}

} // namespace mv
