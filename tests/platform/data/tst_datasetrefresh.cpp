// Refreshing a provider's dataset: the current command text and parameters go again, the cursor
// comes back to its row by key, and pending changes refuse the refresh.

#include "DataSet.h"
#include "DataSetRefresh.h"
#include "Exceptions.h"
#include "FakeProvider.h"
#include "Field.h"

#include <QTest>

using namespace mv::data;
using namespace mv::data::testing;

namespace {
struct Fixture {
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    DataSet ds;
    // the server's rows: CODIGO, NOME; the first fetch has 1..4, later ones what `rows` holds then
    std::vector<std::pair<int, const char*>> rows{{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}};

    Fixture()
    {
        provider->onGetRecords = [this](const QString&, const Params&, int) {
            DataPacket p;
            p.def.fields = {fieldDef(QStringLiteral("CODIGO"), FieldType::Integer, 0, pfInUpdate | pfInWhere | pfInKey),
                            fieldDef(QStringLiteral("NOME"), FieldType::String, 10)};
            for (const auto& [k, n] : rows)
                p.rows.push_back(row({k, QString::fromLatin1(n)}));
            return p;
        };
        ds.setProvider(provider);
        ds.setCommandTextAndParams(QStringLiteral("SELECT * FROM T WHERE GRUPO = :GRUPO"));
        ds.paramByName(QStringLiteral("GRUPO")).value = 7;
        ds.open();
    }
    int code() const { return ds.fieldByName(u"CODIGO").asInteger(); }
};
} // namespace

class TestDataSetRefresh : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rerunsTheCurrentTextAndKeepsTheRowByKey()
    {
        Fixture f;
        f.ds.locate(QStringLiteral("CODIGO"), 3);
        f.ds.setCommandText(QStringLiteral("SELECT * FROM T WHERE GRUPO = :GRUPO ORDER BY NOME"));
        f.rows = {{9, "Z"}, {1, "A"}, {3, "C2"}};
        refreshDataSet(f.ds);
        QCOMPARE(f.provider->fetches.size(), size_t(2));
        QCOMPARE(f.provider->fetches.back().commandText, QStringLiteral("SELECT * FROM T WHERE GRUPO = :GRUPO ORDER BY NOME"));
        QCOMPARE(f.provider->fetches.back().params.at(0).value, QVariant(7));
        QCOMPARE(f.code(), 3);
        QCOMPARE(f.ds.fieldByName(u"NOME").asString(), QStringLiteral("C2"));
        QCOMPARE(f.ds.recNo(), 3);
        // the row gone: the same record number, within the rows there are
        f.rows = {{1, "A"}};
        refreshDataSet(f.ds);
        QCOMPARE(f.code(), 1);
        QCOMPARE(f.ds.recordCount(), 1);
    }

    void pendingChangesRefuseIt()
    {
        Fixture f;
        f.ds.edit();
        f.ds.fieldByName(u"NOME").setValue(QStringLiteral("X"));
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, refreshDataSet(f.ds));
        f.ds.post();
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, refreshDataSet(f.ds));
        QCOMPARE(f.provider->fetches.size(), size_t(1));
        QCOMPARE(f.ds.fieldByName(u"NOME").asString(), QStringLiteral("X")); // nothing lost
        f.ds.cancelUpdates();
        refreshDataSet(f.ds);
        QCOMPARE(f.provider->fetches.size(), size_t(2));
    }
};

QTEST_MAIN(TestDataSetRefresh)
#include "tst_datasetrefresh.moc"
