// The footer row of a table view: the sum of a column over the rows shown (the dataset's filter
// and the find panel applied, nulls counting nothing), read again after an edit, painted under
// its header section and following it when resized or scrolled.

#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "FormatSettings.h"
#include "grid/GridFooter.h"
#include "grid/GridTableView.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace mv;
using mv::data::DataSet;
using mv::data::DataSource;

namespace {

// Row i gets code i+1, FUNCIONARIO ALFA at even i and BETA at odd i, and valores[i] as its hours;
// a null QVariant gives a null value.
data::DataPacket horas(const QList<QVariant>& valores)
{
    using data::FieldType;
    data::DataPacket p;
    const auto def = [](const char* name, FieldType type, int size = 0) {
        data::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.size = size;
        return f;
    };
    p.def.fields = {def("CODIGO", FieldType::Integer), def("FUNCIONARIO", FieldType::String, 40),
                    def("TOTAL_HS_DECIMAL", FieldType::Float)};
    // Marks CODIGO as the packet's key field.
    p.def.fields[0].flags |= data::pfInKey;
    for (int i = 0; i < valores.size(); ++i)
        p.rows.push_back({{i + 1, i % 2 ? QStringLiteral("BETA") : QStringLiteral("ALFA"), valores[i]}, {}});
    return p;
}

struct Fixture {
    DataSet ds;
    DataSource source{&ds};
    GridTableView view;
    GridFooter* footer = nullptr;

    explicit Fixture(const QList<QVariant>& valores)
    {
        ds.loadFromPacket(horas(valores));
        view.setDataSource(&source);
        for (const char* f : {"CODIGO", "FUNCIONARIO", "TOTAL_HS_DECIMAL"})
            view.createColumn(QString::fromLatin1(f));
        footer = new GridFooter(&view);
        // The sum is added under a lower-case name, yet the tests read it back as
        // "TOTAL_HS_DECIMAL".
        footer->addSum(QStringLiteral("total_hs_decimal"));
        view.resize(520, 300);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qFatal("view not exposed");
    }
};

} // namespace

class TestGridFooter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test; the Brazilian settings give the comma decimal separator seen in
    // "130,05".
    void init() { data::FormatSettings::setCurrent(data::FormatSettings::brazilian()); }

    void sumsTheRowsShown()
    {
        Fixture f({1.5, 0.9999, QVariant(), 125.5, 2.05});
        QCOMPARE(f.footer->sum(QStringLiteral("TOTAL_HS_DECIMAL")), 1.5 + 0.9999 + 125.5 + 2.05);
        // 1.5 + 0.9999 + 125.5 + 2.05 = 130.0499, and the null value adds nothing; two decimals
        // give "130,05".
        QCOMPARE(f.footer->text(QStringLiteral("TOTAL_HS_DECIMAL")), QStringLiteral("130,05"));
        QCOMPARE(f.footer->text(QStringLiteral("CODIGO")), QString()); // no summary there

        f.ds.setFilter(QStringLiteral("FUNCIONARIO = 'BETA'"));
        f.ds.setFiltered(true);
        // The BETA rows are indices 1 and 3, holding 0.9999 and 125.5.
        QCOMPARE(f.footer->sum(QStringLiteral("TOTAL_HS_DECIMAL")), 0.9999 + 125.5);

        f.ds.setFiltered(false);
        f.view.setFindText(QStringLiteral("ALFA"));
        // The find text applies asynchronously, so the test polls until the ALFA rows at indices
        // 0, 2 and 4 remain; index 2 is the null one.
        QTRY_COMPARE(f.view.tableView()->model()->rowCount(), 3);
        QCOMPARE(f.footer->sum(QStringLiteral("TOTAL_HS_DECIMAL")), 1.5 + 2.05);

        f.view.setFindText(QString());
        QTRY_COMPARE(f.view.tableView()->model()->rowCount(), 5);
        f.ds.first();
        f.ds.edit();
        f.ds.fieldByName(u"TOTAL_HS_DECIMAL").setValue(10.0);
        f.ds.post();
        // Row 0 changes from 1.5 to 10.0, adding 8.5: 130.0499 + 8.5 = 138.5499, shown as
        // "138,55".
        QCOMPARE(f.footer->text(QStringLiteral("TOTAL_HS_DECIMAL")), QStringLiteral("138,55"));

        f.ds.close();
        // A closed dataset sums to zero.
        QCOMPARE(f.footer->sum(QStringLiteral("TOTAL_HS_DECIMAL")), 0.0);
    }

    void cellFollowsItsHeaderSection()
    {
        Fixture f({1.0, 2.0});
        QTableView* t = f.view.tableView();
        QHeaderView* h = t->horizontalHeader();
        const int secao = 2;
        // Converts the header section's viewport x into footer coordinates by way of the view's
        // coordinates.
        auto esperado = [&] {
            return h->sectionViewportPosition(secao) + t->viewport()->mapTo(&f.view, QPoint(0, 0)).x()
                - f.footer->mapTo(&f.view, QPoint(0, 0)).x();
        };
        QCOMPARE(f.footer->cellRect(QStringLiteral("TOTAL_HS_DECIMAL")).left(), esperado());
        // Widening column 0 pushes section 2 to the right, and the footer cell must move with it.
        h->resizeSection(0, 300);
        QCOMPARE(f.footer->cellRect(QStringLiteral("TOTAL_HS_DECIMAL")).left(), esperado());
        QCOMPARE(f.footer->cellRect(QStringLiteral("TOTAL_HS_DECIMAL")).width(), h->sectionSize(secao));
        // Scrolling to the end shifts the section left and may push it partly out of the footer,
        // so the cell is clipped to the footer rect before any pixel is sampled.
        t->horizontalScrollBar()->setValue(t->horizontalScrollBar()->maximum());
        QCOMPARE(f.footer->cellRect(QStringLiteral("TOTAL_HS_DECIMAL")).left(), esperado());
        // under the rows, and the total painted inside its cell
        QVERIFY(f.footer->geometry().top() >= t->geometry().bottom());
        const QImage img = f.footer->grab().toImage();
        const QRect cell = f.footer->cellRect(QStringLiteral("TOTAL_HS_DECIMAL")).intersected(f.footer->rect());
        QVERIFY(!cell.isEmpty());
        // The background is taken from pixel row 1 inside the cell; any other pixel that differs
        // from it proves the total was painted. Logical coordinates are scaled by devicePixelRatio
        // to index the image.
        const QRgb fundo = img.pixel(cell.left() + 1, 1);
        bool pintado = false;
        for (int x = cell.left(); x < cell.right() && !pintado; ++x)
            for (int y = 2; y < img.height() - 1 && !pintado; ++y)
                pintado = img.pixel(x * img.devicePixelRatio(), y * img.devicePixelRatio()) != fundo;
        QVERIFY(pintado);
    }
};

QTEST_MAIN(TestGridFooter)
#include "tst_gridfooter.moc"
