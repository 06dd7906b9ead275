/*
 * Unit tests for the shared helper functions: conversions between time text and hours, text
 * comparison, replacement and splitting, MD5 digests, GUIDs, file sizes, IIf, the reversible text
 * scrambler, finding a widget's parent form, and the identifier generator. Most checks are
 * data-driven, with one row per edge case, and compare exact results. The identifier tests replace
 * the generator's clock through setGerarIDClock and restore the previous clock afterwards, so
 * later tests see the real time. gerarIDThreads runs the generator from four threads at once.
 */
#include "Exceptions.h"
#include "Form.h"
#include "UBLFuncoes.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "uZarvikID.h"

#include <QGroupBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <thread>

class TestFuncoes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void horaTextoParaHoras_data();
    void horaTextoParaHoras();
    void horasParaHoraTexto_data();
    void horasParaHoraTexto();
    void horasParaHoraTextoRefusesNonNumbers();
    void mesmoTexto_data();
    void mesmoTexto();
    void substituirTexto_data();
    void substituirTexto();
    void substituirTodos_data();
    void substituirTodos();
    void substituirTodosStopsEndlessRewriting();
    void quebrarTexto_data();
    void quebrarTexto();
    void gerarMD5_data();
    void gerarMD5();
    void guids();
    void tamanhoArquivo();
    void iif();
    void scramblerRoundTrip_data();
    void scramblerRoundTrip();
    void scramblerSeedsDiffer();
    void scramblerRefusesGarbage_data();
    void scramblerRefusesGarbage();
    void obterFormPai();
    void gerarIDStamp_data();
    void gerarIDStamp();
    void gerarIDShape();
    void gerarIDNeverRepeatsLast();
    void gerarIDThreads();
    void gerarIDUniqueUnderOneStamp();
};

void TestFuncoes::horaTextoParaHoras_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("hours");
    // Each part is a number of hours, minutes and seconds, so " 01 : 30 : 36 " gives 1 + 30/60 +
    // 36/3600 = 1.51. A part that is not a number counts as 0 ("1:xx:30"), and parts after the
    // third are ignored.
    QTest::newRow("1:30") << "1:30" << 1.5;
    QTest::newRow(":30") << ":30" << 0.5;
    QTest::newRow("2") << "2" << 2.0;
    QTest::newRow("1:xx:30") << "1:xx:30" << 1.0 + 30.0 / 3600.0;
    QTest::newRow("blanks") << "   " << 0.0;
    QTest::newRow("empty minutes") << "1::30" << 1.0 + 30.0 / 3600.0;
    QTest::newRow("seconds only") << "::30" << 30.0 / 3600.0;
    QTest::newRow("full") << "125:15:00" << 125.25;
    QTest::newRow("blanks around parts") << " 01 : 30 : 36 " << 1.51;
    QTest::newRow("extra parts ignored") << "1:00:00:99" << 1.0;
    QTest::newRow("negative") << "-1:30" << -1.5;
    // Only the first part may carry a sign. "-30" as minutes is not a number, so it counts as 0
    // and the result is 1.0.
    QTest::newRow("signed part is no number") << "1:-30" << 1.0;
}

void TestFuncoes::horaTextoParaHoras()
{
    QFETCH(QString, text);
    QFETCH(double, hours);
    // Compared with a tolerance, because values like 30/3600 are not exact in binary. The failure
    // message prints 17 digits so the difference is visible.
    QVERIFY2(std::fabs(HoraTextoParaHoras(text) - hours) < 1e-12, qPrintable(QString::number(HoraTextoParaHoras(text), 'g', 17)));
}

void TestFuncoes::horasParaHoraTexto_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.5") << 1.5 << "01:30:00";
    QTest::newRow("125.25") << 125.25 << "125:15:00";
    QTest::newRow("0") << 0.0 << "00:00:00";
    // 1.1 h = 3960 s = 01:06:00. The value is rounded to the millisecond before it is split into
    // fields.
    QTest::newRow("1.1 rounds to the ms") << 1.1 << "01:06:00";
    // 0.9999999 h = 3599999.64 ms, which rounds to 3600000 ms and becomes 01:00:00. In the next
    // row, 0.99999 h = 3599964 ms, whose milliseconds are dropped from the text, leaving 00:59:59.
    QTest::newRow("0.9999999 rounds up") << 0.9999999 << "01:00:00";
    QTest::newRow("0.99999 drops ms") << 0.99999 << "00:59:59";
    QTest::newRow("negative") << -1.5 << "-01:30:00";
    // -1e-9 h rounds to 0 ms, so no minus sign appears.
    QTest::newRow("tiny negative") << -1e-9 << "00:00:00";
}

