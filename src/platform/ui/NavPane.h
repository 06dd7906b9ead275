#pragma once
// A collapsible navigation pane on the side of a main window: a header with the group's caption
// and a button that folds the pane to a narrow strip and opens it again at its open width.

#include "Skinnable.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace mv {

class ImageList;

class NavPane : public QWidget, public SkinnableNavBar {
    Q_OBJECT
public:
    explicit NavPane(const QString& caption, QWidget* parent = nullptr);

    /// The one group's content (the pane takes it).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    int expandedWidth() const { return m_expandedWidth; }
    void setExpandedWidth(int pixels);
    static constexpr int CollapsedWidth = 34;

    /// The lists of the group's pictures: the small one beside the caption when open, the large
    /// one on the folded strip; index -1 shows none.
    void setImages(ImageList* small, ImageList* large);
    void setImageIndex(int index);
    QLabel* imageLabel() const { return m_image; }

    QToolButton* collapseButton() const { return m_button; }
    QSize sizeHint() const override;

    // SkinnableNavBar
    void beginUpdate() override { setUpdatesEnabled(false); }
    void endUpdate() override { setUpdatesEnabled(true); }
    PainterKind painterKind() const override { return PainterKind::NavPane; }
    void setPainterSkinName(const QString& skinName) override { m_skinName = skinName; }
    QString painterSkinName() const { return m_skinName; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    void apply();

    QLabel* m_caption;
    QLabel* m_image;
    QPointer<ImageList> m_small;
    QPointer<ImageList> m_large;
    int m_imageIndex = -1;
    QToolButton* m_button;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    bool m_expanded = true;
    int m_expandedWidth = 245;
    QString m_skinName;
};

} // namespace mv
