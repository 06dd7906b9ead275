/*
 * Stores attachment files as blobs in TANEXO_ARQUIVO, keyed by the upper-cased table name and
 * identifier. It reads them back whole or reads only their size, copies them inside the database,
 * and removes them. Every database entry point first normalizes its keys through checkedTable and
 * checkedGuid, so store, load, size, clone and remove all look up the same key. The file array's
 * text, each byte in decimal separated by ", ", is written either as one QString or as UTF-8
 * pieces. ByteBudget lets threads reserve bytes against a shared limit, and each Hold returns its
 * bytes when it is destroyed.
 */
#include "AttachmentStore.h"

#include "Exceptions.h"
#include "Schema.h"
#include "Sqlite.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QUuid>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcAttachments, "zm.server.attachments")

namespace srv {

namespace {
QString checkedTable(const Schema& schema, const QString& table)
{
    // Only names that pass isPlainIdentifier and that the schema knows are accepted. The schema's
    // own spelling, upper-cased, becomes the key, so the caller's letter case does not matter.
    const TableInfo* info = isPlainIdentifier(table) ? schema.table(table) : nullptr;
    if (!info)
        throw mv::EDatabaseError(QStringLiteral("Tabela de anexos inválida: %1.").arg(table));
    return info->name.toUpper();
}

QString checkedGuid(const QString& guid)
{
    // Exactly 32 hex digits, in either case. Upper-casing the result makes "ab…" and "AB…" the
    // same stored key.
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
    // Keeps the part after the last slash or backslash: "C:\dir\a.txt" gives "a.txt". "dir/"
    // leaves nothing and is refused below.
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
                     const QString& fileName, const QByteArray& content)
{
    const QString t = checkedTable(schema, table);
    const QString id = checkedGuid(guid);
    const QString name = plainFileName(fileName);
    if (content.size() > MaxAttachmentBytes)
        throw mv::EDatabaseError(QStringLiteral("O arquivo excede o tamanho máximo de %1 MB.").arg(MaxAttachmentBytes >> 20));

    // The content is all here already: the transaction lasts as long as the write, and the
    // client hears of the progress only after it.
    db::Transaction transaction(db);
    db::Statement insert(db, QStringLiteral("INSERT INTO TANEXO_ARQUIVO (NOME_TABELA, GUID_ARQUIVO, NOME_ARQUIVO, "
                                            "ARQUIVO, DT_CRIACAO) VALUES (?1, ?2, ?3, ?4, ?5)"));
    insert.bind(1, t);
    insert.bind(2, id);
    insert.bind(3, name);
    // SQLITE_STATIC does not copy the blob. The bytes of content must stay alive until the step,
    // which they do because content outlives this call.
    sqlite3_bind_blob64(insert.get(), 4, content.constData(), sqlite3_uint64(content.size()), SQLITE_STATIC);
    insert.bind(5, QDateTime::currentDateTime());
    if (sqlite3_step(insert.get()) != SQLITE_DONE) {
        // A primary key clash means the identifier is already stored. It is reported on its own so
        // that an existing file is never overwritten.
        if (sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw mv::EDatabaseError(QStringLiteral("Já existe um anexo com este identificador; envie o arquivo com um "
                                                    "identificador novo."));
        db::fail(db, QStringLiteral("Erro ao gravar o anexo"));
    }
    // Releases the statement before the commit, so that no statement is left open on the
    // connection when the transaction ends.
    insert = db::Statement();
    transaction.commit();
}

void removeAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid)
{
    db::Statement remove(db, QStringLiteral("DELETE FROM TANEXO_ARQUIVO WHERE NOME_TABELA = ?1 AND GUID_ARQUIVO = ?2"));
    remove.bind(1, checkedTable(schema, table));
    remove.bind(2, checkedGuid(guid));
    remove.step();
}

// Step size is the larger of 64 KiB and size/20 + 1. For 10,000,000 bytes the step is 500,001,
// giving 19 partial steps and then the size, 20 entries in all. For 1,000,000 bytes it gives 15
// steps of 65,536 and then the size. A size of 0 yields just [0].
QList<qint64> uploadProgressSteps(qint64 size)
{
    QList<qint64> steps;
    const qint64 step = qMax<qint64>(64 * 1024, size / 20 + 1);
    for (qint64 done = qMin(step, size); done < size; done += step)
        steps << done;
    steps << size;
    return steps;
}

StoredFile loadAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid)
{
    db::Statement select(db, QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM TANEXO_ARQUIVO "
                                            "WHERE NOME_TABELA = ?1 AND GUID_ARQUIVO = ?2"));
    select.bind(1, checkedTable(schema, table));
    select.bind(2, checkedGuid(guid));
    // No row for that table and identifier raises the same "not found" error as attachmentSize and
    // cloneAttachment.
    if (!select.step())
        throw notFound();
    StoredFile file;
    file.name = select.column(0).toString();
    file.content = select.column(1).toByteArray();
    return file;
}

qint64 attachmentSize(sqlite3* db, const Schema& schema, const QString& table, const QString& guid)
{
    // length() of a blob counts its bytes, so the size is known without loading the content.
    db::Statement select(db, QStringLiteral("SELECT length(ARQUIVO) FROM TANEXO_ARQUIVO "
                                            "WHERE NOME_TABELA = ?1 AND GUID_ARQUIVO = ?2"));
    select.bind(1, checkedTable(schema, table));
    select.bind(2, checkedGuid(guid));
    if (!select.step())
        throw notFound();
    return select.column(0).toLongLong();
}

