/*
 * Writes an ExportTable as CSV, plain text, HTML or XML. Each writer opens an OutputFile, streams
 * the header and then every row, and commits. Commit replaces the target only after all output
 * succeeded. Open or commit failures, like XML stream errors, go through failCreate as
 * EFCreateError naming the path.
 */
#include "TableWriters.h"

#include "Exceptions.h"
#include "ExportTable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringBuilder>
#include <QTextStream>
#include <QXmlStreamWriter>

namespace mv::exporter {

void failCreate(const QString& path, const QString& reason)
{
    // The message is in Portuguese and shows the path with native separators.
    throw EFCreateError(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                            .arg(QDir::toNativeSeparators(path), reason));
}

namespace {

// Wraps a QSaveFile: writes go to a temporary file that commit moves over the path. A writer that
// throws before commit leaves any existing file as it was, since QSaveFile discards uncommitted
// output.
class OutputFile {
public:
    explicit OutputFile(const QString& path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            failCreate(path, m_file.errorString());
    }
    QSaveFile& device() { return m_file; }
    void commit()
    {
        // Commit also reports write errors, such as a full disk, that the earlier stream writes
        // did not raise.
        if (!m_file.commit())
            failCreate(m_file.fileName(), m_file.errorString());
    }

private:
    QSaveFile m_file;
};

// Quotes a field only when it holds the separator, a quote, CR or LF, and doubles inner quotes:
// a"b becomes "a""b"; with ';' as separator, 1;2 becomes "1;2".
QString csvField(const QString& text, QChar separator)
{
    const bool quote = text.contains(separator) || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r');
    if (!quote)
        return text;
    QString s = text;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' % s % u'"';
}

// A spreadsheet program runs a cell that begins with one of these as a formula; a text cell gets
// the leading apostrophe that makes it plain text again.
QString safeCsvText(const QString& text, const QVariant& value)
{
    // Only text values are guarded: the number -5 stays as it is, while the text -5 becomes '-5.
    if (value.typeId() != QMetaType::QString || text.isEmpty())
        return text;
    const QChar first = text.front();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@')
        return u'\'' + text;
    return text;
}

// Text for the XML value attribute, independent of locale: ISO dates, times with milliseconds,
// doubles with 17 significant digits so they read back to the same value, and true/false.
QString machineText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::Double: case QMetaType::Float: return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return v.toString();
    }
}

// Right wins when both the right and centre bits are set; anything else is left.
QString alignmentName(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

} // namespace

void writeCsv(const ExportTable& table, const QString& path, QChar separator)
{
    OutputFile out(path);
    QTextStream s(&out.device());
    s.setEncoding(QStringConverter::Utf8);
    // The byte-order mark is written once, at the start before the header line.
    s.setGenerateByteOrderMark(true);
    const auto& cols = table.columns();
    for (size_t c = 0; c < cols.size(); ++c)
        s << (c ? QString(separator) : QString()) << csvField(cols[c].caption, separator);
    s << "\r\n";
    for (const auto& row : table.rows()) {
        for (size_t c = 0; c < cols.size(); ++c)
            s << (c ? QString(separator) : QString())
              << csvField(safeCsvText(table.text(row, int(c)), table.value(row, int(c))), separator);
        s << "\r\n";
    }
    s.flush();
    out.commit();
}

