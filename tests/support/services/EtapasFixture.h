#pragma once
// The service editor's mirror table of orders (the editor's own columns) with a Gantt storage
// bound to it as the editor binds it, and a way to add orders.

#include "DataSource.h"
#include "GanttStorage.h"
#include "uInterceptorMemtable.h"

#include <QDate>

struct EtapasFixture {
    EtapasFixture();

    /// Declares the editor's mirror columns on `table`, its percentage read from TAREFA_ID.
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
