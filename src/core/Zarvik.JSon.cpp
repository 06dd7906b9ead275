/*
 * Converts between Windows-1252 bytes, text, Qt JSON values, files and marshallable objects. An
 * object goes out by letting its DefineFields table drive a FieldWriter, which collects the
 * "fields" of a {"type","id","fields"} object. It comes back by looking the type name up in a
 * mutex-guarded registry of factories, creating the object and letting a FieldReader feed the same
 * table. A type can be read only after RegisterClass has given it a factory. Dates and times
 * travel as days since 1899-12-30, with the time as the fraction. Files travel as a three-element
 * array of decimal byte text, byte count and name, and are written back through a temporary file
 * renamed over the target.
 */
#include "Zarvik.JSon.h"

#include "DateTimeValue.h"

#include "Exceptions.h"
#include "Localizer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Member names of the marshalled form, used by both ObjectToJSonObject and JSonObjectToObject, so
// writing and reading name the same members.
const QString kType = QStringLiteral("type");
const QString kId = QStringLiteral("id");
const QString kFields = QStringLiteral("fields");

// --- Windows-1252 ---------------------------------------------------------------------------

QByteArray encodeWindows1252(const QString& text)
{
    // The code page's 0x80..0x9F, taken from the one decoder table we have.
    static const QHash<char16_t, char> high = [] {
        // Built once, on the first call, as the reverse of the decoder for the 32 bytes
        // 0x80..0x9F. When two bytes decode to the same character, insert keeps the later byte.
        QHash<char16_t, char> map;
        for (int b = 0x80; b <= 0x9F; ++b) {
            const char byte = static_cast<char>(b);
            map.insert(mv::Localizer::decodeWindows1252(QByteArrayView(&byte, 1)).at(0).unicode(), byte);
        }
        return map;
    }();
    QByteArray out;
    out.reserve(text.size());
    // Characters below 0x80 and from 0xA0 to 0xFF have the same value as their byte. Every other
    // UTF-16 unit is looked up alone in the reverse map, and one the map lacks becomes '?', so a
    // character outside the Basic Multilingual Plane makes two lookups.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            out.append(static_cast<char>(u));
        else
            out.append(high.value(u, '?'));
    }
    return out;
}

// --- JSON parsing -----------------------------------------------------------------------------

