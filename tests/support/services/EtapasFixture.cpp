/*
 * Sets up an in-memory order table with the editor's mirror columns, a data source over it, and a
 * Gantt storage bound through that source. Tests then append orders and look up what the storage
 * wrote back, finding rows by task index or PRJ_ID through table lookups.
 */
#include "EtapasFixture.h"

#include "DataSetModel.h"
#include "Field.h"
#include "ProjetoController.h"
#include "ProjetoGantt.h"

void EtapasFixture::declareColumns(TFDMemTable& t)
{
    t.setObjectName(QStringLiteral("MemTbEtapas"));
    DeclararColunasEspelhoEtapas(t);
    // TASK_CAPTION joins COD_OS_COMPLETO and SUBTITULO, for example "57/002 - Corte".
    // OS_PERCENTUAL parses TAREFA_ID, and an empty or non-numeric text gives 0.
    t.events.onCalcFields = [](mv::data::DataSet& ds) {
        ds.fieldByName(u"TASK_CAPTION")
            .setValue(QString(ds.fieldByName(u"COD_OS_COMPLETO").asString() + QStringLiteral(" - ")
                              + ds.fieldByName(u"SUBTITULO").asString()));
        ds.fieldByName(u"OS_PERCENTUAL").setValue(ds.fieldByName(u"TAREFA_ID").asString().toDouble());
    };
}

EtapasFixture::EtapasFixture()
{
    declareColumns(table);
    table.createDataSet();
    source.setDataSet(&table);
    storage.setFieldMap(ProjetoGantt::MapaCamposGantt());
    storage.setCustomFields(ProjetoGantt::CamposPersonalizadosGantt());
    storage.setDataSource(&source);
}

int EtapasFixture::addOrder(const QString& id, const QString& subtitulo, const QDate& start, int days, int color,
                            double percent)
{
    // The index is the row count before appending, so the first order gets task index 0, CODIGO 1
    // and "57/001", and the tenth gets 9, 10 and "57/010".
    const int index = table.recordCount();
    table.append();
    table.fieldByName(u"COD_EMPRESA").setValue(1);
    table.fieldByName(u"COD_OS").setValue(57);
    table.fieldByName(u"CODIGO").setValue(index + 1);
    table.fieldByName(u"COD_OS_COMPLETO").setValue(QStringLiteral("57/%1").arg(index + 1, 3, 10, QLatin1Char('0')));
    table.fieldByName(u"QTDE_PECAS").setValue(QStringLiteral("1"));
    table.fieldByName(u"QTDE_UN").setValue(1.0);
    table.fieldByName(u"PRJ_ID").setValue(id);
    table.fieldByName(u"PRJ_LABELCOLOR").setValue(color);
    table.fieldByName(u"PRJ_TASKINDEXFIELD").setValue(index);
    // Times are UTC: the start is at 08:00 on `start`, the conclusion at 17:00 `days` later, and
    // the due date at midnight two days after that.
    table.fieldByName(u"DT_INICIO_PRESVISTO").setValue(QDateTime(start, QTime(8, 0), Qt::UTC));
    table.fieldByName(u"DT_PREV_CON_OS").setValue(QDateTime(start.addDays(days), QTime(17, 0), Qt::UTC));
    table.fieldByName(u"DT_PREVISTA").setValue(QDateTime(start.addDays(days + 2), QTime(0, 0), Qt::UTC));
    table.fieldByName(u"SUBTITULO").setValue(subtitulo);
    // A percent of zero or below leaves TAREFA_ID empty; 37.5 is stored as "37.5".
    if (percent > 0)
        table.fieldByName(u"TAREFA_ID").setValue(QString::number(percent));
    table.post();
    return index;
}

QString EtapasFixture::storedPredecessors(int taskIndex)
{
    const QVariant v = table.lookup(QStringLiteral("PRJ_TASKINDEXFIELD"), taskIndex, QStringLiteral("PREDECESSORAS"));
    return v.toString();
}

int EtapasFixture::taskIndexOf(const QString& id)
{
    const QVariant v = table.lookup(QStringLiteral("PRJ_ID"), id, QStringLiteral("PRJ_TASKINDEXFIELD"));
    // -99 marks an id with no row, because an invalid lookup result would otherwise read as 0.
    return v.isValid() ? v.toInt() : -99;
}
