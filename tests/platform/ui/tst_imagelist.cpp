/*
 * Exercises ImageList, which holds icons of one size that are looked up by index and carry the
 * names they were built from, and its readTable parser for index-to-name text files. Each slot
 * builds a list from a size and a list of names. It then checks the count, the pixmap size, the
 * generic fallback picture and lookups past either end. The table slots write their input into a
 * temporary directory that lives as long as the test object. initTestCase calls ensureIconTheme
 * before any slot runs, so the icon checks all start from the same theme setup.
 */
#include "Exceptions.h"
#include "ImageList.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace mv;

class TestImageList : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString writeTable(const QByteArray& content)
    {
        // Shared across calls so each table gets a new file name, t1.txt, t2.txt and so on, and no
        // call reuses an earlier file.
        static int n = 0;
        const QString path = dir.filePath(QStringLiteral("t%1.txt").arg(++n));
        QFile f(path);
        // A slot cannot go on without its input file, so a failed open aborts the whole run
        // instead of failing one check.
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        // The QFile closes when it goes out of scope, before readTable opens the returned path.
        f.write(content);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { ensureIconTheme(); }

    void indexesOutOfRangeGiveNothing()
    {
        const ImageList list(QSize(16, 16), {QStringLiteral("document-new"), QStringLiteral("edit-delete")});
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.size(), QSize(16, 16));
        // -1 and count() lie just outside both ends; the larger indexes check that going further
        // past the end changes nothing.
        for (const int i : {-1, 2, 58, 1000}) {
            QVERIFY(list.icon(i).isNull());
            QVERIFY(list.pixmap(i).isNull());
            QVERIFY(list.iconName(i).isEmpty());
            QVERIFY(!list.isGeneric(i));
        }
    }

    void pixmapsHaveTheListSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("16") << QSize(16, 16);
        QTest::newRow("30") << QSize(30, 30);
    }
    void pixmapsHaveTheListSize()
    {
        QFETCH(QSize, size);
        // A name with no icon must still give a pixmap of the list size, drawn from the generic
        // picture.
        const ImageList list(size, {QStringLiteral("document-new"), QStringLiteral("zz-no-such-icon")});
        for (int i = 0; i < list.count(); ++i) {
            const QPixmap pm = list.pixmap(i);
            QVERIFY(!pm.isNull());
            // deviceIndependentSize divides by the device pixel ratio, so the check also holds on
            // high-density screens.
            QCOMPARE(pm.deviceIndependentSize().toSize(), size);
        }
    }

    void anUnknownNameShowsTheGenericPicture()
    {
        // An empty name counts as unknown as well.
        const ImageList list(QSize(16, 16), {QStringLiteral("zz-no-such-icon"), QString()});
        QVERIFY(list.isGeneric(0));
        QVERIFY(list.isGeneric(1));
        QVERIFY(!list.icon(0).isNull());
        // The requested name is kept even though the generic picture is shown.
        QCOMPARE(list.iconName(0), QStringLiteral("zz-no-such-icon"));
    }

    void themeNamesResolveInTheTheme()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/share/icons/breeze/index.theme")))
            QSKIP("breeze-icon-theme is not installed");
        const ImageList list(QSize(16, 16), {QStringLiteral("document-save")});
        QVERIFY(!list.isGeneric(0));
        QCOMPARE(list.icon(0).name(), QStringLiteral("document-save"));
    }

    void readsAnIndexTable()
    {
        // Comments, blank lines, trailing comments and extra spaces are dropped, and indexes may
        // have leading zeros (00, 01) or not (2); only the names remain, in index order.
        const QString path = writeTable("# comment\n00 document-new\n\n01 edit-delete   # used by Excluir\n2 go-last\n");
        QCOMPARE(ImageList::readTable(path),
                 (QStringList{QStringLiteral("document-new"), QStringLiteral("edit-delete"), QStringLiteral("go-last")}));
    }

    void malformedTablesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Each row breaks one rule: indexes start at 0 and rise by one, and every line holds
        // exactly one index and one name.
        QTest::newRow("gap") << QByteArray("00 a\n02 b\n");
        QTest::newRow("not from zero") << QByteArray("01 a\n");
        QTest::newRow("no name") << QByteArray("00\n");
        QTest::newRow("two names") << QByteArray("00 a b\n");
        QTest::newRow("no index") << QByteArray("a\n");
    }
    void malformedTablesAreRefused()
    {
        QFETCH(QByteArray, content);
        QVERIFY_THROWS_EXCEPTION(EConvertError, ImageList::readTable(writeTable(content)));
    }

    void aMissingTableRaisesOpenError()
    {
        // A missing file raises EFOpenError, a different type from the EConvertError raised for
        // bad content.
        QVERIFY_THROWS_EXCEPTION(EFOpenError, ImageList::readTable(dir.filePath(QStringLiteral("none.txt"))));
    }
};

QTEST_MAIN(TestImageList)
#include "tst_imagelist.moc"