// Any JSON text, scalars included (QJsonDocument takes only objects and arrays): it is parsed as
// the single element of an array. Nullopt when it is not JSON.
std::optional<QJsonValue> parseJson(const QString& text)
{
    // Wrapping the text in brackets lets scalars parse: "42" becomes "[42]", an array of one
    // element. Text holding two values, "1,2", gives two elements and empty text gives none, so
    // both are refused as not JSON.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

// Portuguese name of the JSON kind, used in the invalid-cast message.
QString jsonKind(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("booleano");
    case QJsonValue::Double:
        return QStringLiteral("número");
    case QJsonValue::String:
        return QStringLiteral("texto");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("objeto");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("indefinido");
}

// Always throws EInvalidCast naming the kind found and the one expected, as in "JSON array onde se
// esperava objeto".
[[noreturn]] void invalidCast(const QJsonValue& v, const char* expected)
{
    throw mv::EInvalidCast(QStringLiteral("Conversão inválida: JSON %1 onde se esperava %2.")
                               .arg(jsonKind(v), QString::fromLatin1(expected)));
}

// --- files --------------------------------------------------------------------------------------

QByteArray readWholeFile(const QString& fileName)
{
    // Throws EFOpenError both when the file cannot be opened and when readAll stops on an error,
    // so a partial read never comes back as the whole file.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw mv::EFOpenError(QStringLiteral("Não é possível abrir o arquivo \"%1\": %2").arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw mv::EFOpenError(QStringLiteral("Não é possível ler o arquivo \"%1\": %2").arg(fileName, file.errorString()));
    return bytes;
}

// Written beside the target and renamed over it, so a failure never leaves half a file; a file
// that came as data never becomes a program, whatever the one it replaces was.
void writeWholeFile(const QString& fileName, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and commit() renames it over fileName. Any failing step
    // throws EFCreateError, and without a commit the target is left as it was.
    QSaveFile file(fileName);
    // flush() before commit(): a refused final write would otherwise go unnoticed and commit()
    // would still replace the file with a truncated one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        throw mv::EFCreateError(QStringLiteral("Não é possível criar o arquivo \"%1\": %2").arg(fileName, file.errorString()));
    // Execute bits for owner, user, group and others. They are checked on the file that commit()
    // put in place, and cleared only when any is set.
    constexpr QFileDevice::Permissions exec = QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup
                                              | QFileDevice::ExeOther;
    const QFileDevice::Permissions perms = QFile::permissions(fileName);
    if (perms & exec)
        QFile::setPermissions(fileName, perms & ~exec);
}

// --- date-times as days since 1899-12-30 ----------------------------------------------------------

const QDate kEpoch(1899, 12, 30);
// 86,400,000 ms in a day, so 06:00 is 21,600,000 ms, or 0.25 day.
constexpr qint64 kMsPerDay = 86400000;

// An invalid time counts as midnight, 0.0.
double timeToDays(const QTime& t)
{
    return t.isValid() ? double(t.msecsSinceStartOfDay()) / kMsPerDay : 0.0;
}

// The whole part counts days (negative before the epoch), the fraction is the time of day
// whatever the sign, as in the platform's own date-times.
double dateTimeToDays(const QDate& date, const QTime& time)
{
    // An invalid date gives 0.0, the same value an invalid date-time is written as. For example,
    // 1900-01-01 06:00 is 2 + 0.25 = 2.25, and 1899-12-29 12:00 is -1 - 0.5 = -1.5.
    if (!date.isValid())
        return 0.0;
    const double days = double(kEpoch.daysTo(date));
    const double fraction = timeToDays(time);
    return days < 0 ? days - fraction : days + fraction;
}

// Inverse of dateTimeToDays: trunc keeps the whole days toward zero, and the fraction's absolute
// value is rounded to milliseconds. 2.25 gives whole 2 and 21,600,000 ms, which is 1900-01-01
// 06:00; -1.5 gives whole -1 and 43,200,000 ms, which is 1899-12-29 12:00.
void daysToDateTime(double value, QDate& date, QTime& time)
{
    double whole = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - whole) * kMsPerDay);
    // Rounding can reach a whole day: 2.9999999999 rounds to 86,400,000 ms, which becomes 0 ms of
    // day 3, so the time stays in range.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += 1;
    }
    date = kEpoch.addDays(qint64(whole));
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
}

// --- the field tables -------------------------------------------------------------------------------

class FieldWriter : public TJSonFields {
public:
    // Taken by ObjectToJSonObject as the "fields" member. A name defined twice keeps its last
    // value, since insert replaces.
    QJsonObject fields;

    void field(const QString& name, QString& value) override { fields.insert(name, value); }
    void field(const QString& name, int& value) override { fields.insert(name, value); }
    void field(const QString& name, qint64& value) override { fields.insert(name, value); }
    // JSON text has no NaN or infinity, so a non-finite value throws EConvertError instead of
    // being written.
    void field(const QString& name, double& value) override
    {
        if (!std::isfinite(value))
            throw mv::EConvertError(QStringLiteral("Campo %1: valor numérico inválido para JSON.").arg(name));
        fields.insert(name, value);
    }
    void field(const QString& name, bool& value) override { fields.insert(name, value); }
    // An invalid date-time is written as 0, which FieldReader turns back into an invalid one.
    void field(const QString& name, QDateTime& value) override
    {
        fields.insert(name, value.isValid() ? dateTimeToDays(value.date(), value.time()) : 0.0);
    }
    // A date is written as its midnight, a whole number of days: 1900-01-01 is 2, and an invalid
    // date is 0.
    void field(const QString& name, QDate& value) override { fields.insert(name, dateTimeToDays(value, QTime(0, 0))); }
    // Only the fraction of a day is written, so 06:00 is 0.25.
    void field(const QString& name, QTime& value) override { fields.insert(name, timeToDays(value)); }
    // Base64 text is ASCII, so decoding it as Latin-1 is exact.
    void field(const QString& name, QByteArray& value) override
    {
        fields.insert(name, QString::fromLatin1(value.toBase64()));
    }
};

