// Dates and times keep their wall clock from a client dataset through the wire, the stand-in
// server and SQLite and back, in a zone with daylight-saving changes: a date-time is a naive
// value and no layer may shift it by the zone's offset.

#include "DataSet.h"
#include "DateTimeValue.h"
#include "E2eServer.h"
#include "Field.h"
#include "ProviderConnection.h"
#include "SqlConnection.h"

#include <QTest>
#include <ctime>

using namespace mv::net;
using mv::data::naiveDateTime;

class TestDateTimeE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // CTest sets the zone too; this keeps the test meaningful when run on its own.
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
        QCOMPARE(QDateTime(QDate(2024, 1, 15), QTime(10, 0)).offsetFromUtc(), -3 * 3600);
    }
    void init()
    {
        m_server = std::make_unique<e2e::E2eServer>();
        m_conn = std::make_unique<SqlConnection>();
        m_conn->params() = m_server->params(QStringLiteral("tcp/ip"));
        m_dsp = std::make_unique<ProviderConnection>();
        m_dsp->setServerClassName(QStringLiteral("TSMTeste"));
        m_dsp->setConnection(m_conn.get());
    }
    void cleanup()
    {
        m_dsp.reset();
        m_conn.reset();
        m_server.reset();
    }

    void wallClockSurvivesTheRoundTrip_data();
    void wallClockSurvivesTheRoundTrip();
    void localValueKeepsItsClock();
    void isoTextKeepsItsClock();
    void storedTextsReadAsTheyName_data();
    void storedTextsReadAsTheyName();

private:
    void openDates(mv::data::DataSet& ds)
    {
        ds.setProvider(m_dsp->provider(QStringLiteral("dspDatas")));
        ds.setPacketRecords(-1);
        ds.open();
    }
    QString stored(const char* column) const
    {
        return m_server->scalar(QStringLiteral("SELECT %1 FROM TTESTE_DATAS WHERE ID = 1").arg(QLatin1String(column)))
            .toString();
    }

    std::unique_ptr<e2e::E2eServer> m_server;
    std::unique_ptr<SqlConnection> m_conn;
    std::unique_ptr<ProviderConnection> m_dsp;
};

void TestDateTimeE2e::wallClockSurvivesTheRoundTrip_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("text");
    // Clocks jumped from 00:00 to 01:00 that night: the midnight never happened as local time.
    QTest::newRow("midnight skipped by daylight saving")
        << naiveDateTime(QDate(2018, 11, 4), QTime(0, 0)) << QStringLiteral("2018-11-04 00:00:00");
    QTest::newRow("hour repeated when daylight saving ended")
        << naiveDateTime(QDate(2018, 2, 17), QTime(23, 30)) << QStringLiteral("2018-02-17 23:30:00");
    QTest::newRow("milliseconds") << naiveDateTime(QDate(2024, 1, 15), QTime(10, 0, 5, 250))
                                  << QStringLiteral("2024-01-15 10:00:05.250");
}

void TestDateTimeE2e::wallClockSurvivesTheRoundTrip()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, text);
    {
        mv::data::DataSet ds;
        openDates(ds);
        ds.append();
        ds.fieldByName(u"ID").setAsInteger(1);
        ds.fieldByName(u"DT").setAsDateTime(value);
        ds.fieldByName(u"D").setValue(value.date());
        ds.fieldByName(u"T").setValue(value.time());
        ds.post();
        QCOMPARE(ds.applyUpdates(0), 0);
    }
    QCOMPARE(stored("DT"), text);
    QCOMPARE(stored("D"), text.left(10));
    QCOMPARE(stored("T"), text.mid(11));

    mv::data::DataSet back;
    openDates(back);
    QCOMPARE(back.recordCount(), 1);
    const QDateTime read = back.fieldByName(u"DT").asDateTime();
    QCOMPARE(read.date(), value.date());
    QCOMPARE(read.time(), value.time());
    QCOMPARE(back.fieldByName(u"D").value().toDate(), value.date());
    QCOMPARE(back.fieldByName(u"T").value().toTime(), value.time());

    // The same value as a parameter finds the row.
    mv::data::DataSet byParam;
    byParam.setCommandText(QStringLiteral("SELECT * FROM TTESTE_DATAS WHERE DT = :DT"));
    byParam.params().push_back({QStringLiteral("DT"), mv::data::FieldType::DateTime, value});
    openDates(byParam);
    QCOMPARE(byParam.recordCount(), 1);
}

