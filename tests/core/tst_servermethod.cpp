#include "Exceptions.h"
#include "SqlConnection.h"
#include "StandInServer.h"
#include "Zarvik.JSon.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using mv::net::Param;
using mv::net::ParamDir;
using mv::net::ParamType;

// Registers ParamType with Qt's meta-type system so QTest::addColumn and QFETCH can carry it
// inside the QVariant rows of the data tables.
Q_DECLARE_METATYPE(ParamType)

namespace {

// typedReaders checks that GetReturnParam() finds the parameter under exactly this name.
const QString kReturn = QStringLiteral("ReturnParameter");

// A method object as execute() leaves it, without a server.
void addReturn(TMvServerMethod& m, ParamType type, const QVariant& value)
{
    // Only the ParamDir::Return direction marks this parameter as the method's result; the readers
    // look for it among the other parameters.
    Param p(kReturn, type, ParamDir::Return);
    // An invalid QVariant leaves the parameter declared but unanswered, which is the "result not
    // answered" row; QVariant::fromValue(nullptr) is valid and so assigns a null value instead.
    if (value.isValid())
        p.setValue(value);
    m.params().append(p);
}

} // namespace

class TestServerMethod : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultsWithoutResult_data();
    void defaultsWithoutResult();
    void typedReaders_data();
    void typedReaders();
    void jsonReadersRefuseOtherValues_data();
    void jsonReadersRefuseOtherValues();
    void againstTheServer();
};

// Three ways of having no usable result: no Return parameter, a Return parameter never given a
// value, and one holding a null value.
void TestServerMethod::defaultsWithoutResult_data()
{
    QTest::addColumn<bool>("declared");
    QTest::addColumn<bool>("assigned");
    QTest::newRow("method without result") << false << false;
    QTest::newRow("result not answered") << true << false;
    QTest::newRow("null result") << true << true;
}

void TestServerMethod::defaultsWithoutResult()
{
    QFETCH(bool, declared);
    QFETCH(bool, assigned);
    TMvServerMethod m;
    // An ordinary input parameter goes first, so the readers must pick out the Return one rather
    // than take the first parameter.
    m.params().append(Param(QStringLiteral("pNomeTabela"), ParamType::String));
    m.params().first().setAsString(QStringLiteral("TOS"));
    if (declared)
        addReturn(m, ParamType::Integer, assigned ? QVariant::fromValue(nullptr) : QVariant());

    // Every reader falls back to a fixed default here: -1, an empty string, false and empty JSON
    // results, rather than throwing.
    QCOMPARE(m.GetReturnParamAsInteger(), -1);
    QCOMPARE(m.GetReturnParamAsString(), QString());
    QCOMPARE(m.GetReturnParamAsBoolean(), false);
    QVERIFY(!m.GetReturnParamAsJSonObject());
    QVERIFY(!m.GetReturnParamAsJSonArray());
    QVERIFY(!ReturnParamAsObject(m));
    // A null value still counts as a found parameter, so GetReturnParam() is non-null only in the
    // "null result" row, even though its readers give the same defaults.
    QCOMPARE(m.GetReturnParam() != nullptr, declared && assigned);
}

// Each row is one stored value and what the three readers must make of it. For example, Boolean
// true reads as 1 and "true". Integer 0 reads as false while -1 reads as true, so any non-zero
// number counts as true. The text "12" is parsed to 12.
void TestServerMethod::typedReaders_data()
{
    QTest::addColumn<ParamType>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("asInteger");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<bool>("asBoolean");
    QTest::newRow("integer") << ParamType::Integer << QVariant(qint64(42)) << qint64(42) << "42" << true;
    QTest::newRow("zero") << ParamType::Integer << QVariant(qint64(0)) << qint64(0) << "0" << false;
    QTest::newRow("minus one") << ParamType::Integer << QVariant(qint64(-1)) << qint64(-1) << "-1" << true;
    // 5000000000 is above the 32-bit range, so this row shows the integer reader keeps all 64
    // bits.
    QTest::newRow("large") << ParamType::Int64 << QVariant(Q_INT64_C(5000000000)) << Q_INT64_C(5000000000)
                           << "5000000000" << true;
    QTest::newRow("string") << ParamType::String << QVariant(QStringLiteral("12")) << qint64(12) << "12" << true;
    QTest::newRow("boolean") << ParamType::Boolean << QVariant(true) << qint64(1) << "true" << true;
}

