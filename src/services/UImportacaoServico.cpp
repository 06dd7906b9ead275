/*
 * Turns the validated rows of the service sheet into new services in the destination dataset, then
 * asks the server to copy each found product's structure into its service. Execute runs in two
 * phases. The first looks up each row's customer and product, appends and posts one service per
 * row, and applies them all at once; if any step fails, every service it appended is removed. The
 * second phase runs only after that apply succeeds, and it calls the server method once for each
 * service that has a product.
 */
#include "UImportacaoServico.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "ProviderConnection.h"
#include "UDMClient.h"
#include "ULayoutImportacaoServico.h"
#include "UPesquisa.h"
#include "URegraImportacaoServico.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.ServerMethod.h"

namespace {

// What the second phase needs about one appended service. The bookmark is used to remove the
// record if the first phase fails, and the code and number are read from the posted record.
struct NovoServico {
    QByteArray marca;
    QString codigo;
    QString numero;
    QString produto; ///< empty: no product, no structure
    qint64 qtde = 0;
    QDateTime entrega;
};

// Uses the remote server connection of a client dataset when it has one, otherwise the system
// connection of DMClient, otherwise null.
mv::net::SqlConnection* conexaoDe(mv::data::DataSet& ADataSet)
{
    if (auto* cds = qobject_cast<TMvClientDataSet*>(&ADataSet))
        if (cds->remoteServer())
            return cds->remoteServer()->connection();
    return DMClient && DMClient->dspSistema ? DMClient->dspSistema->connection() : nullptr;
}

} // namespace

// Builds the service rule from ADspSistema (null falls back to DMClient's connection) and the
// service sheet layout.
TImportacaoServico::TImportacaoServico(mv::data::DataSet* ADestDataSet, mv::net::ProviderConnection* ADspSistema)
    : TImportacao(std::make_unique<TRegraImportacaoServico>(nullptr, ADspSistema), std::make_unique<TLayoutImportacaoServico>(),
                  ADestDataSet)
{
}

TImportacaoServico::TImportacaoServico(std::unique_ptr<TRegraImportacao> ARegraImportacao,
                                       std::unique_ptr<TLayoutImportacao> ALayoutImportacao, mv::data::DataSet* ADestDataSet)
    : TImportacao(std::move(ARegraImportacao), std::move(ALayoutImportacao), ADestDataSet)
{
}

