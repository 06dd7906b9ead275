/*
 * Builds fixtures for dataset tests: a three-level packet whose nested rows sit inside their
 * parent rows, a flat packet of generated rows, a hook that logs each dataset event, and a reader
 * for one field's values. A row's value list has one entry per field, with a null QVariant
 * standing in the slot of each nested DataSet field; the nested rows themselves go in the row's
 * nested list, one PacketRows per nested field.
 */
#include "Samples.h"

#include "DataSet.h"
#include "FakeProvider.h"
#include "Field.h"

#include <QDate>

namespace mv::data::testing {

DataPacket treePacket()
{
    PacketDef sub;
    sub.table = QStringLiteral("TSUB");
    sub.fields = {fieldDef(QStringLiteral("COD_ITEM"), FieldType::Integer, 0, pfInUpdate | pfInWhere | pfInKey),
                  fieldDef(QStringLiteral("TXT"), FieldType::String, 20)};
    PacketDef items;
    items.table = QStringLiteral("TITEM");
    items.fields = {fieldDef(QStringLiteral("COD_PAI"), FieldType::Integer, 0, pfInUpdate | pfInWhere | pfInKey),
                    fieldDef(QStringLiteral("ITEM"), FieldType::Integer, 0, pfInUpdate | pfInWhere | pfInKey),
                    fieldDef(QStringLiteral("DESCR"), FieldType::String, 30),
                    nestedDef(QStringLiteral("SUB"), sub, {{QStringLiteral("COD_ITEM"), QStringLiteral("ITEM")}})};
    DataPacket p;
    p.def.table = QStringLiteral("TMESTRE");
    p.def.fields = {fieldDef(QStringLiteral("CODIGO"), FieldType::Integer, 0, pfInUpdate | pfInWhere | pfInKey),
                    fieldDef(QStringLiteral("NOME"), FieldType::String, 30),
                    nestedDef(QStringLiteral("ITENS"), items, {{QStringLiteral("COD_PAI"), QStringLiteral("CODIGO")}})};
    // The single sub row is built ahead so that it can be passed as item 1's only nested list.
    const PacketRows sub1 = {row({1, QStringLiteral("s1"), QVariant()})};
    // Master 1 has items 1 and 2, and item 1 owns sub row s1. Master 2 has one item. Master 3 gets
    // no nested lists at all, not even an empty one.
    p.rows = {row({1, QStringLiteral("A"), QVariant()},
                  {{row({1, 1, QStringLiteral("x"), QVariant()}, {sub1}), row({1, 2, QStringLiteral("y"), QVariant()})}}),
              row({2, QStringLiteral("B"), QVariant()}, {{row({2, 1, QStringLiteral("z"), QVariant()})}}),
              row({3, QStringLiteral("C"), QVariant()})};
    return p;
}

DataPacket flatPacket(int rows)
{
    DataPacket p;
    p.def.table = QStringLiteral("TFLAT");
    p.def.fields = {fieldDef(QStringLiteral("CODIGO"), FieldType::Integer, 0, pfInUpdate | pfInWhere | pfInKey),
                    fieldDef(QStringLiteral("NOME"), FieldType::String, 30),
                    fieldDef(QStringLiteral("VALOR"), FieldType::Float),
                    fieldDef(QStringLiteral("DATA"), FieldType::Date)};
    for (int i = 1; i <= rows; ++i)
        p.rows.push_back(row({i, QStringLiteral("N%1").arg(i), i * 1.5, QDate(2026, 1, 1).addDays(i)}));
    return p;
}

void logEvents(DataSet& ds, QStringList& log, const QString& prefix)
{
    // add returns one handler per event. prefix and name are copied into the handler, but log is
    // captured by reference, so the list must outlive the dataset's handlers.
    auto add = [&log, prefix](const char* name) {
        return [&log, prefix, name](DataSet&) { log << prefix + QLatin1String(name); };
    };
    // Each assignment replaces whatever handler the test set before, so handlers the test wants
    // must be installed after this call.
    ds.events.beforeOpen = add("beforeOpen");
    ds.events.afterOpen = add("afterOpen");
    ds.events.beforeClose = add("beforeClose");
    ds.events.afterClose = add("afterClose");
    ds.events.beforeInsert = add("beforeInsert");
    ds.events.afterInsert = add("afterInsert");
    ds.events.beforeEdit = add("beforeEdit");
    ds.events.afterEdit = add("afterEdit");
    ds.events.beforePost = add("beforePost");
    ds.events.afterPost = add("afterPost");
    ds.events.beforeCancel = add("beforeCancel");
    ds.events.afterCancel = add("afterCancel");
    ds.events.beforeDelete = add("beforeDelete");
    ds.events.afterDelete = add("afterDelete");
    ds.events.beforeScroll = add("beforeScroll");
    ds.events.afterScroll = add("afterScroll");
    ds.events.onNewRecord = add("onNewRecord");
}

QVariantList column(DataSet& ds, const QString& field)
{
    QVariantList out;
    // Starts at first() whatever the current row and leaves the cursor at eof, so a caller that
    // needs its position must restore it.
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.fieldByName(field).value();
    return out;
}

} // namespace mv::data::testing
