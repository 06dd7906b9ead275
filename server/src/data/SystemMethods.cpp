#include "SystemMethods.h"

#include "AttachmentStore.h"
#include "ConnectionPool.h"
#include "DataService.h"
#include "KeyCounter.h"
#include "MemoryBudget.h"
#include "MethodRegistry.h"

#include <QJsonArray>
#include <QJsonObject>

namespace srv {

namespace {
// Memory a download takes for each byte of its file: the file, its array's text (up to five
// characters a byte, first as UTF-16, then as the array's and the message's bytes) and the
// packed frame.
constexpr qint64 DownloadFactor = 20;
// A file at least this large goes out as its array's text is written, in pieces of this many
// bytes of the file: only the file itself and one piece are held, whoever waits to read it.
constexpr qint64 StreamedFile = 1024 * 1024;
constexpr qint64 StreamPiece = 64 * 1024;

MethodParam in(const char* name, ValueType type = ValueType::String)
{
    return MethodParam{QString::fromLatin1(name), type, ParamDir::In};
}

MethodParam result(ValueType type)
{
    return MethodParam{QStringLiteral("ReturnParameter"), type, ParamDir::Return};
}
} // namespace

void registerSystemMethods(MethodRegistry& registry, ConnectionPool& pool, const Schema& schema,
                           const ProviderRegistry& providers, const DataLimits& limits)
{
    registry.add(QStringLiteral("TSMSistema.KeepAlive"), {}, [](CallContext&) {}, true);

    registry.add(QStringLiteral("TSMSistema.GetIncremento"),
                 {in("pNomeTabela"), in("pNomeCampoInc"), result(ValueType::Integer)},
                 [&pool, &schema, &providers](CallContext& call) {
                     auto lease = pool.acquire();
                     call.setReturn(qlonglong(reserveKey(lease.db(), lease.guard(), schema, providers,
                                                         call.text(QStringLiteral("pNomeTabela")),
                                                         call.text(QStringLiteral("pNomeCampoInc")))));
                 });

    registry.add(QStringLiteral("TSMSistema.UploadAnexoStream"),
                 {in("pNomeTabela"), in("pGuidArquivo"), in("pNomeArquivo"), in("pCallback", ValueType::Callback),
                  in("pArquivo", ValueType::Stream)},
                 [&pool, &schema](CallContext& call) {
                     const QByteArray content = call.stream(QStringLiteral("pArquivo"));
                     const QString table = call.text(QStringLiteral("pNomeTabela"));
                     const QString guid = call.text(QStringLiteral("pGuidArquivo"));
                     {
                         auto lease = pool.acquire();
                         storeAttachment(lease.db(), schema, table, guid, call.text(QStringLiteral("pNomeArquivo")), content);
                     }
                     // Committed and the connection given back: the client's callbacks hold nothing.
                     const QString callbackParam = QStringLiteral("pCallback");
                     if (!call.hasCallback(callbackParam))
                         return;
                     try {
                         for (const qint64 bytes : uploadProgressSteps(content.size()))
                             call.callback(callbackParam, QJsonObject{{QStringLiteral("recebidos"), double(bytes)}});
                     } catch (...) {
                         // The client drops its row when the upload fails: the file goes with it.
                         auto lease = pool.acquire();
                         removeAttachment(lease.db(), schema, table, guid);
                         throw;
                     }
                 });

    // A file array takes up to five bytes of text a byte (and its copies on the way out): the
    // downloads that build one at once share a budget.
    auto downloads = std::make_shared<ByteBudget>(limits.downloadBytesAtOnce);
    registry.add(QStringLiteral("TSMSistema.DownloadAnexo"), {in("pNomeTabela"), in("pGuidArquivo"), result(ValueType::Json)},
                 [&pool, &schema, &limits, downloads](CallContext& call) {
                     const QString table = call.text(QStringLiteral("pNomeTabela"));
                     const QString guid = call.text(QStringLiteral("pGuidArquivo"));
                     qint64 size = 0;
                     {
                         auto lease = pool.acquire();
                         size = attachmentSize(lease.db(), schema, table, guid);
                     }
                     // The shares come before the file is read: a download that waits holds
                     // nothing. Held until the answer, whose encoding is as large again, has been sent.
                     call.keepUntilAnswered(
                         std::make_shared<ByteBudget::Hold>(downloads->take(size, limits.pool.acquireTimeout)));
                     const bool streamed = call.canStream() && size >= StreamedFile;
                     if (MemoryBudget::Request* share = MemoryBudget::Request::current())
                         share->grow(streamed ? size + FileArrayText::MaxPerByte * StreamPiece : DownloadFactor * size);
                     StoredFile file;
                     {
                         auto lease = pool.acquire();
                         file = loadAttachment(lease.db(), schema, table, guid);
                     }
                     if (!streamed) {
                         call.setReturn(QVariant::fromValue(QJsonValue(fileArray(file))));
                         return;
                     }
                     auto text = std::make_shared<StreamedText>();
                     text->marker = newAttachmentId(); // stands in for the text in the message
                     text->length = FileArrayText::length(file.content);
                     text->write = [content = file.content](const std::function<void(const char*, qsizetype)>& sink) {
                         FileArrayText::write(content, StreamPiece, sink);
                     };
                     call.setReturn(QVariant::fromValue(
                         QJsonValue(QJsonArray{text->marker, double(file.content.size()), file.name})));
                     call.streamText(std::move(text));
                 });

    registry.add(QStringLiteral("TSMSistema.ClonarAnexo"), {in("pNomeTabela"), in("pGuidArquivo"), result(ValueType::String)},
                 [&pool, &schema](CallContext& call) {
                     auto lease = pool.acquire();
                     call.setReturn(cloneAttachment(lease.db(), schema, call.text(QStringLiteral("pNomeTabela")),
                                                    call.text(QStringLiteral("pGuidArquivo"))));
                 });
}

} // namespace srv
