#pragma once
// The document information of a PDF (author, title, subject), set after the file was written:
// Qt's PDF writer cannot set the author.

#include <QString>

namespace mv {

struct PdfDocumentInfo {
    QString author;
    QString title;
    QString subject;
    QString creator;
};

/// Rewrites the file with `info` in its Info dictionary (empty texts are written empty). Throws
/// EFCreateError when the file cannot be read or written.
void setPdfDocumentInfo(const QString& path, const PdfDocumentInfo& info);

} // namespace mv