void TestFuncoes::horasParaHoraTexto()
{
    QFETCH(double, hours);
    QFETCH(QString, text);
    QCOMPARE(HorasParaHoraTexto(hours), text);
    if (hours > 0)
        QCOMPARE(HoraTextoParaHoras(HorasParaHoraTexto(hours)), std::floor(hours * 3600.0 + 0.0005) / 3600.0);
}

void TestFuncoes::horasParaHoraTextoRefusesNonNumbers()
{
    // NaN, both infinities and 1e16 must raise EConvertError instead of producing text.
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY), 1e16})
        QVERIFY_THROWS_EXCEPTION(mv::EConvertError, HorasParaHoraTexto(bad));
}

void TestFuncoes::mesmoTexto_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // Blanks around the text are trimmed and letter case is ignored, accented letters included.
    // Accents are not removed, though, so "acao" and "AÇÃO" differ. Blanks inside the text must
    // match in number.
    QTest::newRow("accents and blanks") << "  ação " << "AÇÃO" << true;
    QTest::newRow("blank and empty") << "   " << "" << true;
    QTest::newRow("different") << "acao" << "AÇÃO" << false;
    QTest::newRow("inner blanks count") << "a b" << "A  B" << false;
}

void TestFuncoes::mesmoTexto()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(MesmoTexto(a, b), same);
}

void TestFuncoes::substituirTexto_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::newRow("points removed") << "a.b.c" << "." << "" << "abc";
    // A single pass: text just inserted is not searched again, so "aa" becomes "aaaa" and not an
    // endless growth.
    QTest::newRow("no re-scan") << "aa" << "a" << "aa" << "aaaa";
    // An empty search string returns the text unchanged.
    QTest::newRow("empty search") << "abc" << "" << "x" << "abc";
    QTest::newRow("case matters") << "aAa" << "A" << "b" << "aba";
    // Matches are taken left to right without overlapping. In "aaa" the match at the start
    // consumes two characters, and the last "a" stays, giving "ba".
    QTest::newRow("overlapping") << "aaa" << "aa" << "b" << "ba";
}

void TestFuncoes::substituirTexto()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QCOMPARE(SubstituirTexto(text, search, replacement), result);
}

void TestFuncoes::substituirTodos_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::newRow("replacement equals search") << "a  b" << " " << " " << "a  b";
    QTest::newRow("empty search") << "a  b" << "" << " " << "a  b";
    // Repeats until no occurrence is left. Six blanks become three, then two, then one.
    QTest::newRow("blanks collapse") << "a      b" << "  " << " " << "a b";
    // "aab" becomes "ab" after the first pass, and that new occurrence is replaced again, giving
    // "b".
    QTest::newRow("re-scans the replacement's neighbours") << "aab" << "ab" << "b" << "b";
    // When the replacement contains the search string, only one pass is made, because repeating
    // would never end.
    QTest::newRow("replacement contains search: one pass") << "aa" << "a" << "aa" << "aaaa";
    QTest::newRow("no occurrence") << "abc" << "x" << "y" << "abc";
}

void TestFuncoes::substituirTodos()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QCOMPARE(SubstituirTodos(text, search, replacement), result);
}

void TestFuncoes::substituirTodosStopsEndlessRewriting()
{
    // "ab" -> "bbaa" always leaves a new "ab" behind: the text would grow forever.
    QVERIFY_THROWS_EXCEPTION(mv::EConvertError, SubstituirTodos(QStringLiteral("aab"), QStringLiteral("ab"), QStringLiteral("bbaa")));
}

