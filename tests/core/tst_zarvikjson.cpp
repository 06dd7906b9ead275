/*
 * Exercises TZarvikJSon end to end. Files travel as a three-element JSON array of decimal byte
 * text, byte count and name, and are written back under a destination folder. Text parsers return
 * an optional object or array, and streams and object files use Windows-1252. TJSonMarshallable
 * objects are marshalled as type, id and fields. initTestCase must run first, because it registers
 * the two sample classes under the qualified names that unmarshalling looks up; the slots share
 * one temporary folder and keep apart by the subfolder names each picks.
 */
#include "DateTimeValue.h"
#include "Exceptions.h"
#include "TestFiles.h"
#include "Zarvik.JSon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using testing::contentOf;
using testing::writeFile;

namespace {

// A transfer object with one field of every kind the marshaller knows.
class TAmostra : public TJSonMarshallable {
public:
    QString FNome;
    int FCodigo = 0;
    qint64 FTotal = 0;
    double FPeso = 0;
    bool FAtivo = false;
    QDateTime FMomento;
    QDate FData;
    QTime FHora;
    QByteArray FArquivo;

    QString QualifiedClassName() const override { return QStringLiteral("Zarvik.Teste.TAmostra"); }
    // Binds each member under its own name, so a marshalled TAmostra carries these nine keys in
    // fields.
    void DefineFields(TJSonFields& f) override
    {
        f.field(QStringLiteral("FNome"), FNome);
        f.field(QStringLiteral("FCodigo"), FCodigo);
        f.field(QStringLiteral("FTotal"), FTotal);
        f.field(QStringLiteral("FPeso"), FPeso);
        f.field(QStringLiteral("FAtivo"), FAtivo);
        f.field(QStringLiteral("FMomento"), FMomento);
        f.field(QStringLiteral("FData"), FData);
        f.field(QStringLiteral("FHora"), FHora);
        f.field(QStringLiteral("FArquivo"), FArquivo);
    }
};

// A registered class with no fields, used where a well-formed object of the wrong class must be
// refused.
class TOutra : public TJSonMarshallable {
public:
    QString QualifiedClassName() const override { return QStringLiteral("Zarvik.Teste.TOutra"); }
    void DefineFields(TJSonFields&) override {}
};

// Text that is not an array gives an empty QJsonArray, as QJsonDocument::array does.
QJsonArray parseArray(const char* json)
{
    return QJsonDocument::fromJson(json).array();
}

} // namespace

class TestZarvikJSon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fileArrayRoundTrip_data();
    void fileArrayRoundTrip();
    void fileArrayExplicitNameWins();
    void fileArrayRefusesBadInput_data();
    void fileArrayRefusesBadInput();
    void fileArrayNameIsMadeSafe_data();
    void fileArrayNameIsMadeSafe();
    void fileErrors();
    void parsers_data();
    void parsers();
    void parsersKeepAccents();
    void streamsAreWindows1252();
    void marshallingForm();
    void marshallingRoundTrip();
    void dateTimesAsDays_data();
    void dateTimesAsDays();
    void unmarshallingErrors_data();
    void unmarshallingErrors();
    void missingMembersKeepDefaults();
    void objectLists();
    void objectFileIsWindows1252();

private:
    QTemporaryDir m_dir;
};

void TestZarvikJSon::initTestCase()
{
    QVERIFY(m_dir.isValid());
    TZarvikJSon::RegisterClass(QStringLiteral("Zarvik.Teste.TAmostra"), [] { return std::make_unique<TAmostra>(); });
    TZarvikJSon::RegisterClass(QStringLiteral("Zarvik.Teste.TOutra"), [] { return std::make_unique<TOutra>(); });
}

void TestZarvikJSon::fileArrayRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // element 0, when worth checking

    // The row with all 256 byte values skips the text check and relies on size, name and the
    // written bytes.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Element 0 is the decimal value of each byte joined with ", ": "ABC" gives "65, 66, 67". An
    // empty file gives an empty string, and a null text skips the check.
    QTest::newRow("three bytes") << "abc.bin" << QByteArray("ABC") << "65, 66, 67";
    QTest::newRow("empty file") << "vazio.txt" << QByteArray() << "";
    QTest::newRow("every byte value") << "todos.bin" << all << QString();
    QTest::newRow("accented name") << QStringLiteral("inspeção ÇÃ.txt") << QByteArray("\x25\x50", 2) << "37, 80";
}