// Members that are missing or null leave the field as the new object has it.
class FieldReader : public TJSonFields {
public:
    // Holds only a reference, so the object passed must outlive the reader, as the local members
    // in JSonObjectToObject does.
    explicit FieldReader(const QJsonObject& fields) : m_fields(fields) {}

    void field(const QString& name, QString& value) override
    {
        if (const auto v = take(name, QJsonValue::String))
            value = v->toString();
    }
    // The number must be whole and fit in int: 3000000000 passes integer() but fails the range
    // check and throws.
    void field(const QString& name, int& value) override
    {
        if (const auto v = take(name, QJsonValue::Double)) {
            const qint64 n = integer(name, *v);
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                bad(name);
            value = int(n);
        }
    }
    void field(const QString& name, qint64& value) override
    {
        if (const auto v = take(name, QJsonValue::Double))
            value = integer(name, *v);
    }
    void field(const QString& name, double& value) override
    {
        if (const auto v = take(name, QJsonValue::Double))
            value = v->toDouble();
    }
    void field(const QString& name, bool& value) override
    {
        if (const auto v = take(name, QJsonValue::Bool))
            value = v->toBool();
    }
    // Exactly 0 reads back as an invalid date-time, the writer's form of one. Any other value must
    // pass days() before conversion, and the result is built with naiveDateTime.
    void field(const QString& name, QDateTime& value) override
    {
        if (const auto v = take(name, QJsonValue::Double)) {
            if (v->toDouble() == 0.0) {
                value = QDateTime();
                return;
            }
            QDate date;
            QTime time;
            daysToDateTime(days(name, *v), date, time);
            value = mv::data::naiveDateTime(date, time);
        }
    }
    // Same rule as for the date-time: 0 gives an invalid date. A fractional value keeps only its
    // date, so 2.75 gives 1900-01-01.
    void field(const QString& name, QDate& value) override
    {
        if (const auto v = take(name, QJsonValue::Double)) {
            if (v->toDouble() == 0.0) {
                value = QDate();
                return;
            }
            QTime time;
            daysToDateTime(days(name, *v), value, time);
        }
    }
    // A time must be a fraction in [0, 1). A value that rounds up to a whole day, such as
    // 0.9999999999, carries into the next date and is refused by the epoch check below.
    void field(const QString& name, QTime& value) override
    {
        if (const auto v = take(name, QJsonValue::Double)) {
            const double d = v->toDouble();
            if (!(d >= 0.0 && d < 1.0))
                bad(name);
            QDate date;
            daysToDateTime(d, date, value);
            if (date != kEpoch)
                bad(name);
        }
    }
    // AbortOnBase64DecodingErrors makes a bad character throw instead of being skipped.
    void field(const QString& name, QByteArray& value) override
    {
        if (const auto v = take(name, QJsonValue::String)) {
            auto decoded = QByteArray::fromBase64Encoding(v->toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                bad(name);
            value = *decoded;
        }
    }

private:
    // Missing and null both give nullopt, so the field keeps the value it already has. A JSON type
    // other than the one the field needs throws.
    std::optional<QJsonValue> take(const QString& name, QJsonValue::Type type) const
    {
        const QJsonValue v = m_fields.value(name);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (v.type() != type)
            bad(name);
        return v;
    }
    [[noreturn]] static void bad(const QString& name)
    {
        throw mv::EConvertError(QStringLiteral("Campo %1: valor JSON inválido.").arg(name));
    }
    static qint64 integer(const QString& name, const QJsonValue& v)
    {
        // toInteger answers its default for anything that is not a whole number it can hold
        const qint64 n = v.toInteger(0);
        // Two different defaults expose a failed conversion: 7 gives 7 both times, while 2.5 gives
        // 0 and then 1 and throws.
        if (n != v.toInteger(1))
            bad(name);
        return n;
    }
    // Up to about 9999-12-31 either way, far beyond any date the program keeps.
    static double days(const QString& name, const QJsonValue& v)
    {
        const double d = v.toDouble();
        // 3,000,000 days is about 8,200 years from the epoch either way.
        if (!(std::fabs(d) < 3.0e6))
            bad(name);
        return d;
    }

    const QJsonObject& m_fields;
};

// --- the class registry ------------------------------------------------------------------------------

struct Registry {
    // Guards factories against RegisterClass and JSonObjectToObject running on several threads at
    // once.
    std::mutex mutex;
    QHash<QString, TZarvikJSon::Factory> factories;
};

Registry& registry()
{
    // Function-local static: created on first use, with initialisation that the language makes
    // thread-safe.
    static Registry r;
    return r;
}

} // namespace

