/*
 * Holds a table view's layout as plain values: columns, sort keys, grouping, filter, find-panel
 * mode and formatting rules. capture takes these from a view and applyTo puts them back. The same
 * values are written and read either as compact JSON or as INI groups and arrays. Both readers
 * require the format tag and a version from 1 to kVersion, fill absent entries with defaults, and
 * raise EConvertError through unreadable for anything malformed. check holds the test both readers
 * share, and applyTo runs it again before changing the view.
 */
#include "GridLayout.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumn.h"
#include "GridTableView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace mv {

namespace {

// Both forms write this tag and both readers require it; a file without it is refused.
const QString kFormat = QStringLiteral("zm-grid-layout");

// Every read or apply failure ends here, so callers catch only EConvertError; the message gets a
// fixed prefix.
[[noreturn]] void unreadable(const QString& why)
{
    throw EConvertError(QStringLiteral("Layout inválido: ") + why);
}

QString findModeName(GridTableView::FindPanelDisplayMode m)
{
    switch (m) {
    case GridTableView::FindPanelDisplayMode::Always:
        return QStringLiteral("Always");
    case GridTableView::FindPanelDisplayMode::Never:
        return QStringLiteral("Never");
    case GridTableView::FindPanelDisplayMode::Manual:
        break;
    }
    // Manual is the fallback, so capture always stores one of the three names.
    return QStringLiteral("Manual");
}

bool findModeOf(const QString& name, GridTableView::FindPanelDisplayMode& m)
{
    // Names must match exactly, including case; on false the mode is left unchanged.
    if (name == QLatin1String("Manual"))
        m = GridTableView::FindPanelDisplayMode::Manual;
    else if (name == QLatin1String("Always"))
        m = GridTableView::FindPanelDisplayMode::Always;
    else if (name == QLatin1String("Never"))
        m = GridTableView::FindPanelDisplayMode::Never;
    else
        return false;
    return true;
}

int clampWidth(qint64 w)
{
    // Widths are forced into 0 to kMaxWidth before narrowing to int. A negative width becomes 0
    // and a huge one becomes kMaxWidth.
    return int(std::clamp<qint64>(w, 0, GridLayout::kMaxWidth));
}

QString colourText(const QColor& c)
{
    // An invalid colour is written as empty text, which colourOf reads back as an invalid colour.
    // So a rule with no colour keeps none through a save and load.
    return c.isValid() ? c.name(QColor::HexRgb) : QString();
}

QColor colourOf(const QString& text)
{
    // Empty text means no colour; any other text must parse as a colour or the whole read fails.
    if (text.isEmpty())
        return QColor();
    const QColor c = QColor::fromString(text);
    if (!c.isValid())
        unreadable(QStringLiteral("cor \"%1\"").arg(text));
    return c;
}

GridFormatRule::Comparison comparisonOf(const QString& name)
{
    GridFormatRule::Comparison c{};
    // An unknown or empty comparison name fails the read; no default is chosen.
    if (!GridFormatRule::comparisonFromName(name, c))
        unreadable(QStringLiteral("comparação \"%1\"").arg(name));
    return c;
}

// Checks what both forms share once read.
void check(const GridLayout& l)
{
    GridTableView::FindPanelDisplayMode m{};
    // An empty find-panel name passes the check, and applyTo then uses Manual.
    if (!l.findPanel.isEmpty() && !findModeOf(l.findPanel, m))
        unreadable(QStringLiteral("modo do painel de busca \"%1\"").arg(l.findPanel));
}

} // namespace