void TestZarvikJSon::fileArrayRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString source = m_dir.filePath(QStringLiteral("origem/") + name);
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("origem"))));
    writeFile(source, bytes);

    // The array is the byte text, the byte count and the bare file name, without its folder.
    const QJsonArray array = TZarvikJSon::FileToJSonFile(source);
    QCOMPARE(array.size(), 3);
    // Null and empty differ here: the empty file's row still checks for an empty element 0.
    if (!text.isNull())
        QCOMPARE(array.at(0).toString(), text);
    QCOMPARE(array.at(1).toInteger(), qint64(bytes.size()));
    QCOMPARE(array.at(2).toString(), name);

    // through its JSON text, as it travels, into folders that do not exist yet
    const auto back = TZarvikJSon::StringToJSonArray(TZarvikJSon::JSonArrayToString(array));
    QVERIFY(back);
    const QString dest = m_dir.filePath(QStringLiteral("destino/a/b"));
    // An empty name argument selects the name carried in element 2, and the missing folders a and
    // b are created.
    TZarvikJSon::JSonFileToFile(*back, dest, QString());
    QCOMPARE(contentOf(QDir(dest).filePath(name)), bytes);

    // an existing file is replaced, and a program it was does not stay one
    const QString target = QDir(dest).filePath(name);
    // The old content is longer than most rows' bytes, so a rewrite that did not truncate would
    // leave its tail and fail the compare.
    writeFile(target, "conteúdo antigo e mais longo");
    // Both execute bits are set first, so the check below shows that the rewrite drops them.
    QVERIFY(QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeOther));
    TZarvikJSon::JSonFileToFile(*back, dest, QString());
    QCOMPARE(contentOf(target), bytes);
    QVERIFY(!(QFile::permissions(target) & (QFileDevice::ExeOwner | QFileDevice::ExeOther)));
}

// An explicit name overrides the carried one, and blanks around byte items are accepted: "1,2,  3"
// with count 3 writes bytes 1, 2 and 3 as copia.bin, and no servidor.bin appears.
void TestZarvikJSon::fileArrayExplicitNameWins()
{
    const QString dest = m_dir.filePath(QStringLiteral("explicito"));
    TZarvikJSon::JSonFileToFile(parseArray(R"(["1,2,  3", 3, "servidor.bin"])"), dest, QStringLiteral("copia.bin"));
    QCOMPARE(contentOf(QDir(dest).filePath(QStringLiteral("copia.bin"))), QByteArray("\x01\x02\x03", 3));
    QVERIFY(!QFile::exists(QDir(dest).filePath(QStringLiteral("servidor.bin"))));
}

// Each row breaks one rule: the items must match the count, each must be a decimal from 0 to 255,
// the array must have exactly three elements, the count must be a whole non-negative number, and
// the bytes must come as text.
void TestZarvikJSon::fileArrayRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("fewer bytes than the count") << QByteArray(R"(["65, 66", 3, "x.bin"])");
    QTest::newRow("more bytes than the count") << QByteArray(R"(["65, 66, 67, 68", 3, "x.bin"])");
    QTest::newRow("no bytes for a count") << QByteArray(R"(["", 2, "x.bin"])");
    QTest::newRow("byte above 255") << QByteArray(R"(["65, 256, 67", 3, "x.bin"])");
    QTest::newRow("negative byte") << QByteArray(R"(["65, -1, 67", 3, "x.bin"])");
    QTest::newRow("not a number") << QByteArray(R"(["65, 6a, 67", 3, "x.bin"])");
    QTest::newRow("empty item") << QByteArray(R"(["65, , 67", 3, "x.bin"])");
    QTest::newRow("two elements") << QByteArray(R"(["65", 1])");
    QTest::newRow("four elements") << QByteArray(R"(["65", 1, "x.bin", 0])");
    QTest::newRow("count as text") << QByteArray(R"(["65", "1", "x.bin"])");
    QTest::newRow("fractional count") << QByteArray(R"(["65", 1.5, "x.bin"])");
    QTest::newRow("negative count") << QByteArray(R"(["", -1, "x.bin"])");
    QTest::newRow("bytes as array") << QByteArray(R"([[65], 1, "x.bin"])");
}