QString cloneAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid)
{
    const QString t = checkedTable(schema, table);
    const QString id = checkedGuid(guid);
    // newAttachmentId gives 32 upper-case hex digits, already in the form that checkedGuid would
    // produce.
    const QString copy = newAttachmentId();
    db::Transaction transaction(db);
    // INSERT … SELECT copies the blob inside SQLite, so the content never passes through this
    // process.
    db::Statement insert(db, QStringLiteral("INSERT INTO TANEXO_ARQUIVO (NOME_TABELA, GUID_ARQUIVO, NOME_ARQUIVO, ARQUIVO, "
                                            "DT_CRIACAO) SELECT NOME_TABELA, ?3, NOME_ARQUIVO, ARQUIVO, ?4 FROM TANEXO_ARQUIVO "
                                            "WHERE NOME_TABELA = ?1 AND GUID_ARQUIVO = ?2"));
    insert.bind(1, t);
    insert.bind(2, id);
    insert.bind(3, copy);
    insert.bind(4, QDateTime::currentDateTime());
    insert.step();
    // No copy (0 changes) means the source row does not exist.
    if (sqlite3_changes(db) != 1)
        throw notFound();
    insert = db::Statement();
    transaction.commit();
    return copy;
}

QJsonArray fileArray(const StoredFile& file)
{
    // Written once, straight into the text the array keeps (Qt holds it as UTF-16): up to five
    // characters a byte, so no second copy of it on the way.
    qsizetype length = file.content.isEmpty() ? 0 : (file.content.size() - 1) * 2;
    // Separators take two characters per gap, (size − 1) × 2, and each byte takes 1 to 3 digits.
    // Bytes {7, 42, 255} give 4 + 6 = 10 characters, exactly "7, 42, 255", so the uninitialized
    // string is filled to its end.
    for (const char c : file.content) {
        const unsigned v = static_cast<unsigned char>(c);
        length += v >= 100 ? 3 : v >= 10 ? 2 : 1;
    }
    QString text(length, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < file.content.size(); ++i) {
        if (i) {
            *out++ = u',';
            *out++ = u' ';
        }
        const unsigned v = static_cast<unsigned char>(file.content[i]);
        if (v >= 100)
            *out++ = char16_t(u'0' + v / 100);
        if (v >= 10)
            *out++ = char16_t(u'0' + (v / 10) % 10);
        *out++ = char16_t(u'0' + v % 10);
    }
    return QJsonArray{text, double(file.content.size()), file.name};
}

// The same count as fileArray uses, here in UTF-8 bytes, since digits and separators are all
// ASCII.
qint64 FileArrayText::length(const QByteArray& content)
{
    qint64 length = content.isEmpty() ? 0 : (content.size() - 1) * 2;
    for (const char c : content) {
        const unsigned v = static_cast<unsigned char>(c);
        length += v >= 100 ? 3 : v >= 10 ? 2 : 1;
    }
    return length;
}

void FileArrayText::write(const QByteArray& content, qsizetype piece,
                          const std::function<void(const char*, qsizetype)>& sink)
{
    // Sized for a piece's worst case: 5 bytes ("255, ") for each file byte. The buffer is reused
    // for every piece.
    QByteArray buffer(piece * MaxPerByte, Qt::Uninitialized);
    for (qsizetype from = 0; from < content.size(); from += piece) {
        const qsizetype to = std::min<qsizetype>(content.size(), from + piece);
        char* out = buffer.data();
        for (qsizetype i = from; i < to; ++i) {
            // The separator test uses the index in the whole content, not in the piece. The pieces
            // therefore join into the same text fileArray makes, with a separator before every
            // piece after the first. Empty content never calls the sink.
            if (i) {
                *out++ = ',';
                *out++ = ' ';
            }
            const unsigned v = static_cast<unsigned char>(content[i]);
            if (v >= 100)
                *out++ = char('0' + v / 100);
            if (v >= 10)
                *out++ = char('0' + (v / 10) % 10);
            *out++ = char('0' + v % 10);
        }
        sink(buffer.constData(), out - buffer.constData());
    }
}

QString newAttachmentId()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

} // namespace srv

namespace srv {

ByteBudget::Hold::~Hold()
{
    // A moved-from Hold has a null budget and gives nothing back, so bytes are returned once.
    if (!m_budget)
        return;
    {
        std::lock_guard lock(m_budget->m_mutex);
        m_budget->m_used -= m_bytes;
    }
    // Waiters are woken after the lock is released, and each re-checks whether its bytes now fit.
    m_budget->m_freed.notify_all();
}

ByteBudget::Hold ByteBudget::take(qint64 bytes, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // A taker fits when the budget is empty or when the sum stays within the limit. A request
    // larger than the whole limit therefore goes ahead when it is alone.
    const auto fits = [&] { return m_used == 0 || m_used + bytes <= m_limit; };
    // With a predicate, wait_for returns false only if the bytes still do not fit when the timeout
    // ends.
    if (!m_freed.wait_for(lock, timeout, fits)) {
        qCWarning(lcAttachments) << "download refused:" << m_used << "bytes of file arrays in use";
        throw mv::EDatabaseError(QStringLiteral("Servidor ocupado, tente novamente em instantes."));
    }
    m_used += bytes;
    return Hold(*this, bytes);
}

qint64 ByteBudget::inUse() const
{
    std::lock_guard lock(m_mutex);
    return m_used;
}

} // namespace srv
