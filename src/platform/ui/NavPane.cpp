/*
 * Builds a header row (picture, bold caption, fold button) above a stretch or the content, and
 * sends every setter through apply(). apply() derives the visible parts, the picture list, the
 * header direction and the width limits from the current state. Folding fixes the width at
 * CollapsedWidth; opening lifts the limits and resizes to the open width, which sizeHint() also
 * reports.
 */
#include "NavPane.h"

#include "ImageList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace mv {

NavPane::NavPane(const QString& caption, QWidget* parent)
    : QWidget(parent), m_caption(new QLabel(caption)), m_image(new QLabel), m_button(new QToolButton), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("NavPane"));
    m_caption->setObjectName(QStringLiteral("navPaneCaption"));
    QFont fonte = m_caption->font();
    fonte.setBold(true);
    m_caption->setFont(fonte);
    m_image->setObjectName(QStringLiteral("navPaneImage"));
    m_image->setAlignment(Qt::AlignCenter);
    m_button->setObjectName(QStringLiteral("navPaneCollapse"));
    m_button->setAutoRaise(true);
    m_button->setToolTip(QStringLiteral("Recolher / expandir"));
    auto* cabecalho = new QHBoxLayout;
    cabecalho->setContentsMargins(6, 4, 2, 4);
    cabecalho->addWidget(m_image);
    cabecalho->addWidget(m_caption, 1);
    cabecalho->addWidget(m_button);
    // folded and upright, the header keeps to the top of the strip
    cabecalho->addStretch();
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addLayout(cabecalho);
    m_column->addStretch();
    // The click goes through setExpanded, so it also emits expandedChanged.
    connect(m_button, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    apply();
}

void NavPane::setContent(QWidget* content)
{
    // The previous content is deleted later, once control returns to the event loop, not at once.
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

void NavPane::setImages(ImageList* small, ImageList* large)
{
    m_small = small;
    m_large = large;
    apply();
}

void NavPane::setImageIndex(int index)
{
    m_imageIndex = index;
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
    // Open shows the small list beside the caption and folded shows the large one; a missing list
    // gives a null pixmap, and a null pixmap hides the label.
    ImageList* imagens = m_expanded ? m_small.data() : m_large.data();
    const QPixmap figura = imagens ? imagens->pixmap(m_imageIndex) : QPixmap();
    m_image->setPixmap(figura);
    m_image->setVisible(!figura.isNull());
    // folded, the header stands upright so the large picture fits the strip
    if (auto* cabecalho = qobject_cast<QBoxLayout*>(m_column->itemAt(0)->layout())) {
        cabecalho->setDirection(m_expanded ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        cabecalho->setContentsMargins(m_expanded ? QMargins(6, 4, 2, 4) : QMargins(2, 4, 2, 4));
    }
    if (m_content)
        m_content->setVisible(m_expanded);
    m_button->setIcon(style()->standardIcon(m_expanded ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight));
    if (m_expanded) {
        // The minimum drops back to CollapsedWidth and the maximum is lifted, which undoes the
        // fixed width of the folded state.
        setMinimumWidth(CollapsedWidth);
        setMaximumWidth(QWIDGETSIZE_MAX);
        resize(m_expandedWidth, height());
    } else {
        // setFixedWidth pins both the minimum and the maximum width to 34 pixels.
        setFixedWidth(CollapsedWidth);
    }
    updateGeometry();
}


QSize NavPane::sizeHint() const
{
    // The height comes from the base hint and the width follows the state, e.g. 245 open by
    // default and 34 folded.
    return {m_expanded ? m_expandedWidth : CollapsedWidth, QWidget::sizeHint().height()};
}

} // namespace mv