void TestZarvikJSon::fileArrayRefusesBadInput()
{
    QFETCH(QByteArray, json);
    const QString dest = m_dir.filePath(QStringLiteral("ruim"));
    // Each bad array raises EConvertError, and no file appears.
    QVERIFY_THROWS_EXCEPTION(mv::EConvertError,
                             TZarvikJSon::JSonFileToFile(QJsonDocument::fromJson(json).array(), dest, QString()));
    QVERIFY(!QFile::exists(QDir(dest).filePath(QStringLiteral("x.bin"))));
}

// Only the last path component is kept, for either kind of slash, and control characters are
// dropped. A name with nothing left, such as "..", a trailing slash or an empty string, is
// refused.
void TestZarvikJSon::fileArrayNameIsMadeSafe_data()
{
    QTest::addColumn<QString>("carried");
    QTest::addColumn<QString>("written"); // empty: refused
    QTest::newRow("parent folders") << "../../x" << "x";
    QTest::newRow("windows folders") << "..\\..\\x" << "x";
    QTest::newRow("absolute path") << "/etc/passwd" << "passwd";
    QTest::newRow("control characters") << QStringLiteral("a\u0001b\nc.txt") << "abc.txt";
    // A leading colon is kept, so the file is written under that exact name.
    QTest::newRow("resource-like name") << ":x.bin" << ":x.bin";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("trailing slash") << "pasta/" << "";
    QTest::newRow("empty") << "" << "";
}

void TestZarvikJSon::fileArrayNameIsMadeSafe()
{
    QFETCH(QString, carried);
    QFETCH(QString, written);
    // A fresh folder for each row, so the listings below see only what this row wrote.
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("alvo"));
    const QJsonArray array{QStringLiteral("7"), 1, carried};
    if (written.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(mv::EConvertError, TZarvikJSon::JSonFileToFile(array, dest, QString()));
        return;
    }
    TZarvikJSon::JSonFileToFile(array, dest, QString());
    QCOMPARE(QDir(dest).entryList(QDir::Files | QDir::Hidden), QStringList{written});
    // Nothing lands beside the destination: the row's folder holds only alvo, even for names with
    // parent-folder parts.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("alvo")});
}

// A missing source raises EFOpenError for both bytes and objects. A path under /proc that cannot
// be created raises EFCreateError, even for an empty byte file.
void TestZarvikJSon::fileErrors()
{
    QVERIFY_THROWS_EXCEPTION(mv::EFOpenError, TZarvikJSon::FileToJSonFile(m_dir.filePath(QStringLiteral("nao-existe"))));
    QVERIFY_THROWS_EXCEPTION(mv::EFOpenError, TZarvikJSon::FileToObject(m_dir.filePath(QStringLiteral("nao-existe"))));
    TAmostra a;
    QVERIFY_THROWS_EXCEPTION(mv::EFCreateError, TZarvikJSon::ObjectToFile(QStringLiteral("/proc/zm-nao/a.json"), a));
    QVERIFY_THROWS_EXCEPTION(mv::EFCreateError,
                             TZarvikJSon::JSonFileToFile(QJsonArray{QString(), 0, QStringLiteral("a")},
                                                         QStringLiteral("/proc/zm-nao"), QString()));
}

// For each parser the column gives a value, an empty optional or EInvalidCast. Valid JSON of the
// other kind, or a bare number or string, throws, while text that is not one valid document gives
// no value.
void TestZarvikJSon::parsers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("object"); // "object", "null" or "cast"
    QTest::addColumn<QString>("array");
    QTest::newRow("object") << R"({"a":1})" << "object" << "cast";
    QTest::newRow("array") << "[1]" << "cast" << "array";
    QTest::newRow("number") << "1" << "cast" << "cast";
    QTest::newRow("string") << R"("x")" << "cast" << "cast";
    QTest::newRow("not json") << "xx" << "null" << "null";
    QTest::newRow("empty") << "" << "null" << "null";
    QTest::newRow("two values") << "[1],[2]" << "null" << "null";
    QTest::newRow("truncated") << R"({"a":)" << "null" << "null";
}

