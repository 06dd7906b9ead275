/*
 * Tests Localizer, which reads sectioned key=value text encoded as Windows-1252 and maps keys to
 * strings for the selected section. The bytes arrive through load, here fed from a QBuffer by
 * loadBytes, or through loadFile. setActive and setLanguageIndex then decide what text returns.
 * When the localizer is inactive, has no sections or lacks the key, text returns the fallback
 * given by the caller. tr_builtin goes through the localizer registered with setApplication and
 * falls back in the same way once that localizer is destroyed.
 */
#include "Exceptions.h"
#include "Localizer.h"

#include <QBuffer>
#include <QtTest>

using namespace mv;

namespace {

void loadBytes(Localizer& localizer, const QByteArray& bytes)
{
    // The buffer is destroyed on return, so the tests rely on load having read all of it.
    QBuffer buffer;
    buffer.setData(bytes);
    localizer.load(buffer);
}

} // namespace

class TestLocalizer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesWindows1252_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Abc 1") << QStringLiteral("Abc 1");
        // Bytes from 0xA0 up keep their value as the code point, as the expected text shows.
        QTest::newRow("latin-1 range") << QByteArray("A\xE7\xE3o \xC9") << QStringLiteral("Ação É");
        QTest::newRow("ellipsis 0x85") << QByteArray("Aguarde\x85") << QStringLiteral("Aguarde…");
        QTest::newRow("euro and quotes") << QByteArray("\x80 \x93x\x94 \x96") << QStringLiteral("€ “x” –");
        // A byte the code page leaves unassigned becomes the code point of the same value, here
        // 0x81 to U+0081.
        QTest::newRow("unassigned byte keeps its code point") << QByteArray("\x81") << QString(QChar(0x81));
        QTest::newRow("0x9F and 0xFF") << QByteArray("\x9F\xFF") << QStringLiteral("Ÿÿ");
    }
    void decodesWindows1252()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Localizer::decodeWindows1252(bytes), text);
    }

    void readsRowsOfTheSection()
    {
        Localizer l;
        // The rows cover CRLF and LF endings, quotes inside a quoted value, an empty quoted value,
        // spaces around the key, an unquoted value and a line with no equals sign, which is
        // skipped.
        loadBytes(l, "[1046]\r\n"
                     "cxSNaoSim=\"N\xE3o\"\r\n"
                     "cxSAguarde=\"Aguarde\x85\"\r\n"
                     "cxSQuoted=\"Clique em \"Ok\"\"\r\n"
                     "cxSEmpty=\"\"\r\n"
                     "  cxSSpaced =\"x\"\r\n"
                     "cxSPlain=sem aspas\r\n"
                     "cxSUnix=\"lf only\"\n"
                     "linha sem igual\r\n");
        l.setActive(true);
        QCOMPARE(l.languageCount(), 1);
        QCOMPARE(l.languageName(0), QStringLiteral("1046"));
        QCOMPARE(l.text(u"cxSNaoSim", u"No"), QStringLiteral("Não"));
        QCOMPARE(l.text(u"cxSAguarde", u"Wait"), QStringLiteral("Aguarde…"));
        // Only the outer pair of quotes is stripped, so the quotes around Ok remain.
        QCOMPARE(l.text(u"cxSQuoted", u"-"), QStringLiteral("Clique em \"Ok\""));
        // An empty value is a real entry, so it wins over the fallback.
        QCOMPARE(l.text(u"cxSEmpty", u"fallback"), QString());
        QCOMPARE(l.text(u"cxSSpaced", u"-"), QStringLiteral("x"));
        QCOMPARE(l.text(u"cxSPlain", u"-"), QStringLiteral("sem aspas"));
        QCOMPARE(l.text(u"cxSUnix", u"-"), QStringLiteral("lf only"));
        // A key absent from the section gives the fallback.
        QCOMPARE(l.text(u"cxSMissing", u"Fallback"), QStringLiteral("Fallback"));
    }

    void rowsBeforeAnySectionAreIgnored()
    {
        Localizer l;
        // A row before the first section header belongs to no language and is dropped.
        loadBytes(l, "orphan=\"x\"\r\n[1046]\r\nname=\"y\"\r\n");
        l.setActive(true);
        QCOMPARE(l.text(u"orphan", u"none"), QStringLiteral("none"));
        QCOMPARE(l.text(u"name", u"none"), QStringLiteral("y"));
    }

    void languageIndexIsClamped_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << 0 << QStringLiteral("Save");
        QTest::newRow("second") << 1 << QStringLiteral("Gravar");
        // Indexes are clamped into 0 to languageCount() - 1 instead of being refused.
        QTest::newRow("past the end → last") << 7 << QStringLiteral("Gravar");
        QTest::newRow("negative → first") << -3 << QStringLiteral("Save");
    }
    void languageIndexIsClamped()
    {
        QFETCH(int, requested);
        QFETCH(QString, expected);
        Localizer l;
        loadBytes(l, "[1033]\r\nbtn=\"Save\"\r\n[1046]\r\nbtn=\"Gravar\"\r\n");
        l.setActive(true);
        l.setLanguageIndex(requested);
        QCOMPARE(l.text(u"btn", u"?"), expected);
    }

    void oneSectionAndIndexOneSelectsIt()
    {
        Localizer l;
        loadBytes(l, "[1046]\r\nbtn=\"Gravar\"\r\n");
        // With one section, index 1 reads back as 0, so the only section is the one used.
        l.setLanguageIndex(1);
        l.setActive(true);
        QCOMPARE(l.languageIndex(), 0);
        QCOMPARE(l.text(u"btn", u"Save"), QStringLiteral("Gravar"));
    }

    void inactiveOrEmptyGivesTheFallback()
    {
        Localizer empty;
        // With no sections there is nothing to select, and text gives the fallback.
        empty.setLanguageIndex(1);
        empty.setActive(true);
        QCOMPARE(empty.text(u"btn", u"Save"), QStringLiteral("Save"));

        Localizer l;
        loadBytes(l, "[1046]\r\nbtn=\"Gravar\"\r\n");
        // Loaded but not yet active, so the fallback is still returned.
        QCOMPARE(l.text(u"btn", u"Save"), QStringLiteral("Save"));
        QSignalSpy changed(&l, &Localizer::changed);
        l.setActive(true);
        // Turning the localizer on emits changed once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(l.text(u"btn", u"Save"), QStringLiteral("Gravar"));
        l.setActive(false);
        QCOMPARE(l.text(u"btn", u"Save"), QStringLiteral("Save"));
    }

    void builtinTextsFollowTheApplicationLocalizer()
    {
        // No application localizer is registered yet, so the fallback comes back.
        QCOMPARE(tr_builtin(u"btn", u"Save"), QStringLiteral("Save"));
        {
            Localizer l;
            loadBytes(l, "[1046]\r\nbtn=\"Gravar\"\r\n");
            l.setActive(true);
            Localizer::setApplication(&l);
            QCOMPARE(tr_builtin(u"btn", u"Save"), QStringLiteral("Gravar"));
            QCOMPARE(tr_builtin(u"other", u"Other"), QStringLiteral("Other"));
        }
        // A destroyed localizer is forgotten, not dereferenced.
        QCOMPARE(Localizer::application(), nullptr);
        QCOMPARE(tr_builtin(u"btn", u"Save"), QStringLiteral("Save"));
    }

    void missingFileRaisesOpenError()
    {
        Localizer l;
        // A missing resource path raises EFOpenError and leaves no languages loaded.
        QVERIFY_THROWS_EXCEPTION(EFOpenError, l.loadFile(QStringLiteral(":/no/such/resource")));
        QCOMPARE(l.languageCount(), 0);
    }
};

QTEST_MAIN(TestLocalizer)
#include "tst_localizer.moc"
