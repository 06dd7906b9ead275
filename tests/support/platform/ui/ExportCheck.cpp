/*
 * Reads exported files back so tests can check their contents: the first sheet of an XLS as rows
 * of QVariant, one named entry of a ZIP archive, and the output of poppler's pdfinfo and
 * pdftotext. The PDF readers go through run(), which returns empty output on any failure, so a
 * missing tool gives an empty map or text rather than an error.
 */
#include "ExportCheck.h"

#include <QFile>
#include <QProcess>

#include <freexl.h>
#include <zip.h>

namespace exportcheck {

std::vector<std::vector<QVariant>> readXls(const QString& path, QString* error)
{
    std::vector<std::vector<QVariant>> rows;
    const void* h = nullptr;
    // encodeName gives the path in the file system's 8-bit encoding, which FreeXL and libzip both
    // expect.
    int rc = freexl_open(QFile::encodeName(path).constData(), &h);
    if (rc != FREEXL_OK) {
        if (error)
            *error = QStringLiteral("freexl_open %1").arg(rc);
        return rows;
    }
    unsigned int sheets = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets);
    // Only the first worksheet is read; the handle is closed on this early return too.
    if (sheets < 1 || freexl_select_active_worksheet(h, 0) != FREEXL_OK) {
        if (error)
            *error = QStringLiteral("no sheet");
        freexl_close(h);
        return rows;
    }
    unsigned int nRows = 0;
    unsigned short nCols = 0;
    freexl_worksheet_dimensions(h, &nRows, &nCols);
    for (unsigned int r = 0; r < nRows; ++r) {
        std::vector<QVariant> row;
        for (unsigned short c = 0; c < nCols; ++c) {
            FreeXL_CellValue v;
            // A cell FreeXL cannot read still takes its place, so every row keeps nCols entries
            // and the column indexes stay aligned.
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) {
                row.emplace_back(QStringLiteral("#error"));
                continue;
            }
            switch (v.type) {
            case FREEXL_CELL_INT: row.emplace_back(qlonglong(v.value.int_value)); break;
            case FREEXL_CELL_DOUBLE: row.emplace_back(v.value.double_value); break;
            // Dates and times come back from FreeXL as texts, so they are kept as strings and not
            // converted.
            case FREEXL_CELL_TEXT: case FREEXL_CELL_SST_TEXT: case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME: case FREEXL_CELL_TIME:
                row.emplace_back(QString::fromUtf8(v.value.text_value)); break;
            // Null cells and any other type become an invalid QVariant.
            default: row.emplace_back(); break;
            }
        }
        rows.push_back(std::move(row));
    }
    freexl_close(h);
    return rows;
}

QByteArray zipEntry(const QString& path, const char* name)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(z, name, 0)) {
            // The buffer is sized from the entry's stat, then shrunk to what was actually read; a
            // failed read (negative count) leaves it empty.
            out.resize(qsizetype(st.size));
            const zip_int64_t n = zip_fread(f, out.data(), st.size);
            out.resize(n < 0 ? 0 : qsizetype(n));
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A program that cannot start, runs past 30 seconds or exits with a nonzero code all give the
    // same empty result.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

QMap<QString, QString> pdfInfo(const QString& path)
{
    QMap<QString, QString> info;
    const QString out = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {path}));
    for (const QString& line : out.split(u'\n')) {
        // Only the first colon splits, so "Title: a:b" gives key "Title" and value "a:b"; lines
        // without a key (colon > 0 fails) are skipped.
        const int colon = line.indexOf(u':');
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

QString pdfText(const QString& path)
{
    // The "-" output file sends the text to standard output, where run() collects it.
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
}

} // namespace exportcheck