void TestZarvikJSon::parsers()
{
    QFETCH(QString, text);
    QFETCH(QString, object);
    QFETCH(QString, array);
    if (object == QLatin1String("cast"))
        QVERIFY_THROWS_EXCEPTION(mv::EInvalidCast, TZarvikJSon::StringToJSonObject(text));
    else
        QCOMPARE(TZarvikJSon::StringToJSonObject(text).has_value(), object == QLatin1String("object"));
    if (array == QLatin1String("cast"))
        QVERIFY_THROWS_EXCEPTION(mv::EInvalidCast, TZarvikJSon::StringToJSonArray(text));
    else
        QCOMPARE(TZarvikJSon::StringToJSonArray(text).has_value(), array == QLatin1String("array"));
}

void TestZarvikJSon::parsersKeepAccents()
{
    for (const QString& text : {QStringLiteral(R"([{"FTarefaTitulo":"INSPEÇÃO"}])"),
                                QStringLiteral(R"([{"FTarefaTitulo":"INSPE\u00C7\u00C3O"}])")}) {
        const auto array = TZarvikJSon::StringToJSonArray(text);
        QVERIFY(array);
        QCOMPARE(array->at(0).toObject().value(QStringLiteral("FTarefaTitulo")).toString(), QStringLiteral("INSPEÇÃO"));
    }
    const auto object = TZarvikJSon::StringToJSonObject(QStringLiteral(R"({"t":"ação €"})"));
    QVERIFY(object);
    QCOMPARE(TZarvikJSon::JSonObjectToString(*object), QStringLiteral(R"({"t":"ação €"})"));
}

void TestZarvikJSon::streamsAreWindows1252()
{
    // The stream holds one Windows-1252 byte per character and starts at position 0.
    const auto stream = TZarvikJSon::StringToStream(QStringLiteral("ÇÃ€"));
    QCOMPARE(stream->data(), QByteArray("\xC7\xC3\x80"));
    QCOMPARE(stream->pos(), 0);
    // StreamToString reads from the start, whatever the stream's position.
    stream->seek(2);
    QCOMPARE(TZarvikJSon::StreamToString(stream.get()), QStringLiteral("ÇÃ€"));
    QCOMPARE(TZarvikJSon::StreamToString(static_cast<QIODevice*>(nullptr)), QString());
    // what the code page lacks becomes "?"
    QCOMPARE(TZarvikJSon::StringToStream(QStringLiteral("a中b"))->data(), QByteArray("a?b"));
}

// The object holds exactly fields, id and type, listed in the sorted order that QJsonObject::keys
// uses; a lone object gets id 1.
void TestZarvikJSon::marshallingForm()
{
    TAmostra a;
    a.FNome = QStringLiteral("JOÃO");
    a.FCodigo = 211;
    a.FArquivo = QByteArray("\x00\xFF\x10", 3);
    const QJsonObject json = TZarvikJSon::ObjectToJSonObject(a);
    QCOMPARE(json.keys(), (QStringList{QStringLiteral("fields"), QStringLiteral("id"), QStringLiteral("type")}));
    QCOMPARE(json.value(QStringLiteral("type")).toString(), QStringLiteral("Zarvik.Teste.TAmostra"));
    QCOMPARE(json.value(QStringLiteral("id")).toInteger(), 1);
    const QJsonObject fields = json.value(QStringLiteral("fields")).toObject();
    QCOMPARE(fields.size(), 9);
    QCOMPARE(fields.value(QStringLiteral("FNome")), QJsonValue(QStringLiteral("JOÃO")));
    // Integers are written as JSON numbers, not as text.
    QVERIFY(fields.value(QStringLiteral("FCodigo")).isDouble());
    QCOMPARE(fields.value(QStringLiteral("FCodigo")).toInteger(), 211);
    QCOMPARE(fields.value(QStringLiteral("FAtivo")), QJsonValue(false));
    // Bytes become base64 text, and an unset date-time becomes 0.0.
    QCOMPARE(fields.value(QStringLiteral("FArquivo")), QJsonValue(QStringLiteral("AP8Q")));
    QCOMPARE(fields.value(QStringLiteral("FMomento")), QJsonValue(0.0));
}