void TImportacaoServico::Execute(mv::data::DataSet& ASourceDataSet)
{
    // An empty source or a missing destination does nothing and raises nothing.
    if (ASourceDataSet.isEmpty() || !FDestDataSet)
        return;
    // Consultar exists only on the service rule, so this import refuses any other rule before
    // touching the destination.
    auto* regra = dynamic_cast<TRegraImportacaoServico*>(FRegra.get());
    if (!regra)
        throw mv::Exception(QStringLiteral("A importação de serviços precisa da sua regra."));
    mv::data::DataSet& destino = *FDestDataSet;
    std::vector<NovoServico> novos;

    // Every service appended and applied before any structure is copied: a copy never lands on a
    // service that is not stored.
    try {
        for (ASourceDataSet.first(); !ASourceDataSet.eof(); ASourceDataSet.next()) {
            const QString cliente = ASourceDataSet.fieldByName(u"CLIENTE").asString();
            // Matches the customer name exactly, and the first code returned is the one stored. No
            // match aborts the whole import.
            const QVariantList codigos =
                regra->Consultar(QStringLiteral("SELECT codigo FROM TCLIENTE WHERE nome=") + TPesquisa::Literal(cliente));
            if (codigos.isEmpty())
                throw mv::Exception(QStringLiteral("Cliente não encontrado: ") + cliente);
            const qint64 qtde = ASourceDataSet.fieldByName(u"QTDE").asLargeInt();
            // A quantity of 0 or below aborts the import, and every service appended so far is
            // rolled back.
            if (qtde < 1)
                throw mv::Exception(QStringLiteral("A quantidade de serviço tem que ser no mínimo 1!"));
            NovoServico s;
            s.qtde = qtde;
            s.entrega = ASourceDataSet.fieldByName(u"DT_PREVISTA").asDateTime();
            destino.append();
            destino.fieldByName(u"TITULO").setAsString(ASourceDataSet.fieldByName(u"TITULO").asString());
            destino.fieldByName(u"QTDE").setValue(qtde);
            destino.fieldByName(u"CLIENTE").setAsString(cliente);
            destino.fieldByName(u"COD_CLIENTE").setValue(codigos.first().toLongLong());
            destino.fieldByName(u"DT_PREVISTA").setValue(s.entrega);
            // The bookmark, code and number are taken right after the post, so they belong to this
            // row's record.
            destino.post();
            s.marca = destino.bookmark();
            s.codigo = destino.fieldByName(u"CODIGO").asString();
            s.numero = destino.fieldByName(u"N_OS").asString();

            QVariantList nomes;
            const QString codigoInterno = ASourceDataSet.fieldByName(u"CODIGO_INTERNO").asString();
            // Looks for the product by internal code first, then by the row's title as the product
            // name. Column 1 is NOME, so s.produto holds the product name sent later as
            // pNomeEstrutura.
            if (!codigoInterno.isEmpty())
                nomes = regra->Consultar(QStringLiteral("select  N_OS_ESTRUTURA, NOME from tproduto where CODIGO_INTERNO = :CODIGO_INTERNO"),
                                         {mv::data::Param{QStringLiteral("CODIGO_INTERNO"), mv::data::FieldType::String, codigoInterno}},
                                         1);
            if (nomes.isEmpty())
                nomes = regra->Consultar(QStringLiteral("select  N_OS_ESTRUTURA,NOME from tproduto where NOME = :NOME"),
                                         {mv::data::Param{QStringLiteral("NOME"), mv::data::FieldType::String,
                                                          ASourceDataSet.fieldByName(u"TITULO").asString()}},
                                         1);
            if (!nomes.isEmpty())
                s.produto = nomes.first().toString();
            novos.push_back(s);
        }
        // the server's reasons go into the import's own message, shown once by the window
        QStringList motivos;
        // The caller's reconcile handler is swapped out only for the apply, and it is put back
        // whether the apply returns or throws.
        auto reconciliar = destino.events.onReconcileError;
        destino.events.onReconcileError = [&motivos](mv::data::DataSet&, const mv::data::ApplyError& e, mv::data::ReconcileAction&) {
            if (!motivos.contains(e.message))
                motivos << e.message;
        };
        int recusados = 0;
        try {
            recusados = destino.applyUpdates(0);
        } catch (...) {
            destino.events.onReconcileError = reconciliar;
            throw;
        }
        destino.events.onReconcileError = reconciliar;
        // Any refused record raises. The distinct server reasons are joined with \r, so two
        // records refused for the same reason show it once.
        if (recusados > 0)
            throw mv::Exception(QStringLiteral("Os serviços importados não puderam ser gravados.")
                                + (motivos.isEmpty() ? QString() : QStringLiteral("\r") + motivos.join(QStringLiteral("\r"))));
    } catch (...) {
        // Rollback: a pending edit is cancelled first, then the appended records are removed
        // newest first, skipping any bookmark that is no longer valid.
        if (isEditing(destino.state()))
            destino.cancel();
        for (auto it = novos.crbegin(); it != novos.crend(); ++it)
            if (destino.bookmarkValid(it->marca)) {
                destino.gotoBookmark(it->marca);
                destino.remove();
            }
        throw;
    }

    // This phase is outside the rollback. Services that are already stored stay stored even if a
    // structure copy fails.
    mv::net::SqlConnection* conexao = conexaoDe(destino);
    for (size_t i = 0; i < novos.size(); ++i) {
        const NovoServico& s = novos[i];
        if (s.produto.isEmpty())
            continue;
        try {
            TMvServerMethod metodo;
            metodo.setConnection(conexao);
            metodo.setMethodName(QStringLiteral("TSMImportacaoServico.ImportarServico"));
            metodo.paramByName(QStringLiteral("pCodigoNovoServico")).setValue(s.codigo);
            metodo.paramByName(QStringLiteral("pNomeEstrutura")).setValue(s.produto);
            metodo.paramByName(QStringLiteral("pQtdeNovoServico")).setValue(s.qtde);
            metodo.paramByName(QStringLiteral("pDataPrevista")).setValue(s.entrega);
            metodo.execute();
        } catch (const std::exception& e) {
            QString motivo = QString::fromUtf8(e.what());
            // Drops the 14-character "Remote error: " prefix so only the server's own message is
            // shown.
            if (motivo.startsWith(QLatin1String("Remote error: ")))
                motivo = motivo.mid(14);
            QStringList semEstrutura;
            // Example: products were found for services 1, 3 and 4, and the copy for service 3 (i
            // = 2) fails. The message then lists the numbers of services 3 and 4, which are the
            // failed one and the later ones that still needed a structure.
            for (size_t j = i; j < novos.size(); ++j)
                if (!novos[j].produto.isEmpty())
                    semEstrutura << novos[j].numero;
            throw mv::Exception(motivo + QStringLiteral("\rServiços sem estrutura: ")
                                + semEstrutura.join(QStringLiteral(", ")));
        }
    }
}