void TestFuncoes::quebrarTexto_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("empty item dropped") << QChar(';') << "a;;b" << QStringList{"a", "b"};
    // Blanks before an item are skipped, but blanks after it are kept, as "001 " shows.
    QTest::newRow("leading blanks skipped") << QChar('|') << " 15| 001 |3" << QStringList{"15", "001 ", "3"};
    QTest::newRow("single quotes") << QChar(';') << "'x;y';z" << QStringList{"x;y", "z"};
    QTest::newRow("double quotes") << QChar('|') << "\"a|b\"|c" << QStringList{"a|b", "c"};
    QTest::newRow("separators at the ends") << QChar(';') << ";a;" << QStringList{"a"};
    QTest::newRow("empty text") << QChar(';') << "" << QStringList{};
    QTest::newRow("blank items dropped") << QChar(';') << "  ; a" << QStringList{"a"};
    // A quote with no closing quote takes the rest of the text, separators included, as one item.
    QTest::newRow("unterminated quote takes the rest") << QChar(';') << "a;'b;c" << QStringList{"a", "b;c"};
    QTest::newRow("quoted empty dropped") << QChar(';') << "'';x" << QStringList{"x"};
}

void TestFuncoes::quebrarTexto()
{
    QFETCH(QChar, separator);
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(QuebrarTexto(separator, text), items);
}

void TestFuncoes::gerarMD5_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    // Text made only of blanks gives an empty digest instead of the digest of the blanks.
    QTest::newRow("blanks") << "   " << "";
    QTest::newRow("ABC") << "ABC" << "902FBDD2B1DF0C4F70B4A5D23525E932";
    QTest::newRow("SENHA") << "SENHA" << "85EE0FE4F155A9AF2657D85054AD63CA";
    // Non-blank text is hashed as given, leading blank included, so it differs from the "ABC"
    // digest.
    QTest::newRow("not trimmed") << " ABC" << "124717154995833BBFE38034A798D365";
    // UTF-8 bytes, as the server stores them (Latin-1 would give another digest).
    QTest::newRow("non-ASCII password") << "SENHÃ" << "79FF5DE31A9583FD508B5F9888656EE3";
}

void TestFuncoes::gerarMD5()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(GerarMD5(text), digest);
}

void TestFuncoes::guids()
{
    // Upper-case hexadecimal in the 8-4-4-4-12 braced form. The unformatted variant is the same 32
    // digits without braces or dashes.
    static const QRegularExpression braced(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"));
    static const QRegularExpression bare(QStringLiteral("^[0-9A-F]{32}$"));
    const QString a = GerarGUID();
    QVERIFY2(braced.match(a).hasMatch(), qPrintable(a));
    QVERIFY(a != GerarGUID());
    const QString b = GerarGUIDSemFormatacao();
    QVERIFY2(bare.match(b).hasMatch(), qPrintable(b));
    QVERIFY(b != GerarGUIDSemFormatacao());
}

void TestFuncoes::tamanhoArquivo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString empty = dir.filePath(QStringLiteral("vazio.txt"));
    const QString three = dir.filePath(QStringLiteral("tres.bin"));
    for (const auto& [path, content] : {std::pair{empty, QByteArray()}, std::pair{three, QByteArray("abc")}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // -1 is returned for a missing path, for a folder and for an empty path. An existing empty
    // file gives 0.
    QCOMPARE(TamanhoArquivo(dir.filePath(QStringLiteral("nao-existe"))), qint64(-1));
    QCOMPARE(TamanhoArquivo(empty), qint64(0));
    QCOMPARE(TamanhoArquivo(three), qint64(3));
    QCOMPARE(TamanhoArquivo(dir.path()), qint64(-1));
    QCOMPARE(TamanhoArquivo(QString()), qint64(-1));
}

void TestFuncoes::iif()
{
    // IIf returns a QVariant, so the two branches may have different types.
    QCOMPARE(IIf(true, 1, QStringLiteral("b")), QVariant(1));
    QCOMPARE(IIf(false, 1, QStringLiteral("b")), QVariant(QStringLiteral("b")));
    // IIfVar passes an invalid QVariant through unchanged when its branch is chosen.
    QCOMPARE(IIfVar(true, QVariant(), 2), QVariant());
    QCOMPARE(IIfVar(false, QVariant(), 2), QVariant(2));
}

void TestFuncoes::scramblerRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QString latin;
    for (char16_t c = 1; c < 255; ++c)
        latin += QChar(c);
    QTest::newRow("password") << "SENHA123";
    QTest::newRow("accents") << "ação Ñ ™";
    QTest::newRow("every code 1..254") << latin;
    QTest::newRow("beyond Latin-1") << "日本語 😀 Ω";
    QTest::newRow("NUL and 0xFF") << QString::fromUtf16(u"a\u0000b\u00FFc", 5);
    QTest::newRow("longer than the key") << QString(300, QLatin1Char('Z'));
    QTest::newRow("blanks kept inside") << "  x  ";
}

void TestFuncoes::scramblerRoundTrip()
{
    QFETCH(QString, text);
    const QString scrambled = Criptografar(text);
    QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{2})+$")).match(scrambled).hasMatch());
    // The output is two hex digits per byte. It counts the text's UTF-8 bytes, one extra byte for
    // each NUL and one more byte. For "SENHA123": 2 × (8 + 0 + 1) = 18. For "a\0bÿc": 6 UTF-8
    // bytes, one NUL, plus one, giving 16.
    QCOMPARE(scrambled.size(), 2 * (text.toUtf8().size() + text.count(QChar(0)) + 1));
    // The plain text must not appear inside the output.
    QVERIFY(!scrambled.contains(text));
    QCOMPARE(Descriptografar(scrambled), text);
}