void TestDateTimeE2e::localValueKeepsItsClock()
{
    // What an editor or the clock hands over: a local-time value, taken by its date and time.
    const QDateTime local(QDate(2024, 1, 15), QTime(10, 0));
    QCOMPARE(local.timeSpec(), Qt::LocalTime);
    {
        mv::data::DataSet ds;
        openDates(ds);
        ds.append();
        ds.fieldByName(u"ID").setAsInteger(1);
        ds.fieldByName(u"DT").setAsDateTime(local);
        ds.post();
        QCOMPARE(ds.applyUpdates(0), 0);
    }
    QCOMPARE(stored("DT"), QStringLiteral("2024-01-15 10:00:00"));
    mv::data::DataSet back;
    openDates(back);
    QCOMPARE(back.fieldByName(u"DT").asDateTime().time(), QTime(10, 0));
}

void TestDateTimeE2e::isoTextKeepsItsClock()
{
    // A text put into the field is read as the clock it names, also a midnight that local time skipped.
    {
        mv::data::DataSet ds;
        openDates(ds);
        ds.append();
        ds.fieldByName(u"ID").setAsInteger(1);
        ds.fieldByName(u"DT").setValue(QStringLiteral("2018-11-04T00:00:00"));
        ds.post();
        QCOMPARE(ds.applyUpdates(0), 0);
    }
    QCOMPARE(stored("DT"), QStringLiteral("2018-11-04 00:00:00"));
}

void TestDateTimeE2e::storedTextsReadAsTheyName_data()
{
    QTest::addColumn<QString>("dt");
    QTest::addColumn<QString>("d");
    QTest::addColumn<QString>("t");
    QTest::addColumn<QDateTime>("wantDt");
    QTest::addColumn<QDate>("wantD");
    QTest::addColumn<QTime>("wantT");
    const QDate leap(2024, 2, 29);
    QTest::newRow("stored layouts") << "2024-02-29 23:59:59" << "2024-02-29" << "23:59:59"
                                    << naiveDateTime(leap, QTime(23, 59, 59)) << leap << QTime(23, 59, 59);
    QTest::newRow("milliseconds and a T") << "2024-02-29T08:01:02.345" << "2000-02-29" << "08:01:02.345"
                                          << naiveDateTime(leap, QTime(8, 1, 2, 345)) << QDate(2000, 2, 29)
                                          << QTime(8, 1, 2, 345);
    QTest::newRow("a date alone, a time to the minute") << "2024-02-29" << "2024-02-29 10:00:00" << "10:30"
                                                        << naiveDateTime(leap, QTime(0, 0)) << leap << QTime(10, 30);
    // Days and times that do not exist read as null, as any unreadable text does.
    QTest::newRow("no such day or time") << "2023-02-29 10:00:00" << "1900-02-29" << "24:00:00" << QDateTime()
                                         << QDate() << QTime();
    QTest::newRow("no year 0, no minute 60") << "2024-01-15 10:60:00" << "0000-01-01" << "10:00:60" << QDateTime()
                                             << QDate() << QTime();
}

void TestDateTimeE2e::storedTextsReadAsTheyName()
{
    // Texts another program stored, read through the packet the server writes while stepping.
    QFETCH(QString, dt);
    QFETCH(QString, d);
    QFETCH(QString, t);
    m_server->exec(QStringLiteral("INSERT INTO TTESTE_DATAS VALUES (1, '%1', '%2', '%3')").arg(dt, d, t));
    mv::data::DataSet back;
    openDates(back);
    QCOMPARE(back.recordCount(), 1);
    QTEST(back.fieldByName(u"DT").value().toDateTime(), "wantDt");
    QTEST(back.fieldByName(u"D").value().toDate(), "wantD");
    QTEST(back.fieldByName(u"T").value().toTime(), "wantT");
}

QTEST_GUILESS_MAIN(TestDateTimeE2e)
#include "tst_datetime_e2e.moc"
