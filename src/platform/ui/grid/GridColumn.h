#pragma once
// A column of a table view, bound to a dataset field by name. The view shows its columns in
// index order; a field without a column is not shown.

#include <QObject>
#include <QString>

namespace mv {

class GridTableView;

class GridColumn : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool editing = true;           ///< cells of the column accept editing
        bool autoWidthSizeable = true; ///< follows the view's column auto width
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
};

} // namespace mv