void TestServerMethod::typedReaders()
{
    QFETCH(ParamType, type);
    QFETCH(QVariant, value);
    QFETCH(qint64, asInteger);
    QFETCH(QString, asString);
    QFETCH(bool, asBoolean);
    TMvServerMethod m;
    addReturn(m, type, value);
    QCOMPARE(m.GetReturnParamAsInteger(), asInteger);
    QCOMPARE(m.GetReturnParamAsString(), asString);
    QCOMPARE(m.GetReturnParamAsBoolean(), asBoolean);
    // The member reader and the free FindReturnParam must return the same parameter object, not
    // merely equal values.
    QCOMPARE(m.GetReturnParam(), FindReturnParam(m));
    QCOMPARE(m.GetReturnParam()->name(), kReturn);
}

// The JSON readers accept a Json value or a string whose text parses to the wanted shape. Anything
// else throws, unlike the missing-result case, where they return empty.
void TestServerMethod::jsonReadersRefuseOtherValues_data()
{
    QTest::addColumn<ParamType>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("kind"); // what the value is: "object", "array" or "none"
    QTest::newRow("json object") << ParamType::Json << QVariant::fromValue(QJsonValue(QJsonObject{{"a", 1}})) << "object";
    QTest::newRow("json array") << ParamType::Json << QVariant::fromValue(QJsonValue(QJsonArray{1, 2})) << "array";
    // The string "[1,2]" is parsed, so it reads as the same array as the Json row above it.
    QTest::newRow("array text") << ParamType::String << QVariant(QStringLiteral("[1,2]")) << "array";
    QTest::newRow("object text") << ParamType::String << QVariant(QStringLiteral(R"({"a":1})")) << "object";
    QTest::newRow("plain text") << ParamType::String << QVariant(QStringLiteral("abc")) << "none";
    QTest::newRow("json number") << ParamType::Json << QVariant::fromValue(QJsonValue(3)) << "none";
    QTest::newRow("integer") << ParamType::Integer << QVariant(qint64(3)) << "none";
}

void TestServerMethod::jsonReadersRefuseOtherValues()
{
    QFETCH(ParamType, type);
    QFETCH(QVariant, value);
    QFETCH(QString, kind);
    TMvServerMethod m;
    addReturn(m, type, value);
    if (kind == QLatin1String("object")) {
        QCOMPARE(m.GetReturnParamAsJSonObject(), (QJsonObject{{"a", 1}}));
        // The free ReturnParamAsJSonObject must agree with the member reader on the same method
        // object.
        QCOMPARE(ReturnParamAsJSonObject(m), m.GetReturnParamAsJSonObject());
    } else {
        QVERIFY_THROWS_EXCEPTION(mv::EInvalidCast, m.GetReturnParamAsJSonObject());
    }
    if (kind == QLatin1String("array"))
        QCOMPARE(m.GetReturnParamAsJSonArray(), (QJsonArray{1, 2}));
    else
        QVERIFY_THROWS_EXCEPTION(mv::EInvalidCast, m.GetReturnParamAsJSonArray());
}