TJSonFields::~TJSonFields() = default;
TJSonMarshallable::~TJSonMarshallable() = default;

void TZarvikJSon::RegisterClass(const QString& qualifiedName, Factory factory)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    // insert replaces a factory already registered under the same name.
    r.factories.insert(qualifiedName, std::move(factory));
}

QString TZarvikJSon::StreamToString(QIODevice* pStream)
{
    // A null stream gives an empty string, and a closed one is opened read-only. seek(0) makes the
    // result the whole stream whatever its position, and a device that cannot seek there throws
    // EFOpenError.
    if (!pStream)
        return {};
    if (!pStream->isOpen() && !pStream->open(QIODevice::ReadOnly))
        throw mv::EFOpenError(QStringLiteral("Não é possível ler o stream: %1").arg(pStream->errorString()));
    if (!pStream->seek(0))
        throw mv::EFOpenError(QStringLiteral("Não é possível posicionar o stream no início."));
    return StreamToString(pStream->readAll());
}

QString TZarvikJSon::StreamToString(const QByteArray& pStream)
{
    return mv::Localizer::decodeWindows1252(pStream);
}

std::unique_ptr<QBuffer> TZarvikJSon::StringToStream(const QString& pString)
{
    // The bytes are set before open, so the buffer starts at position 0 holding them; the caller
    // owns the buffer.
    auto stream = std::make_unique<QBuffer>();
    stream->setData(encodeWindows1252(pString));
    stream->open(QIODevice::ReadWrite);
    return stream;
}

// Three outcomes: nullopt for text that is not JSON, EInvalidCast for other JSON ("[1]" is named
// array), and the object otherwise.
std::optional<QJsonObject> TZarvikJSon::StringToJSonObject(const QString& pJsonString)
{
    const auto v = parseJson(pJsonString);
    if (!v)
        return std::nullopt;
    if (!v->isObject())
        invalidCast(*v, "objeto");
    return v->toObject();
}

std::optional<QJsonArray> TZarvikJSon::StringToJSonArray(const QString& pJSonString)
{
    const auto v = parseJson(pJSonString);
    if (!v)
        return std::nullopt;
    if (!v->isArray())
        invalidCast(*v, "array");
    return v->toArray();
}

QString TZarvikJSon::JSonObjectToString(const QJsonObject& pJSonObject)
{
    // Compact form, with no indentation or line breaks.
    return QString::fromUtf8(QJsonDocument(pJSonObject).toJson(QJsonDocument::Compact));
}

QString TZarvikJSon::JSonArrayToString(const QJsonArray& pJSonArray)
{
    return QString::fromUtf8(QJsonDocument(pJSonArray).toJson(QJsonDocument::Compact));
}

