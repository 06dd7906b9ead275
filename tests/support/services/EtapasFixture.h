#pragma once
// The service editor's mirror table of orders (its 28 columns, SUBTITULO last) with a Gantt
// storage bound to it as the editor binds it, and a way to add orders.

#include "DataSource.h"
#include "GanttStorage.h"
#include "uInterceptorMemtable.h"

#include <QDate>

struct EtapasFixture {
    EtapasFixture();

    static mv::gantt::GanttFieldMap fieldMap();
    static QStringList customFields();
    /// Declares the columns of the mirror table on `table` (with its calculated fields).
    static void declareColumns(TFDMemTable& table);

    /// Appends an order with the next task index; returns its task index.
    int addOrder(const QString& id, const QString& subtitulo, const QDate& start, int days, int color = 65280,
                 double percent = 0);
    /// The stored PREDECESSORAS of the row with that task index.
    QString storedPredecessors(int taskIndex);
    /// The task index stored in the row whose PRJ_ID is `id`.
    int taskIndexOf(const QString& id);

    TFDMemTable table;
    mv::data::DataSource source;
    mv::gantt::GanttStorage storage;
};
