#pragma once
// A table view's layout as text: its columns (field, caption, visibility, position, width), sort
// keys, grouping, filter condition, find-panel mode and formatting rules, captured from the view
// and put back on it. Stored as versioned UTF-8 JSON or in an INI file (docs/formats.md).
// Layouts come from outside: reading one checks it whole first, and a layout that cannot be read
// raises EConvertError and leaves the view as it was.

#include "GridFormatRule.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QSettings;

namespace mv {

class GridTableView;

struct GridLayout {
    static constexpr int kVersion = 1;
    static constexpr int kMaxWidth = 4000; ///< wider columns are read as this

    struct Column {
        QString fieldName;
        QString caption;
        bool visible = true;
        int width = 0;
    };
    struct Sort {
        QString fieldName;
        bool descending = false;
    };

    QList<Column> columns; ///< in the view's order
    QList<Sort> sortKeys;
    QString groupBy;       ///< field name; empty: not grouped
    QString filter;        ///< the view's filter condition
    QString findPanel;     ///< "Manual", "Always" or "Never"
    GridFormatRules rules;

    static GridLayout capture(const GridTableView& view);
    /// Columns named are created when missing and put in the layout's order before the others;
    /// the view's other columns stay where they follow. Raises EConvertError for a filter the
    /// view cannot read, before anything changes.
    void applyTo(GridTableView& view) const;

    QByteArray toJson() const;
    static GridLayout fromJson(const QByteArray& text);
    /// The same content as groups of an INI file (the file is rewritten).
    void writeIni(QSettings& ini) const;
    static GridLayout readIni(QSettings& ini);
};

} // namespace mv