void TestZarvikJSon::marshallingRoundTrip()
{
    TAmostra a;
    // Quotes and a backslash must survive escaping.
    a.FNome = QStringLiteral("inspeção \"final\" \\ ok");
    a.FCodigo = -7;
    a.FTotal = Q_INT64_C(9007199254740993); // past 2^53
    a.FPeso = 3.25;
    a.FAtivo = true;
    a.FMomento = QDateTime(QDate(2026, 3, 15), QTime(8, 30, 15, 250));
    a.FData = QDate(1900, 2, 28);
    a.FHora = QTime(23, 59, 59, 999);
    for (int b = 0; b < 256; ++b)
        a.FArquivo.append(char(b));

    const auto back = TZarvikJSon::StringToObject<TAmostra>(TZarvikJSon::ObjectToString(a));
    QVERIFY(back);
    QCOMPARE(back->FNome, a.FNome);
    QCOMPARE(back->FCodigo, a.FCodigo);
    QCOMPARE(back->FTotal, a.FTotal);
    QCOMPARE(back->FPeso, a.FPeso);
    QCOMPARE(back->FAtivo, true);
    // Date-times come back as naive values with the same wall clock.
    QCOMPARE(back->FMomento, mv::data::asNaive(a.FMomento));
    QCOMPARE(back->FData, a.FData);
    QCOMPARE(back->FHora, a.FHora);
    QCOMPARE(back->FArquivo, a.FArquivo);
}

// Date-times are written as days since 1899-12-30 plus the time as a fraction of a day. Noon on
// that day is 0.5, and 2026-03-15 08:30 is 46096 plus 8.5/24, about 46096.354. Before the epoch
// the day number is negative and the fraction is subtracted from it, so 06:00 on 1899-12-29 gives
// -1.25 rather than -0.75. An invalid date-time gives 0.0.
void TestZarvikJSon::dateTimesAsDays_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<double>("days");
    QTest::newRow("epoch noon") << QDateTime(QDate(1899, 12, 30), QTime(12, 0)) << 0.5;
    QTest::newRow("2026-03-15 08:30") << QDateTime(QDate(2026, 3, 15), QTime(8, 30)) << 46096.0 + 8.5 / 24;
    QTest::newRow("before the epoch") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("no date") << QDateTime() << 0.0;
}

void TestZarvikJSon::dateTimesAsDays()
{
    QFETCH(QDateTime, moment);
    QFETCH(double, days);
    TAmostra a;
    a.FMomento = moment;
    const QJsonObject fields = TZarvikJSon::ObjectToJSonObject(a).value(QStringLiteral("fields")).toObject();
    // The compare allows 1e-9 because 8.5/24 has no exact double.
    QVERIFY(qAbs(fields.value(QStringLiteral("FMomento")).toDouble() - days) < 1e-9);
    const auto back = TZarvikJSon::StringToObject<TAmostra>(TZarvikJSon::ObjectToString(a));
    // Each value, the no-date row included, must read back as the naive form of what was written.
    QCOMPARE(back->FMomento, mv::data::asNaive(moment));
}

// An unknown type raises EClassNotFound. A well-formed object of another registered class raises
// EInvalidCast in the typed form. A member of the wrong JSON kind, or out of range, raises
// EConvertError: 4294967296 is 2^32, past int, and 1.5 is more than a whole day for a time.
void TestZarvikJSon::unmarshallingErrors_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown class") << R"({"type":"Zarvik.Nada.TX","id":1,"fields":{}})" << "EClassNotFound";
    QTest::newRow("no type") << R"({"id":1,"fields":{}})" << "EConvertError";
    QTest::newRow("fields not an object") << R"({"type":"Zarvik.Teste.TAmostra","id":1,"fields":[]})" << "EConvertError";
    QTest::newRow("string field given a number") << R"({"type":"Zarvik.Teste.TAmostra","fields":{"FNome":1}})"
                                                 << "EConvertError";
    QTest::newRow("integer field given text") << R"({"type":"Zarvik.Teste.TAmostra","fields":{"FCodigo":"1"}})"
                                              << "EConvertError";
    QTest::newRow("integer field given a fraction") << R"({"type":"Zarvik.Teste.TAmostra","fields":{"FCodigo":1.5}})"
                                                    << "EConvertError";
    QTest::newRow("integer out of range") << R"({"type":"Zarvik.Teste.TAmostra","fields":{"FCodigo":4294967296}})"
                                          << "EConvertError";
    QTest::newRow("bad base64") << R"({"type":"Zarvik.Teste.TAmostra","fields":{"FArquivo":"@@"}})" << "EConvertError";
    QTest::newRow("time past a day") << R"({"type":"Zarvik.Teste.TAmostra","fields":{"FHora":1.5}})" << "EConvertError";
    QTest::newRow("another class for the typed form") << R"({"type":"Zarvik.Teste.TOutra","id":1,"fields":{}})"
                                                      << "EInvalidCast";
}

