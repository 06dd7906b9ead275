#include "AttachmentStore.h"

#include "Exceptions.h"
#include "Schema.h"
#include "Sqlite.h"

#include <QDateTime>
#include <QUuid>
#include <sqlite3.h>

namespace srv {

namespace {
QString checkedTable(const Schema& schema, const QString& table)
{
    const TableInfo* info = isPlainIdentifier(table) ? schema.table(table) : nullptr;
    if (!info)
        throw mv::EDatabaseError(QStringLiteral("Tabela de anexos inválida: %1.").arg(table));
    return info->name.toUpper();
}

QString checkedGuid(const QString& guid)
{
    bool ok = guid.size() == 32;
    for (const QChar c : guid)
        ok = ok && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
                    || (c >= QLatin1Char('a') && c <= QLatin1Char('f')));
    if (!ok)
        throw mv::EDatabaseError(QStringLiteral("Identificador de anexo inválido: deve ter 32 dígitos hexadecimais."));
    return guid.toUpper();
}

QString plainFileName(const QString& name)
{
    QString out = name;
    const qsizetype slash = qMax(out.lastIndexOf(QLatin1Char('/')), out.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        out = out.mid(slash + 1);
    out = out.trimmed();
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        throw mv::EDatabaseError(QStringLiteral("Nome de arquivo do anexo inválido."));
    return out;
}

mv::EDatabaseError notFound()
{
    return mv::EDatabaseError(QStringLiteral("Anexo não encontrado no servidor."));
}
} // namespace

void storeAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid,
                     const QString& fileName, const QByteArray& content, const UploadProgress& progress)
{
    const QString t = checkedTable(schema, table);
    const QString id = checkedGuid(guid);
    const QString name = plainFileName(fileName);
    if (content.size() > MaxAttachmentBytes)
        throw mv::EDatabaseError(QStringLiteral("O arquivo excede o tamanho máximo de %1 MB.").arg(MaxAttachmentBytes >> 20));

    db::Transaction transaction(db);
    db::Statement insert(db, QStringLiteral("INSERT OR REPLACE INTO TANEXO_ARQUIVO (NOME_TABELA, GUID_ARQUIVO, NOME_ARQUIVO, "
                                            "ARQUIVO, DT_CRIACAO) VALUES (?1, ?2, ?3, zeroblob(?4), ?5)"));
    insert.bind(1, t);
    insert.bind(2, id);
    insert.bind(3, name);
    insert.bind(4, qlonglong(content.size()));
    insert.bind(5, QDateTime::currentDateTime());
    insert.step();
    insert = db::Statement();
    const sqlite3_int64 rowid = sqlite3_last_insert_rowid(db);

    // The content goes in in steps so the client's progress bar moves; at most ~20 reports.
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db, "main", "TANEXO_ARQUIVO", "ARQUIVO", rowid, 1, &blob) != SQLITE_OK)
        db::fail(db, QStringLiteral("Erro ao gravar o anexo"));
    const qint64 step = qMax<qint64>(64 * 1024, content.size() / 20 + 1);
    try {
        qint64 done = 0;
        while (done < content.size()) {
            const int n = int(qMin<qint64>(step, content.size() - done));
            if (sqlite3_blob_write(blob, content.constData() + done, n, int(done)) != SQLITE_OK)
                db::fail(db, QStringLiteral("Erro ao gravar o anexo"));
            done += n;
            if (progress)
                progress(done);
        }
        if (content.isEmpty() && progress)
            progress(0);
    } catch (...) {
        sqlite3_blob_close(blob);
        throw;
    }
    sqlite3_blob_close(blob);
    transaction.commit();
}

StoredFile loadAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid)
{
    db::Statement select(db, QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM TANEXO_ARQUIVO "
                                            "WHERE NOME_TABELA = ?1 AND GUID_ARQUIVO = ?2"));
    select.bind(1, checkedTable(schema, table));
    select.bind(2, checkedGuid(guid));
    if (!select.step())
        throw notFound();
    StoredFile file;
    file.name = select.column(0).toString();
    file.content = select.column(1).toByteArray();
    return file;
}

QString cloneAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid)
{
    const QString t = checkedTable(schema, table);
    const QString id = checkedGuid(guid);
    const QString copy = newAttachmentId();
    db::Transaction transaction(db);
    db::Statement insert(db, QStringLiteral("INSERT INTO TANEXO_ARQUIVO (NOME_TABELA, GUID_ARQUIVO, NOME_ARQUIVO, ARQUIVO, "
                                            "DT_CRIACAO) SELECT NOME_TABELA, ?3, NOME_ARQUIVO, ARQUIVO, ?4 FROM TANEXO_ARQUIVO "
                                            "WHERE NOME_TABELA = ?1 AND GUID_ARQUIVO = ?2"));
    insert.bind(1, t);
    insert.bind(2, id);
    insert.bind(3, copy);
    insert.bind(4, QDateTime::currentDateTime());
    insert.step();
    if (sqlite3_changes(db) != 1)
        throw notFound();
    insert = db::Statement();
    transaction.commit();
    return copy;
}

QJsonArray fileArray(const StoredFile& file)
{
    QByteArray text;
    text.reserve(file.content.size() * 5);
    char buf[8];
    for (qsizetype i = 0; i < file.content.size(); ++i) {
        if (i)
            text.append(", ", 2);
        unsigned v = static_cast<unsigned char>(file.content[i]);
        int n = 0;
        if (v >= 100)
            buf[n++] = char('0' + v / 100);
        if (v >= 10)
            buf[n++] = char('0' + (v / 10) % 10);
        buf[n++] = char('0' + v % 10);
        text.append(buf, n);
    }
    return QJsonArray{QString::fromLatin1(text), double(file.content.size()), file.name};
}

QString newAttachmentId()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

} // namespace srv