// Each byte is written as unsigned decimal, joined by ", ": bytes 0x41 0x0A give "65, 10", count 2
// and the name without its folder. Reserving five characters a byte covers three digits plus the
// separator.
QJsonArray TZarvikJSon::FileToJSonFile(const QString& pFileName)
{
    const QByteArray bytes = readWholeFile(pFileName);
    QByteArray text;
    text.reserve(bytes.size() * 5);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += QByteArray::number(static_cast<unsigned char>(bytes.at(i)));
    }
    return QJsonArray{QString::fromLatin1(text), double(bytes.size()), QFileInfo(pFileName).fileName()};
}

void TZarvikJSon::JSonFileToFile(const QJsonArray& pJSonFile, const QString& pDestDir, const QString& pFileName)
{
    const auto bad = [](const QString& why) {
        return mv::EConvertError(QStringLiteral("Arquivo JSON inválido: %1.").arg(why));
    };
    // The shape is checked first: exactly three elements, of types string, number and string.
    if (pJSonFile.size() != 3)
        throw bad(QStringLiteral("esperados 3 elementos, há %1").arg(pJSonFile.size()));
    const QJsonValue content = pJSonFile.at(0);
    const QJsonValue count = pJSonFile.at(1);
    const QJsonValue name = pJSonFile.at(2);
    if (!content.isString() || !count.isDouble() || !name.isString())
        throw bad(QStringLiteral("elementos de tipo errado"));
    // The count must be a whole number of 0 or more. The defaults -1 and -2 differ, so 2.5 gives
    // -1 and then -2 and is refused, and so is -3.
    const qint64 n = count.toInteger(-1);
    if (n < 0 || n != count.toInteger(-2))
        throw bad(QStringLiteral("tamanho inválido"));

    // Walked in place: a split would hold one string per byte of a file of many megabytes.
    const QString text = content.toString();
    QByteArray bytes;
    // Content that is empty or only spaces carries zero bytes, so it passes only with a count of
    // 0.
    if (!text.trimmed().isEmpty()) {
        // The reservation is capped by the text length, so a huge declared count cannot reserve
        // more than the text could hold.
        bytes.reserve(qsizetype(std::min<qint64>(n, text.size())));
        const QChar* p = text.constData();
        const QChar* const end = p + text.size();
        for (;;) {
            while (p != end && *p == QLatin1Char(' '))
                ++p;
            uint value = 0;
            int digits = 0;
            // Accumulation stops once the value passes 255, so long digit runs never overflow:
            // "2560" stops at 256, with '0' unread, and throws below.
            for (; p != end && p->unicode() >= '0' && p->unicode() <= '9' && value <= 255; ++p, ++digits)
                value = value * 10 + (p->unicode() - '0');
            while (p != end && *p == QLatin1Char(' '))
                ++p;
            // Each number must be followed by a comma or the end. "1,,2" and a trailing "1," both
            // fail on the empty number, and the message counts bytes from 1.
            if (digits == 0 || value > 255 || (p != end && *p != QLatin1Char(',')))
                throw bad(QStringLiteral("byte %1 fora de 0..255").arg(bytes.size() + 1));
            // Checked before appending, so an array holding more values than its count fails at
            // the first extra one.
            if (bytes.size() == n)
                throw bad(QStringLiteral("mais bytes que o tamanho %1").arg(n));
            bytes.append(static_cast<char>(value));
            if (p == end)
                break;
            ++p;
        }
    }
    // Fewer values than the count throw here.
    if (bytes.size() != n)
        throw bad(QStringLiteral("%1 bytes para o tamanho %2").arg(bytes.size()).arg(n));

    // A pFileName that is given is used as it stands; only the array's own name goes through
    // NomeArquivoSeguro.
    const QString fileName = pFileName.isEmpty() ? NomeArquivoSeguro(name.toString()) : pFileName;
    if (!QDir().mkpath(pDestDir))
        throw mv::EFCreateError(QStringLiteral("Não é possível criar a pasta \"%1\".").arg(pDestDir));
    // Joined by hand: QDir::filePath takes a name beginning with ':' for a resource path and
    // would write it outside the folder.
    writeWholeFile(QDir(pDestDir).absolutePath() + QLatin1Char('/') + fileName, bytes);
}