void writeText(const ExportTable& table, const QString& path)
{
    OutputFile out(path);
    QTextStream s(&out.device());
    s.setEncoding(QStringConverter::Utf8);
    const auto& cols = table.columns();
    // Characters per column: the widest of caption and cells, so nothing is cut.
    std::vector<qsizetype> widths(cols.size());
    for (size_t c = 0; c < cols.size(); ++c)
        widths[c] = cols[c].caption.size();
    for (const auto& row : table.rows())
        for (size_t c = 0; c < cols.size(); ++c)
            widths[c] = std::max(widths[c], table.text(row, int(c)).size() + (c == 0 ? 2 * row.level : 0));
    const auto cell = [&](QString text, size_t c) {
        // Justification only pads, since every width is at least the length of any text in its
        // column.
        return (cols[c].alignment & Qt::AlignRight) ? text.rightJustified(widths[c]) : text.leftJustified(widths[c]);
    };
    // Takes a function from column index to text, so the header line and each row line share the
    // padding, separators and trimming.
    const auto line = [&](auto textOf) {
        QString l;
        for (size_t c = 0; c < cols.size(); ++c)
            l += (c ? QStringLiteral("  ") : QString()) + cell(textOf(c), c);
        // Left-justified last columns end in padding, which is trimmed here.
        while (l.endsWith(u' '))
            l.chop(1);
        s << l << '\n';
    };
    line([&](size_t c) { return cols[c].caption; });
    for (const auto& row : table.rows())
        line([&](size_t c) {
            const QString t = table.text(row, int(c));
            // Same indentation as counted in the widths above, so the padded rows stay aligned.
            return c == 0 ? QString(2 * row.level, u' ') + t : t;
        });
    s.flush();
    out.commit();
}

void writeHtml(const ExportTable& table, const QString& path, const QString& title)
{
    OutputFile out(path);
    QTextStream s(&out.device());
    s.setEncoding(QStringConverter::Utf8);
    const auto& cols = table.columns();
    s << "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n";
    s << "<title>" << title.toHtmlEscaped() << "</title>\n";
    s << "<style>table{border-collapse:collapse;font-family:sans-serif;font-size:10pt}"
         "th,td{border:1px solid #b0b0b0;padding:2px 6px}th{background:#e8e8e8}</style>\n";
    s << "</head>\n<body>\n";
    if (!title.isEmpty())
        s << "<h1>" << title.toHtmlEscaped() << "</h1>\n";
    s << "<table>\n<thead><tr>";
    for (const auto& c : cols)
        s << "<th style=\"width:" << c.width << "px\">" << c.caption.toHtmlEscaped() << "</th>";
    s << "</tr></thead>\n<tbody>\n";
    for (const auto& row : table.rows()) {
        s << "<tr>";
        for (size_t c = 0; c < cols.size(); ++c) {
            s << "<td style=\"text-align:" << alignmentName(cols[c].alignment);
            if (c == 0 && row.level > 0)
                s << ";padding-left:" << 6 + 16 * row.level << "px";
            s << "\">" << table.text(row, int(c)).toHtmlEscaped() << "</td>";
        }
        s << "</tr>\n";
    }
    s << "</tbody>\n</table>\n</body>\n</html>\n";
    s.flush();
    out.commit();
}

void writeXml(const ExportTable& table, const QString& path)
{
    OutputFile out(path);
    QXmlStreamWriter w(&out.device());
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("table"));
    w.writeStartElement(QStringLiteral("columns"));
    const auto& cols = table.columns();
    for (const auto& c : cols) {
        w.writeEmptyElement(QStringLiteral("column"));
        w.writeAttribute(QStringLiteral("caption"), c.caption);
        w.writeAttribute(QStringLiteral("width"), QString::number(c.width));
        w.writeAttribute(QStringLiteral("alignment"), alignmentName(c.alignment));
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("rows"));
    for (const auto& row : table.rows()) {
        w.writeStartElement(QStringLiteral("row"));
        w.writeAttribute(QStringLiteral("level"), QString::number(row.level));
        for (size_t c = 0; c < cols.size(); ++c) {
            w.writeStartElement(QStringLiteral("cell"));
            const QVariant v = table.value(row, int(c));
            // Null cells are marked and get no value attribute; among the others only non-text
            // values get one, since a text cell's content already is its value.
            if (table.isNull(row, int(c)))
                w.writeAttribute(QStringLiteral("null"), QStringLiteral("true"));
            else if (v.typeId() != QMetaType::QString)
                w.writeAttribute(QStringLiteral("value"), machineText(v));
            // The displayed text is written in every case, also for a null cell.
            w.writeCharacters(table.text(row, int(c)));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    // QXmlStreamWriter reports device errors only through hasError, so it is checked before the
    // file is committed.
    if (w.hasError())
        failCreate(path, QStringLiteral("erro de escrita"));
    out.commit();
}

} // namespace mv::exporter
