// A dataset filled on a worker while the UI thread holds a model on it with the controls
// disabled (the record duplication does this). Built with -DZM_SANITIZE=thread it is the
// ThreadSanitizer proof that the model then reads nothing of the dataset.

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"
#include "Samples.h"

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <thread>

using namespace mv::data;
using namespace mv::data::testing;

class TestDataSetThreads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workerFillsWhileViewWaits()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(5));
        DataSource source(&ds);
        DataSetModel model(&source);
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                model.data(model.index(r, c));

        ds.disableControls();
        std::atomic<bool> done{false};
        std::thread worker([&] {
            // As the duplication does: its own nested disable/enable inside the window's.
            ds.disableControls();
            for (int i = 0; i < 2000; ++i) {
                ds.append();
                ds.fieldByName(u"CODIGO").setValue(100 + i);
                ds.fieldByName(u"NOME").setValue(QStringLiteral("COPIA %1").arg(i));
                ds.post();
            }
            ds.locate("CODIGO", 100);
            ds.enableControls();
            done = true;
        });
        int reads = 0;
        while (!done) {
            // The views repaint meanwhile: the model answers from what it showed.
            QCOMPARE(model.rowCount(), 5);
            QCOMPARE(model.data(model.index(4, 1)).toString(), QStringLiteral("N5"));
            QCoreApplication::processEvents();
            ++reads;
        }
        worker.join();
        QVERIFY(reads > 0);
        QCOMPARE(model.rowCount(), 5);
        ds.enableControls(); // the tail, back on the UI thread
        QCOMPARE(model.rowCount(), 2005);
        QCOMPARE(model.currentRow(), 5);
        QCOMPARE(model.data(model.index(2004, 1)).toString(), QStringLiteral("COPIA 1999"));
        QCOMPARE(ds.changeCount(), 2000);
    }
};

QTEST_GUILESS_MAIN(TestDataSetThreads)
#include "tst_dataset_threads.moc"