QString TZarvikJSon::NomeArquivoSeguro(const QString& pNome)
{
    QString name = pNome;
    // lastIndexOf gives -1 when there is no separator, so mid(0) keeps the whole name.
    // "..\x/a.txt" gives "a.txt", while "dir/" leaves nothing and throws.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(cut + 1);
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format; });
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        throw mv::EConvertError(QStringLiteral("Nome de arquivo inválido: \"%1\".").arg(pNome));
    return name;
}

QJsonObject TZarvikJSon::ObjectToJSonObject(const TJSonMarshallable& pObject)
{
    FieldWriter writer;
    // The same field table reads and writes; the writer only looks at the fields.
    const_cast<TJSonMarshallable&>(pObject).DefineFields(writer);
    // The "id" is always 1, and JSonObjectToObject does not read it back.
    return QJsonObject{{kType, pObject.QualifiedClassName()}, {kId, 1}, {kFields, writer.fields}};
}

std::unique_ptr<TJSonMarshallable> TZarvikJSon::JSonObjectToObject(const std::optional<QJsonObject>& pJSonObject)
{
    if (!pJSonObject)
        return nullptr;
    const QJsonValue type = pJSonObject->value(kType);
    const QJsonValue fields = pJSonObject->value(kFields);
    if (!type.isString() || !fields.isObject())
        throw mv::EConvertError(QStringLiteral("Objeto JSON inválido: \"type\" e \"fields\" são obrigatórios."));
    // The factory is copied out under the lock and called after the lock is released, so a factory
    // that itself calls RegisterClass does not block on the non-recursive mutex.
    Factory factory;
    {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        factory = r.factories.value(type.toString());
    }
    if (!factory)
        throw mv::EClassNotFound(QStringLiteral("Class %1 not found").arg(type.toString()));
    std::unique_ptr<TJSonMarshallable> object = factory();
    // A named local, so it stays alive for as long as the reader that references it is in use.
    const QJsonObject members = fields.toObject();
    FieldReader reader(members);
    object->DefineFields(reader);
    return object;
}

QString TZarvikJSon::ObjectToString(const TJSonMarshallable& pObject)
{
    return JSonObjectToString(ObjectToJSonObject(pObject));
}

std::unique_ptr<TJSonMarshallable> TZarvikJSon::StringToObject(const QString& pJSonString)
{
    return JSonObjectToObject(StringToJSonObject(pJSonString));
}

// Characters outside Windows-1252 are written as '?'.
void TZarvikJSon::ObjectToFile(const QString& pFileName, const TJSonMarshallable& pObject)
{
    writeWholeFile(pFileName, encodeWindows1252(ObjectToString(pObject)));
}

std::unique_ptr<TJSonMarshallable> TZarvikJSon::FileToObject(const QString& pFileName)
{
    // The bytes are decoded as Windows-1252 before parsing. A file that is not JSON gives nullptr
    // through the nullopt from StringToJSonObject.
    return StringToObject(StreamToString(readWholeFile(pFileName)));
}

QJsonObject TZarvikJSon::elementAsObject(const QJsonValue& element)
{
    // Used by the header's JSonArrayToObjectList: an element that is not an object throws
    // EInvalidCast naming its kind.
    if (!element.isObject())
        invalidCast(element, "objeto");
    return element.toObject();
}

void TZarvikJSon::wrongClass(const TJSonMarshallable& object)
{
    throw mv::EInvalidCast(QStringLiteral("Conversão inválida: objeto da classe %1.").arg(object.QualifiedClassName()));
}