void TestFuncoes::scramblerSeedsDiffer()
{
    // Blank input scrambles to an empty string, and empty input unscrambles to empty.
    QCOMPARE(Criptografar(QStringLiteral("   ")), QString());
    QCOMPARE(Descriptografar(QString()), QString());
    QSet<QString> outputs;
    for (int i = 0; i < 20; ++i) {
        const QString s = Criptografar(QStringLiteral("SENHA"));
        QCOMPARE(Descriptografar(s), QStringLiteral("SENHA"));
        outputs.insert(s);
    }
    // Twenty runs on the same text must not all give the same output, yet each one must decode
    // back to "SENHA".
    QVERIFY(outputs.size() > 1);
}

void TestFuncoes::scramblerRefusesGarbage_data()
{
    QTest::addColumn<QString>("text");
    // Odd length, a non-hex digit or a sign are each refused with EConvertError instead of being
    // decoded.
    QTest::newRow("odd length") << "ABC";
    QTest::newRow("not hexadecimal") << "12G4";
    QTest::newRow("sign inside") << "12+4";
}

void TestFuncoes::scramblerRefusesGarbage()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(mv::EConvertError, Descriptografar(text));
}

void TestFuncoes::obterFormPai()
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    auto* child = new mv::Form;
    auto* box = new QGroupBox(child);
    auto* button = new QPushButton(box);
    (new QVBoxLayout(box))->addWidget(button);
    QMdiSubWindow* sub = area->addSubWindow(child);
    auto* mainButton = new QPushButton(&main);
    QWidget loose;

    // The search climbs the parent chain to the nearest mv::Form, so the button and the group box
    // resolve to child.
    QCOMPARE(ObterFormPai(nullptr), nullptr);
    QCOMPARE(ObterFormPai(button), child);
    QCOMPARE(ObterFormPai(box), child);
    QCOMPARE(ObterFormPai(child), child);
    // The subwindow and a widget placed directly on the main window have no mv::Form above them,
    // so the top-level window is returned. A widget with no parent returns itself, and a null
    // pointer returns null.
    QCOMPARE(ObterFormPai(sub), &main);
    QCOMPARE(ObterFormPai(mainButton), &main);
    QCOMPARE(ObterFormPai(&main), &main);
    QCOMPARE(ObterFormPai(&loose), &loose);
}

