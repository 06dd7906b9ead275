// The three-element JSON file array as a download brings it, on arbitrary text: it is refused
// with the program's own errors or written as exactly one file of the announced size inside the
// destination folder, whatever name it carries.

#include "Exceptions.h"
#include "Zarvik.JSon.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QJsonArray> array = [&]() -> std::optional<QJsonArray> {
        try {
            return TZarvikJSon::StringToJSonArray(text);
        } catch (const mv::Exception&) {
            return std::nullopt;
        }
    }();
    if (!array)
        return 0;
    try {
        TZarvikJSon::JSonFileToFile(*array, folder.path(), QString());
    } catch (const mv::Exception&) {
        if (!QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            std::abort(); // a refused array leaves nothing behind
        return 0;
    }
    const QFileInfoList written = QDir(folder.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (written.size() != 1 || !written[0].isFile() || written[0].size() != array->at(1).toInteger())
        std::abort();
    QFile::remove(written[0].absoluteFilePath());
    return 0;
}
