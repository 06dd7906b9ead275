/*
 * Rewrites a finished PDF through qpdf. The file is read from its path, its Info dictionary is
 * found or created, the given keys are replaced, and the result is written to a TempTarget beside
 * it. That temporary file then replaces the original.
 */
#include "PdfInfo.h"

#include "TableWriters.h"
#include "TempTarget.h"

#include <QFile>

#define POINTERHOLDER_TRANSITION 4

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace mv {

void setPdfDocumentInfo(const QString& path, const PdfDocumentInfo& info)
{
    exporter::TempTarget target(path);
    try {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(path).constData());
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle dict = trailer.getKey("/Info");
        if (!dict.isDictionary()) {
            // A file without an Info dictionary gets a new indirect one, linked from the trailer.
            dict = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", dict);
        }
        const auto put = [&](const char* key, const QString& value) {
            dict.replaceKey(key, QPDFObjectHandle::newUnicodeString(value.toStdString()));
        };
        put("/Author", info.author);
        put("/Title", info.title);
        put("/Subject", info.subject);
        // An empty creator leaves any Creator the file already has.
        if (!info.creator.isEmpty())
            put("/Creator", info.creator);
        QPDFWriter writer(pdf, target.localPath().constData());
        writer.setStaticID(false);
        writer.write();
    } catch (const std::exception& e) {
        // qpdf errors become EFCreateError; the uncommitted TempTarget then removes its temporary
        // file.
        exporter::failCreate(path, QString::fromLocal8Bit(e.what()));
    }
    target.commit();
}

} // namespace mv