void TestFuncoes::gerarIDStamp_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("stamp");
    const QTime midnight(0, 0);
    // The stamp counts from midnight on 2012-04-01, which gives "0". A moment before that clamps
    // to the same "0".
    QTest::newRow("epoch") << QDateTime(QDate(2012, 4, 1), midnight) << "0";
    QTest::newRow("one ms later") << QDateTime(QDate(2012, 4, 1), QTime(0, 0, 0, 1)) << "B";
    QTest::newRow("one day later") << QDateTime(QDate(2012, 4, 2), midnight) << "M0ANUO";
    QTest::newRow("2024, nine digits") << QDateTime(QDate(2024, 6, 15), QTime(12, 0, 0, 345)) << "2GU49HJGL";
    QTest::newRow("before the epoch clamps") << QDateTime(QDate(2012, 3, 31), QTime(23, 59, 59, 999)) << "0";
}

void TestFuncoes::gerarIDStamp()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, stamp);
    QCOMPARE(GerarIDCarimbo(moment), stamp);
    // The clock is replaced so that GerarID uses the row's moment, then restored at once. The
    // identifier is always 15 characters and begins with the stamp.
    const auto previous = setGerarIDClock([moment] { return moment; });
    const QString id = GerarID();
    setGerarIDClock(previous);
    QCOMPARE(id.size(), 15);
    QCOMPARE(id.left(stamp.size()), stamp);
}

void TestFuncoes::gerarIDShape()
{
    const QString alphabet = QString::fromLatin1(ZarvikIDAlfabeto);
    // The alphabet has 34 characters and leaves out W and Y. Every character of every identifier
    // must come from it.
    QCOMPARE(alphabet.size(), 34);
    QVERIFY(!alphabet.contains(QLatin1Char('W')) && !alphabet.contains(QLatin1Char('Y')));
    QSet<QChar> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = GerarID();
        QCOMPARE(id.size(), 15);
        for (QChar c : id) {
            QVERIFY2(alphabet.contains(c), qPrintable(id));
            seen.insert(c);
        }
    }
    // The random tail draws from the whole alphabet.
    QCOMPARE(seen.size(), 34);

    // 86.4 µs is below the clock's millisecond; one millisecond is 11 units apart.
    QDateTime t(QDate(2025, 1, 1), QTime(10, 0, 0, 0));
    const auto previous = setGerarIDClock([&t] { return t; });
    const QString first = GerarID();
    t = t.addMSecs(1);
    const QString second = GerarID();
    setGerarIDClock(previous);
    // The first nine characters hold the stamp for 2025, so moving one millisecond changes them.
    QVERIFY(first.left(9) != second.left(9));
}

void TestFuncoes::gerarIDNeverRepeatsLast()
{
    const QDateTime fixed(QDate(2025, 1, 1), QTime(10, 0));
    const auto previous = setGerarIDClock([fixed] { return fixed; });
    // The clock is fixed, so every identifier shares one stamp. Each must still differ from the
    // one generated just before it.
    QString last = GerarID();
    for (int i = 0; i < 5000; ++i) {
        const QString id = GerarID();
        QVERIFY(id != last);
        last = id;
    }
    setGerarIDClock(previous);
}

void TestFuncoes::gerarIDThreads()
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2500;
    std::vector<QStringList> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&results, t] {
            for (int i = 0; i < kPerThread; ++i)
                results[t].append(GerarID());
        });
    for (auto& th : threads)
        th.join();
    QSet<QString> all;
    for (const QStringList& list : results)
        for (const QString& id : list)
            all.insert(id);
    QCOMPARE(all.size(), kThreads * kPerThread);
}

// A far date leaves three random characters after the stamp (39,304 draws): thousands of
// identifiers under one stamp would meet again by chance if nothing kept them apart.
void TestFuncoes::gerarIDUniqueUnderOneStamp()
{
    const QDateTime far(QDate(200000, 1, 1), QTime(0, 0));
    // A 12-character stamp leaves 15 − 12 = 3 random characters.
    QCOMPARE(GerarIDCarimbo(far).size(), 12);
    const auto previous = setGerarIDClock([far] { return far; });
    QSet<QString> ids;
    for (int i = 0; i < 5000; ++i)
        ids.insert(GerarID());
    setGerarIDClock(previous);
    // 5000 draws from 39304 values would almost surely repeat if chosen at random alone, so all
    // 5000 being distinct shows the generator keeps them apart.
    QCOMPARE(ids.size(), 5000);
}

QTEST_MAIN(TestFuncoes)
#include "tst_funcoes.moc"