GridLayout GridLayout::capture(const GridTableView& view)
{
    GridLayout l;
    for (const GridColumn* c : view.columns())
        l.columns << Column{c->fieldName(), c->caption(), c->visible(), c->width()};
    // Sort keys are stored by field name, taken from the FieldNameRole header, so they still find
    // their column after columns move. Without a model, no keys are stored.
    if (const data::DataSetModel* m = view.model())
        for (const GridProxyModel::SortKey& k : view.sortKeys())
            l.sortKeys << Sort{m->headerData(k.column, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString(),
                               k.order == Qt::DescendingOrder};
    if (const GridColumn* g = view.groupedColumn())
        l.groupBy = g->fieldName();
    l.filter = view.filterCondition();
    l.findPanel = findModeName(view.findPanelDisplayMode());
    l.rules = view.formatRules();
    return l;
}

void GridLayout::applyTo(GridTableView& view) const
{
    // check runs before anything is changed, so a bad find-panel name leaves the view as it was.
    check(*this);
    // The filter is the one part the view may refuse: it goes first, and back when refused.
    const QString previousFilter = view.filterCondition();
    // If the view rejects the filter with an Exception, the previous filter is restored and the
    // error is raised again as EConvertError. Columns, grouping and sorting are left untouched in
    // that case.
    try {
        view.setFilterCondition(filter);
    } catch (const Exception& e) {
        view.setFilterCondition(previousFilter);
        unreadable(e.message());
    }
    int at = 0;
    for (const Column& c : columns) {
        // A column with no field name, or none found in the view, gets a new column. Each column
        // is moved to its place in the list, which gives the saved order.
        GridColumn* col = c.fieldName.isEmpty() ? nullptr : view.findColumnByFieldName(c.fieldName);
        if (!col)
            col = view.createColumn(c.fieldName);
        col->setCaption(c.caption);
        col->setVisible(c.visible);
        col->setWidth(clampWidth(c.width));
        view.moveColumn(col, at++);
    }
    view.applyColumns();
    view.groupByColumn(groupBy);
    // Sorting is rebuilt from scratch. Field names are matched against the headers without case,
    // the last matching column wins, and a name that matches nothing is skipped.
    view.clearSorting();
    const data::DataSetModel* m = view.model();
    for (qsizetype i = 0; m && i < sortKeys.size(); ++i) {
        int column = -1;
        for (int s = 0; s < m->columnCount(); ++s)
            if (m->headerData(s, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString().compare(
                    sortKeys[i].fieldName, Qt::CaseInsensitive) == 0)
                column = s;
        if (column < 0)
            continue;
        // Index 0 passes false and every later index passes true, whether or not earlier keys were
        // found. A descending key gets a second call on the same column.
        view.sortByColumn(column, i > 0);
        if (sortKeys[i].descending)
            view.sortByColumn(column, true);
    }
    GridTableView::FindPanelDisplayMode mode = GridTableView::FindPanelDisplayMode::Manual;
    // An empty or unknown name leaves the mode at Manual.
    findModeOf(findPanel, mode);
    view.setFindPanelDisplayMode(mode);
    view.setFormatRules(rules);
}

QByteArray GridLayout::toJson() const
{
    QJsonArray cols;
    for (const Column& c : columns)
        cols.append(QJsonObject{{QStringLiteral("field"), c.fieldName},
                                {QStringLiteral("caption"), c.caption},
                                {QStringLiteral("visible"), c.visible},
                                {QStringLiteral("width"), c.width}});
    QJsonArray sorts;
    for (const Sort& s : sortKeys)
        sorts.append(QJsonObject{{QStringLiteral("field"), s.fieldName}, {QStringLiteral("descending"), s.descending}});
    QJsonArray rs;
    for (const GridFormatRule& r : rules)
        rs.append(QJsonObject{{QStringLiteral("field"), r.fieldName},
                              {QStringLiteral("comparison"), GridFormatRule::comparisonName(r.comparison)},
                              {QStringLiteral("value"), r.value},
                              {QStringLiteral("background"), colourText(r.background)},
                              {QStringLiteral("foreground"), colourText(r.foreground)}});
    const QJsonObject o{{QStringLiteral("format"), kFormat},
                        {QStringLiteral("version"), kVersion},
                        {QStringLiteral("columns"), cols},
                        {QStringLiteral("sort"), sorts},
                        {QStringLiteral("groupBy"), groupBy},
                        {QStringLiteral("filter"), filter},
                        {QStringLiteral("findPanel"), findPanel},
                        {QStringLiteral("rules"), rs}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

GridLayout GridLayout::fromJson(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        unreadable(error.errorString());
    if (!doc.isObject())
        unreadable(QStringLiteral("o texto não é um objeto JSON"));
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != kFormat)
        unreadable(QStringLiteral("formato desconhecido"));
    // A missing or non-numeric version reads as -1 and is refused, and so is any version above
    // kVersion.
    const int version = o.value(QStringLiteral("version")).toInt(-1);
    if (version < 1 || version > kVersion)
        unreadable(QStringLiteral("versão %1 não suportada").arg(version));
    // A missing or null entry reads as empty text. Any other value that is not a string fails the
    // read rather than being converted.
    const auto text_ = [](const QJsonObject& obj, const char* key) {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull() && !v.isString())
            unreadable(QStringLiteral("\"%1\" não é um texto").arg(QLatin1String(key)));
        return v.toString();
    };
    GridLayout l;
    for (const QJsonValue v : o.value(QStringLiteral("columns")).toArray()) {
        const QJsonObject c = v.toObject();
        // A missing visible flag reads as true and a missing width as 0; the width goes through
        // qint64 and is clamped. An array entry that is not an object reads as an empty object,
        // which gives a column with empty field and caption.
        l.columns << Column{text_(c, "field"), text_(c, "caption"), c.value(QStringLiteral("visible")).toBool(true),
                            clampWidth(qint64(c.value(QStringLiteral("width")).toDouble(0)))};
    }
    for (const QJsonValue v : o.value(QStringLiteral("sort")).toArray()) {
        const QJsonObject s = v.toObject();
        l.sortKeys << Sort{text_(s, "field"), s.value(QStringLiteral("descending")).toBool(false)};
    }
    l.groupBy = text_(o, "groupBy");
    l.filter = text_(o, "filter");
    l.findPanel = text_(o, "findPanel");
    for (const QJsonValue v : o.value(QStringLiteral("rules")).toArray()) {
        const QJsonObject r = v.toObject();
        GridFormatRule rule;
        rule.fieldName = text_(r, "field");
        // The comparison and both colours are checked as they are read, so one bad rule fails the
        // whole layout.
        rule.comparison = comparisonOf(text_(r, "comparison"));
        rule.value = text_(r, "value");
        rule.background = colourOf(text_(r, "background"));
        rule.foreground = colourOf(text_(r, "foreground"));
        l.rules << rule;
    }
    check(l);
    return l;
}

void GridLayout::writeIni(QSettings& ini) const
{
    // clear removes every key first, so entries left from a longer earlier layout don't remain
    // past the end of the shorter arrays.
    ini.clear();
    ini.beginGroup(QStringLiteral("Layout"));
    ini.setValue(QStringLiteral("Format"), kFormat);
    ini.setValue(QStringLiteral("Version"), kVersion);
    ini.setValue(QStringLiteral("GroupBy"), groupBy);
    ini.setValue(QStringLiteral("Filter"), filter);
    ini.setValue(QStringLiteral("FindPanel"), findPanel);
    ini.endGroup();
    ini.beginWriteArray(QStringLiteral("Columns"), int(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        ini.setArrayIndex(i);
        ini.setValue(QStringLiteral("Field"), columns[i].fieldName);
        ini.setValue(QStringLiteral("Caption"), columns[i].caption);
        ini.setValue(QStringLiteral("Visible"), columns[i].visible);
        ini.setValue(QStringLiteral("Width"), columns[i].width);
    }
    ini.endArray();
    ini.beginWriteArray(QStringLiteral("Sort"), int(sortKeys.size()));
    for (int i = 0; i < sortKeys.size(); ++i) {
        ini.setArrayIndex(i);
        ini.setValue(QStringLiteral("Field"), sortKeys[i].fieldName);
        ini.setValue(QStringLiteral("Descending"), sortKeys[i].descending);
    }
    ini.endArray();
    ini.beginWriteArray(QStringLiteral("Rules"), int(rules.size()));
    for (int i = 0; i < rules.size(); ++i) {
        ini.setArrayIndex(i);
        ini.setValue(QStringLiteral("Field"), rules[i].fieldName);
        ini.setValue(QStringLiteral("Comparison"), GridFormatRule::comparisonName(rules[i].comparison));
        ini.setValue(QStringLiteral("Value"), rules[i].value);
        ini.setValue(QStringLiteral("Background"), colourText(rules[i].background));
        ini.setValue(QStringLiteral("Foreground"), colourText(rules[i].foreground));
    }
    ini.endArray();
    ini.sync();
}

GridLayout GridLayout::readIni(QSettings& ini)
{
    // A file that QSettings could not read or parse is refused before any key is looked at.
    if (ini.status() != QSettings::NoError)
        unreadable(QStringLiteral("o arquivo não pôde ser lido"));
    GridLayout l;
    ini.beginGroup(QStringLiteral("Layout"));
    if (ini.value(QStringLiteral("Format")).toString() != kFormat)
        unreadable(QStringLiteral("formato desconhecido"));
    bool ok = false;
    // The version must convert to an integer; a missing one fails the conversion and is refused.
    const int version = ini.value(QStringLiteral("Version")).toInt(&ok);
    if (!ok || version < 1 || version > kVersion)
        unreadable(QStringLiteral("versão não suportada"));
    l.groupBy = ini.value(QStringLiteral("GroupBy")).toString();
    l.filter = ini.value(QStringLiteral("Filter")).toString();
    l.findPanel = ini.value(QStringLiteral("FindPanel")).toString();
    ini.endGroup();
    const int nc = ini.beginReadArray(QStringLiteral("Columns"));
    for (int i = 0; i < nc; ++i) {
        ini.setArrayIndex(i);
        // A missing Visible reads as true; a missing Width reads as 0, and any width is clamped.
        l.columns << Column{ini.value(QStringLiteral("Field")).toString(), ini.value(QStringLiteral("Caption")).toString(),
                            ini.value(QStringLiteral("Visible"), true).toBool(),
                            clampWidth(ini.value(QStringLiteral("Width")).toLongLong())};
    }
    ini.endArray();
    const int ns = ini.beginReadArray(QStringLiteral("Sort"));
    for (int i = 0; i < ns; ++i) {
        ini.setArrayIndex(i);
        l.sortKeys << Sort{ini.value(QStringLiteral("Field")).toString(), ini.value(QStringLiteral("Descending")).toBool()};
    }
    ini.endArray();
    const int nr = ini.beginReadArray(QStringLiteral("Rules"));
    for (int i = 0; i < nr; ++i) {
        ini.setArrayIndex(i);
        GridFormatRule r;
        r.fieldName = ini.value(QStringLiteral("Field")).toString();
        r.comparison = comparisonOf(ini.value(QStringLiteral("Comparison")).toString());
        r.value = ini.value(QStringLiteral("Value")).toString();
        r.background = colourOf(ini.value(QStringLiteral("Background")).toString());
        r.foreground = colourOf(ini.value(QStringLiteral("Foreground")).toString());
        l.rules << r;
    }
    ini.endArray();
    check(l);
    return l;
}

} // namespace mv
