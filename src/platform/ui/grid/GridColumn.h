#pragma once
// A column of a table view, bound to a dataset field by name. The view shows its columns in
// index order; a field without a column is not shown.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace mv {

class GridTableView;
class ImageList;

class GridColumn : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool editing = true;           ///< cells of the column accept editing
        bool autoWidthSizeable = true; ///< follows the view's column auto width
    };

    /// How the cells show their values. Exports and prints keep the display text whatever the kind.
    enum class DisplayKind {
        Text,     ///< the field's display text
        Picture,  ///< a picture chosen by value (pictureProperties), no text
        CheckBox, ///< a check box (checkBoxProperties): ticked for the checked value, unticked for
                  ///< anything else (null included), never grey; the text is the display text
    };
    struct PictureItem {
        QVariant value;     ///< compared as a number when both sides are numbers, else as text
        int imageIndex = -1;
    };
    struct PictureProperties {
        QPointer<ImageList> images; ///< null: the view's images()
        QList<PictureItem> items;
        int defaultImageIndex = -1; ///< for a value no item names (null included); -1 shows none
    };

    /// How a check-box column reads, shows and stores its values. A click on the box of a column
    /// that may be edited (the view edits, the column is neither read-only nor barred from
    /// editing) stores the other value, and posts the row at once when immediatePost is set.
    struct CheckBoxProperties {
        QVariant valueChecked{1};    ///< compared as a number when both sides are numbers, else as text
        QVariant valueUnchecked{0};
        QString displayChecked = QStringLiteral("Sim"); ///< the cell's text (exports, prints); a value
        QString displayUnchecked = QStringLiteral("Não"); ///< holding this text reads as the same state
        Qt::Alignment alignment = Qt::AlignHCenter;     ///< where the box sits in its cell
        bool immediatePost = false;
    };

    const QString& fieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);
    /// The header text; empty means the field's display label.
    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    /// Width in pixels; 0 leaves the header's default.
    int width() const { return m_width; }
    void setWidth(int width);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    const Options& options() const { return m_options; }
    void setOptions(const Options& options);

    DisplayKind displayKind() const { return m_displayKind; }
    void setDisplayKind(DisplayKind kind);
    const PictureProperties& pictureProperties() const { return m_picture; }
    /// Also makes the column a picture column.
    void setPictureProperties(const PictureProperties& properties);
    /// The picture index a value shows (defaultImageIndex when no item names it).
    int pictureIndexOf(const QVariant& value) const;
    const CheckBoxProperties& checkBoxProperties() const { return m_checkBox; }
    /// Also makes the column a check-box column.
    void setCheckBoxProperties(const CheckBoxProperties& properties);
    /// Whether a value shows ticked.
    bool isCheckedValue(const QVariant& value) const;

    /// Grouping: 0 groups the view's rows by this column (one level: the view's previous group
    /// column is ungrouped), -1 ungroups. See GridTableView::groupByColumn.
    int groupIndex() const;
    void setGroupIndex(int index);

    /// Position among the view's columns.
    int index() const;
    void setIndex(int index);

    GridTableView* view() const { return m_view; }

Q_SIGNALS:
    void changed();

private:
    friend class GridTableView;
    explicit GridColumn(GridTableView* view);
    void touch();

    GridTableView* m_view;
    QString m_fieldName;
    QString m_caption;
    bool m_visible = true;
    int m_width = 0;
    bool m_readOnly = false;
    Options m_options;
    DisplayKind m_displayKind = DisplayKind::Text;
    PictureProperties m_picture;
    CheckBoxProperties m_checkBox;
};

} // namespace mv
