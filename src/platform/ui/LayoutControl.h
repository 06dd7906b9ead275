#pragma once
// A layout control: a tree of groups (vertical, horizontal or tabbed) and captioned items, each
// item holding one control. An item's control can be detached (it then belongs to the caller,
// for example to show it full screen) and put back; the item records the control's size.

#include "ImageList.h"
#include "LookAndFeel.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QTabWidget;

namespace mv {

class LayoutItem;

class LayoutGroup : public QWidget {
    Q_OBJECT
public:
    enum class Direction { Vertical, Horizontal, Tabbed };

    explicit LayoutGroup(Direction direction = Direction::Vertical, QWidget* parent = nullptr);

    Direction direction() const { return m_direction; }
    /// The frame's title, or the tab's text when the parent group is tabbed.
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    /// A bordered group draws a frame with its caption; the root group is borderless.
    bool showBorder() const { return m_showBorder; }
    void setShowBorder(bool show);

    /// Children are added in order; in a tabbed group each child is one tab.
    LayoutGroup* addGroup(Direction direction, const QString& caption = {}, const QString& objectName = {});
    LayoutItem* addItem(const QString& caption, QWidget* control, const QString& objectName = {});
    /// A plain widget (a separator, a button row) without an item of its own.
    void addWidget(QWidget* widget, int stretch = 0);
    void addStretch(int stretch = 1);
    /// The children in order (groups, items and plain widgets).
    QList<QWidget*> members() const;

    /// The shown tab of a tabbed group (-1 for other groups or when it has no tab).
    int itemIndex() const;
    void setItemIndex(int index);
    /// The tab widget of a tabbed group, else null.
    QTabWidget* tabWidget() const { return m_tabs; }

Q_SIGNALS:
    /// A tabbed group showed another tab.
    void tabChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void addChild(QWidget* child, const QString& caption, int stretch);
    void updateMargins();
    void captionChanged(QWidget* child, const QString& caption);
    friend class LayoutItem;

    Direction m_direction;
    QString m_caption;
    bool m_showBorder = true;
    QBoxLayout* m_box = nullptr;
    QTabWidget* m_tabs = nullptr;
    QList<QPointer<QWidget>> m_children;
};

class LayoutItem : public QWidget {
    Q_OBJECT
public:
    enum class CaptionPosition { Left, Top };

    explicit LayoutItem(const QString& caption = {}, QWidget* control = nullptr, QWidget* parent = nullptr);

    QString caption() const;
    void setCaption(const QString& caption);
    CaptionPosition captionPosition() const { return m_captionPosition; }
    void setCaptionPosition(CaptionPosition position);
    QLabel* captionLabel() const { return m_label; }

    QWidget* control() const { return m_control; }
    /// Puts `control` into the item (null detaches the current one, see detachControl). A control
    /// held by another item leaves that item first.
    void setControl(QWidget* control);
    /// Takes the control out of the item: it gets no parent and is hidden, and the item records
    /// the size it had. Returns it (null when the item held none).
    QWidget* detachControl();

    /// The control size the item records: the control's size when it was put in or, once laid
    /// out, when it was last detached.
    int controlWidth() const { return m_controlSize.width(); }
    int controlHeight() const { return m_controlSize.height(); }
    void setControlSize(QSize size) { m_controlSize = size; }

    /// The first item below `window` (in creation order) whose control is `control`, else null.
    static LayoutItem* findForControl(const QWidget* window, const QWidget* control);

private:
    void relayout();

    QLabel* m_label;
    QBoxLayout* m_box;
    QPointer<QWidget> m_control;
    QSize m_controlSize;
    CaptionPosition m_captionPosition = CaptionPosition::Left;
};

class LayoutControl : public QWidget {
    Q_OBJECT
public:
    explicit LayoutControl(QWidget* parent = nullptr);

    /// The hidden, borderless root group "LayoutControlGroup_Root".
    LayoutGroup* root() const { return m_root; }

    /// Every group below the root, depth first in child order.
    QList<LayoutGroup*> groups() const;
    QList<LayoutItem*> items() const;

    /// Batches changes: painting is held until the outermost endUpdate.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateCount > 0; }

    ImageList* images() const { return m_images; }
    void setImages(ImageList* images) { m_images = images; }
    LookAndFeel* lookAndFeel() const { return m_lookAndFeel; }
    void setLookAndFeel(LookAndFeel* lookAndFeel);

private:
    LayoutGroup* m_root;
    int m_updateCount = 0;
    QPointer<ImageList> m_images;
    QPointer<LookAndFeel> m_lookAndFeel;
};

} // namespace mv