void TestServerMethod::againstTheServer()
{
    QTemporaryDir dir;
    StandInServer stand(QStringLiteral("TSMTeste"), QString(), {});
    mv::net::SqlConnection& connection = stand.connection();

    TMvServerMethod increment;
    increment.setConnection(&connection);
    increment.setMethodName(QStringLiteral("TSMSistema.GetIncremento"));
    // Before execute() there is no Return parameter yet, so the integer reader gives its -1
    // default.
    QCOMPARE(increment.GetReturnParamAsInteger(), -1); // not run yet
    increment.paramByName(QStringLiteral("pNomeTabela")).setAsString(QStringLiteral("TOS"));
    increment.paramByName(QStringLiteral("pNomeCampoInc")).setAsString(QStringLiteral("CODIGO"));
    increment.execute();
    const qint64 first = increment.GetReturnParamAsInteger();
    QVERIFY(first > 0);
    // A second run on the same object must answer one more than the first, e.g. 7 then 8. The
    // counter advances on each call, and the object takes the new result each time.
    increment.execute();
    QCOMPARE(increment.GetReturnParamAsInteger(), first + 1);
    QCOMPARE(increment.GetReturnParamAsString(), QString::number(first + 1));

    TMvServerMethod keepAlive;
    keepAlive.setConnection(&connection);
    keepAlive.setMethodName(QStringLiteral("TSMSistema.KeepAlive"));
    // KeepAlive answers with no Return parameter at all, so the pointer is null and the integer
    // reader defaults to -1.
    keepAlive.execute();
    QVERIFY(!keepAlive.GetReturnParam());
    QCOMPARE(keepAlive.GetReturnParamAsInteger(), -1);

    // a file goes up as a stream and comes back as the file array
    const QByteArray content("%PDF\x00\xFF desenho", 15);
    // The upload and the download share this GUID; it is how the download finds the attachment
    // that was just stored.
    const QString guid = GerarGUIDSemFormatacao();
    TMvServerMethod upload;
    upload.setConnection(&connection);
    upload.setMethodName(QStringLiteral("TSMSistema.UploadAnexoStream"));
    upload.paramByName(QStringLiteral("pNomeTabela")).setAsString(QStringLiteral("TOS_AUX_ANEXOS"));
    upload.paramByName(QStringLiteral("pGuidArquivo")).setAsString(guid);
    upload.paramByName(QStringLiteral("pNomeArquivo")).setAsString(QStringLiteral("inspeção.pdf"));
    // The content is passed with an explicit length so the embedded zero byte and the bytes after
    // it are kept; a plain C string would stop at the zero.
    upload.paramByName(QStringLiteral("pArquivo")).setAsStream(content);
    upload.execute();

    TMvServerMethod download;
    download.setConnection(&connection);
    download.setMethodName(QStringLiteral("TSMSistema.DownloadAnexo"));
    download.paramByName(QStringLiteral("pNomeTabela")).setAsString(QStringLiteral("TOS_AUX_ANEXOS"));
    download.paramByName(QStringLiteral("pGuidArquivo")).setAsString(guid);
    download.execute();
    // The download's result comes back as a JSON array describing the file, read with the array
    // reader.
    const auto file = download.GetReturnParamAsJSonArray();
    QVERIFY(file);
    // The array's first element holds the file's bytes as comma-separated decimal numbers; its
    // first ten characters are the leading bytes of the content.
    QCOMPARE(file->at(0).toString().left(10), QStringLiteral("37, 80, 68"));
    // The file array is written into the "baixados" folder of the temporary directory. The check
    // below shows it takes the name given at upload, non-ASCII letters included.
    TZarvikJSon::JSonFileToFile(*file, dir.filePath(QStringLiteral("baixados")), QString());
    QFile written(dir.filePath(QStringLiteral("baixados/inspeção.pdf")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Comparing the whole byte array proves the round trip kept every byte, the zero and 0xFF ones
    // included.
    QCOMPARE(written.readAll(), content);

    // an unknown method is the server's error, not a silent default
    TMvServerMethod unknown;
    unknown.setConnection(&connection);
    // The refusal is raised by setMethodName itself, since naming the method is what asks the
    // server for its parameters.
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, unknown.setMethodName(QStringLiteral("TSMSistema.NaoExiste")));
}

QTEST_GUILESS_MAIN(TestServerMethod)
#include "tst_servermethod.moc"
