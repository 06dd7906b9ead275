#include "SystemMethods.h"

#include "AttachmentStore.h"
#include "ConnectionPool.h"
#include "KeyCounter.h"
#include "MethodRegistry.h"

#include <QJsonObject>

namespace srv {

namespace {
MethodParam in(const char* name, ValueType type = ValueType::String)
{
    return MethodParam{QString::fromLatin1(name), type, ParamDir::In};
}

MethodParam result(ValueType type)
{
    return MethodParam{QStringLiteral("ReturnParameter"), type, ParamDir::Return};
}
} // namespace

void registerSystemMethods(MethodRegistry& registry, ConnectionPool& pool, const Schema& schema)
{
    registry.add(QStringLiteral("TSMSistema.KeepAlive"), {}, [](CallContext&) {}, true);

    registry.add(QStringLiteral("TSMSistema.GetIncremento"),
                 {in("pNomeTabela"), in("pNomeCampoInc"), result(ValueType::Integer)},
                 [&pool, &schema](CallContext& call) {
                     auto lease = pool.acquire();
                     call.setReturn(qlonglong(reserveKey(lease.db(), schema, call.text(QStringLiteral("pNomeTabela")),
                                                         call.text(QStringLiteral("pNomeCampoInc")))));
                 });

    registry.add(QStringLiteral("TSMSistema.UploadAnexoStream"),
                 {in("pNomeTabela"), in("pGuidArquivo"), in("pNomeArquivo"), in("pCallback", ValueType::Callback),
                  in("pArquivo", ValueType::Stream)},
                 [&pool, &schema](CallContext& call) {
                     const QString callbackParam = QStringLiteral("pCallback");
                     UploadProgress progress;
                     if (call.hasCallback(callbackParam)) {
                         progress = [&call, &callbackParam](qint64 bytes) {
                             call.callback(callbackParam, QJsonObject{{QStringLiteral("recebidos"), double(bytes)}});
                         };
                     }
                     auto lease = pool.acquire();
                     storeAttachment(lease.db(), schema, call.text(QStringLiteral("pNomeTabela")),
                                     call.text(QStringLiteral("pGuidArquivo")), call.text(QStringLiteral("pNomeArquivo")),
                                     call.stream(QStringLiteral("pArquivo")), progress);
                 });

    registry.add(QStringLiteral("TSMSistema.DownloadAnexo"), {in("pNomeTabela"), in("pGuidArquivo"), result(ValueType::Json)},
                 [&pool, &schema](CallContext& call) {
                     StoredFile file;
                     {
                         auto lease = pool.acquire();
                         file = loadAttachment(lease.db(), schema, call.text(QStringLiteral("pNomeTabela")),
                                               call.text(QStringLiteral("pGuidArquivo")));
                     }
                     call.setReturn(QVariant::fromValue(QJsonValue(fileArray(file))));
                 });

    registry.add(QStringLiteral("TSMSistema.ClonarAnexo"), {in("pNomeTabela"), in("pGuidArquivo"), result(ValueType::String)},
                 [&pool, &schema](CallContext& call) {
                     auto lease = pool.acquire();
                     call.setReturn(cloneAttachment(lease.db(), schema, call.text(QStringLiteral("pNomeTabela")),
                                                    call.text(QStringLiteral("pGuidArquivo"))));
                 });
}

} // namespace srv
