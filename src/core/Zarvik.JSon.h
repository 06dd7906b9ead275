#pragma once
// Conversions between streams, texts, JSON values, files and objects: the three-element JSON
// array in which files travel, and the JSON marshalling form of our transfer objects
// (docs/formats-json.md). Texts kept in streams and files are Windows-1252.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBuffer;
class QIODevice;

/// The field table of a marshallable object: DefineFields names each field once, in order, and
/// the marshaller writes or reads it through the same call.
class TJSonFields {
public:
    virtual ~TJSonFields();
    virtual void field(const QString& name, QString& value) = 0;
    virtual void field(const QString& name, int& value) = 0;
    virtual void field(const QString& name, qint64& value) = 0;
    virtual void field(const QString& name, double& value) = 0;
    virtual void field(const QString& name, bool& value) = 0;
    /// Days since 1899-12-30 with the time as fraction; an invalid value is 0.
    virtual void field(const QString& name, QDateTime& value) = 0;
    virtual void field(const QString& name, QDate& value) = 0;
    /// The fraction of a day; durations that may pass 24 hours belong in a double field.
    virtual void field(const QString& name, QTime& value) = 0;
    /// A memory stream: its bytes in Base64.
    virtual void field(const QString& name, QByteArray& value) = 0;
};

/// An object the JSON marshaller writes as {"type", "id", "fields"} and reads back by type name.
class TJSonMarshallable {
public:
    virtual ~TJSonMarshallable();
    /// Unit name, a point and class name: "Zarvik.Melvane.Tipos.TClientConfig".
    virtual QString QualifiedClassName() const = 0;
    /// Names every field (with its leading F) to the table; base classes first.
    virtual void DefineFields(TJSonFields& fields) = 0;
};

/// Class methods only. JSON values are Qt values, owned by whoever holds them; "nil" is nullopt.
class TZarvikJSon {
public:
    TZarvikJSon() = delete;

    using Factory = std::function<std::unique_ptr<TJSonMarshallable>()>;

    /// Lets the unmarshaller create objects of that type name; registering again replaces it.
    static void RegisterClass(const QString& qualifiedName, Factory factory);

    /// Empty for no stream; else the whole stream from its start, decoded as Windows-1252.
    static QString StreamToString(QIODevice* pStream);
    static QString StreamToString(const QByteArray& pStream);
    /// A new open memory stream at position 0 holding the text in Windows-1252 ("?" for what it lacks).
    static std::unique_ptr<QBuffer> StringToStream(const QString& pString);

    /// Nullopt for text that is not JSON; EInvalidCast for JSON that is not an object (array).
    static std::optional<QJsonObject> StringToJSonObject(const QString& pJsonString);
    static std::optional<QJsonArray> StringToJSonArray(const QString& pJSonString);
    static QString JSonObjectToString(const QJsonObject& pJSonObject);
    static QString JSonArrayToString(const QJsonArray& pJSonArray);

    /// ["b0, b1, ...", byte count, file name without folder]; EFOpenError when unreadable.
    static QJsonArray FileToJSonFile(const QString& pFileName);
    /// Writes the bytes a file array carries to pDestDir (created when missing) under pFileName, or
    /// the array's own name reduced to a safe base name when pFileName is empty; replaces a file.
    /// EConvertError for an array whose bytes are not exactly its count of values 0..255.
    static void JSonFileToFile(const QJsonArray& pJSonFile, const QString& pDestDir, const QString& pFileName);
    /// A name from other people's data made safe as a file name in a folder of ours: no folder part
    /// ("/" or "\"), no control characters; EConvertError when nothing usable is left ("", ".", "..").
    static QString NomeArquivoSeguro(const QString& pNome);

    static QJsonObject ObjectToJSonObject(const TJSonMarshallable& pObject);
    /// Nullptr for no JSON; EClassNotFound for an unregistered type, EConvertError for a
    /// malformed form or a field of the wrong JSON type.
    static std::unique_ptr<TJSonMarshallable> JSonObjectToObject(const std::optional<QJsonObject>& pJSonObject);
    static QString ObjectToString(const TJSonMarshallable& pObject);
    static std::unique_ptr<TJSonMarshallable> StringToObject(const QString& pJSonString);
    /// Writes the object's JSON text in Windows-1252 (no byte-order mark), replacing the file;
    /// EFCreateError when it cannot.
    static void ObjectToFile(const QString& pFileName, const TJSonMarshallable& pObject);
    /// EFOpenError when unreadable; nullptr when the file is not JSON.
    static std::unique_ptr<TJSonMarshallable> FileToObject(const QString& pFileName);

    /// The typed forms: EInvalidCast when the JSON holds an object of another class.
    template <class T> static std::unique_ptr<T> JSonObjectToObject(const std::optional<QJsonObject>& pJSonObject)
    {
        return as<T>(JSonObjectToObject(pJSonObject));
    }
    template <class T> static std::unique_ptr<T> StringToObject(const QString& pJSonString)
    {
        return as<T>(StringToObject(pJSonString));
    }
    template <class T> static std::unique_ptr<T> FileToObject(const QString& pFileName)
    {
        return as<T>(FileToObject(pFileName));
    }
    /// One object per element, in order; no array gives an empty list; EInvalidCast for an element
    /// that is not an object of class T.
    template <class T> static std::vector<std::unique_ptr<T>> JSonArrayToObjectList(const std::optional<QJsonArray>& pJSonArray)
    {
        std::vector<std::unique_ptr<T>> list;
        if (!pJSonArray)
            return list;
        for (const QJsonValue& element : *pJSonArray)
            list.push_back(JSonObjectToObject<T>(elementAsObject(element)));
        return list;
    }
    template <class T> static std::vector<std::unique_ptr<T>> JSonArrayStringToObjectList(const QString& pJSonString)
    {
        return JSonArrayToObjectList<T>(StringToJSonArray(pJSonString));
    }

private:
    static QJsonObject elementAsObject(const QJsonValue& element);
    [[noreturn]] static void wrongClass(const TJSonMarshallable& object);
    template <class T> static std::unique_ptr<T> as(std::unique_ptr<TJSonMarshallable> object)
    {
        if (!object)
            return nullptr;
        T* typed = dynamic_cast<T*>(object.get());
        if (!typed)
            wrongClass(*object);
        object.release();
        return std::unique_ptr<T>(typed);
    }
};