// Any other exception escapes and fails the slot, and a call that throws nothing reaches QFAIL.
void TestZarvikJSon::unmarshallingErrors()
{
    QFETCH(QString, json);
    QFETCH(QString, error);
    try {
        TZarvikJSon::StringToObject<TAmostra>(json);
        QFAIL("no error");
    } catch (const mv::EClassNotFound&) {
        QCOMPARE(error, QStringLiteral("EClassNotFound"));
    } catch (const mv::EConvertError&) {
        QCOMPARE(error, QStringLiteral("EConvertError"));
    } catch (const mv::EInvalidCast&) {
        QCOMPARE(error, QStringLiteral("EInvalidCast"));
    }
}

// Text that does not parse and an empty optional both give no object. A null member keeps its
// default, an undefined member is ignored, and absent members stay as constructed.
void TestZarvikJSon::missingMembersKeepDefaults()
{
    QVERIFY(!TZarvikJSon::StringToObject(QStringLiteral("garbage")));
    QVERIFY(!TZarvikJSon::JSonObjectToObject(std::nullopt));
    const auto a = TZarvikJSon::StringToObject<TAmostra>(
        QStringLiteral(R"({"type":"Zarvik.Teste.TAmostra","id":1,"fields":{"FNome":"X","FCodigo":null,"FExtra":5}})"));
    QVERIFY(a);
    QCOMPARE(a->FNome, QStringLiteral("X"));
    QCOMPARE(a->FCodigo, 0);
    QVERIFY(a->FArquivo.isEmpty());
    QVERIFY(!a->FMomento.isValid());
}

// An array of marshalled objects becomes a list in array order. Text that does not parse gives an
// empty list, but an element that is not an object raises EInvalidCast.
void TestZarvikJSon::objectLists()
{
    const auto list = TZarvikJSon::JSonArrayStringToObjectList<TAmostra>(QStringLiteral(
        R"([{"type":"Zarvik.Teste.TAmostra","id":1,"fields":{"FNome":"INSPE\u00C7\u00C3O","FCodigo":1}},)"
        R"({"type":"Zarvik.Teste.TAmostra","id":2,"fields":{"FNome":"B","FCodigo":2}}])"));
    QCOMPARE(list.size(), std::size_t(2));
    QCOMPARE(list[0]->FNome, QStringLiteral("INSPEÇÃO"));
    QCOMPARE(list[1]->FCodigo, 2);
    QVERIFY(TZarvikJSon::JSonArrayStringToObjectList<TAmostra>(QStringLiteral("nada")).empty());
    QVERIFY_THROWS_EXCEPTION(mv::EInvalidCast, TZarvikJSon::JSonArrayStringToObjectList<TAmostra>(QStringLiteral("[1]")));
}

// ObjectToFile writes Windows-1252 with no byte-order mark, so the file starts with the brace and
// Ã and € take one byte each; FileToObject reads the same encoding back.
void TestZarvikJSon::objectFileIsWindows1252()
{
    TAmostra a;
    a.FNome = QStringLiteral("JOÃO €");
    const QString path = m_dir.filePath(QStringLiteral("amostra.json"));
    TZarvikJSon::ObjectToFile(path, a);
    const QByteArray bytes = contentOf(path);
    QVERIFY(bytes.startsWith('{'));
    QVERIFY(bytes.contains("\"JO\xC3O \x80\""));
    const auto back = TZarvikJSon::FileToObject<TAmostra>(path);
    QVERIFY(back);
    QCOMPARE(back->FNome, a.FNome);
}

QTEST_GUILESS_MAIN(TestZarvikJSon)
#include "tst_zarvikjson.moc"
