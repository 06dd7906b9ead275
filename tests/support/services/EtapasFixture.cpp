#include "EtapasFixture.h"

#include "DataSetModel.h"
#include "Field.h"

using mv::data::FieldKind;
using mv::data::FieldType;

void EtapasFixture::declareColumns(TFDMemTable& t)
{
    t.setObjectName(QStringLiteral("MemTbEtapas"));
    t.addField(QStringLiteral("COD_EMPRESA"), FieldType::Integer);
    t.addField(QStringLiteral("COD_OS"), FieldType::Integer);
    t.addField(QStringLiteral("CODIGO"), FieldType::Integer);
    t.addField(QStringLiteral("COD_OS_COMPLETO"), FieldType::String, 13);
    t.addField(QStringLiteral("N_DESENHO"), FieldType::String, 50);
    t.addField(QStringLiteral("POSICAO_DESENHO"), FieldType::String, 50);
    t.addField(QStringLiteral("REVISAO_DESENHO"), FieldType::String, 50);
    t.addField(QStringLiteral("QTDE_PECAS"), FieldType::String, 20);
    t.addField(QStringLiteral("PREDECESSORAS"), FieldType::String, 250);
    t.addField(QStringLiteral("DURACAO"), FieldType::DateTime);
    t.addField(QStringLiteral("DT_INICIO_MAIS_CEDO"), FieldType::DateTime);
    t.addField(QStringLiteral("DT_INICIO_PRESVISTO"), FieldType::DateTime);
    t.addField(QStringLiteral("DT_PREV_CON_OS"), FieldType::DateTime);
    t.addField(QStringLiteral("DT_PREVISTA"), FieldType::DateTime);
    t.addField(QStringLiteral("OS_PERCENTUAL"), FieldType::Float, FieldKind::Calculated);
    t.addField(QStringLiteral("TASK_CAPTION"), FieldType::String, FieldKind::Calculated, 250);
    t.addField(QStringLiteral("QTDE_UN"), FieldType::Float);
    t.addField(QStringLiteral("TAREFA_ID"), FieldType::String, 50);
    t.addField(QStringLiteral("PRJ_ID"), FieldType::String, 250);
    t.addField(QStringLiteral("PRJ_LABELCOLOR"), FieldType::Integer);
    t.addField(QStringLiteral("PRJ_MESSAGE"), FieldType::String, 255);
    t.addField(QStringLiteral("PRJ_TASKINDEXFIELD"), FieldType::Integer);
    t.addField(QStringLiteral("PRJ_TASKLINKSFIELD"), FieldType::Blob);
    t.addField(QStringLiteral("PRJ_EVENTTYPE"), FieldType::Integer);
    t.addField(QStringLiteral("PRJ_OPTIONS"), FieldType::Integer);
    t.addField(QStringLiteral("PRJ_GROUPID"), FieldType::String, 255);
    t.addField(QStringLiteral("PRJ_PARENTID"), FieldType::String, 255);
    t.addField(QStringLiteral("SUBTITULO"), FieldType::String, 100);
    t.events.onCalcFields = [](mv::data::DataSet& ds) {
        ds.fieldByName(u"TASK_CAPTION")
            .setValue(QString(ds.fieldByName(u"COD_OS_COMPLETO").asString() + QStringLiteral(" - ")
                              + ds.fieldByName(u"SUBTITULO").asString()));
        ds.fieldByName(u"OS_PERCENTUAL").setValue(ds.fieldByName(u"TAREFA_ID").asString().toDouble());
    };
}

mv::gantt::GanttFieldMap EtapasFixture::fieldMap()
{
    mv::gantt::GanttFieldMap m;
    m.id = QStringLiteral("PRJ_ID");
    m.caption = QStringLiteral("TASK_CAPTION");
    m.start = QStringLiteral("DT_INICIO_PRESVISTO");
    m.finish = QStringLiteral("DT_PREV_CON_OS");
    m.taskIndex = QStringLiteral("PRJ_TASKINDEXFIELD");
    m.taskLinks = QStringLiteral("PRJ_TASKLINKSFIELD");
    m.taskComplete = QStringLiteral("OS_PERCENTUAL");
    m.labelColor = QStringLiteral("PRJ_LABELCOLOR");
    m.message = QStringLiteral("PRJ_MESSAGE");
    m.eventType = QStringLiteral("PRJ_EVENTTYPE");
    m.options = QStringLiteral("PRJ_OPTIONS");
    m.groupId = QStringLiteral("PRJ_GROUPID");
    m.parentId = QStringLiteral("PRJ_PARENTID");
    return m;
}

QStringList EtapasFixture::customFields()
{
    return {QStringLiteral("PREDECESSORAS"),    QStringLiteral("CODIGO"),        QStringLiteral("COD_OS_COMPLETO"),
            QStringLiteral("DT_INICIO_PRESVISTO"), QStringLiteral("DT_PREV_CON_OS"), QStringLiteral("N_DESENHO"),
            QStringLiteral("POSICAO_DESENHO"),  QStringLiteral("QTDE_UN"),       QStringLiteral("QTDE_PECAS"),
            QStringLiteral("REVISAO_DESENHO"),  QStringLiteral("SUBTITULO"),     QStringLiteral("OS_PERCENTUAL"),
            QStringLiteral("PRJ_LABELCOLOR"),   QStringLiteral("DT_PREVISTA"),   QStringLiteral("DT_INICIO_MAIS_CEDO")};
}

EtapasFixture::EtapasFixture()
{
    declareColumns(table);
    table.createDataSet();
    source.setDataSet(&table);
    storage.setFieldMap(fieldMap());
    storage.setCustomFields(customFields());
    storage.setDataSource(&source);
}

int EtapasFixture::addOrder(const QString& id, const QString& subtitulo, const QDate& start, int days, int color,
                            double percent)
{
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
    table.fieldByName(u"DT_INICIO_PRESVISTO").setValue(QDateTime(start, QTime(8, 0), Qt::UTC));
    table.fieldByName(u"DT_PREV_CON_OS").setValue(QDateTime(start.addDays(days), QTime(17, 0), Qt::UTC));
    table.fieldByName(u"DT_PREVISTA").setValue(QDateTime(start.addDays(days + 2), QTime(0, 0), Qt::UTC));
    table.fieldByName(u"SUBTITULO").setValue(subtitulo);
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
    return v.isValid() ? v.toInt() : -99;
}
