// TSMCliente, TSMProduto, TSMDEPARTAMENTO and TSMGrupoServicoTerceiro: the business partners with
// their country, state and city lists, the products with their template service, the
// departments users belong to, and the outsourced-service groups with their sub-groups.

#include "ServerClasses.h"

#include "ConnectionPool.h"
#include "Exceptions.h"
#include "Sqlite.h"

#include <sqlite3.h>

namespace srv::classes {

namespace {

// Finds the field's position in the delta's definition and reads it from the row's old or new
// values. A field the definition lacks, or a row with fewer values than that position, yields an
// empty QVariant.
QVariant deltaValue(const mv::data::Delta& delta, const mv::data::DeltaRow& row, const char* field, bool old)
{
    const int i = delta.def.indexOf(QString::fromLatin1(field));
    const std::vector<QVariant>& values = old ? row.oldValues : row.values;
    return i >= 0 && size_t(i) < values.size() ? values[size_t(i)] : QVariant();
}

} // namespace

void registerParceirosProviders(ProviderRegistry& registry)
{
    registry.add(registerOf("TSMCliente", "dspCadastro", "TCLIENTE"));
    registry.add(readOnly("TSMCliente", "dspPaises", QStringLiteral("SELECT CODIGO, NOME FROM TPAISES ORDER BY NOME")));
    registry.add(readOnly("TSMCliente", "dspEstados", QStringLiteral("SELECT * FROM TESTADOS ORDER BY SIGLA")));
    ProviderDef municipios = readOnly("TSMCliente", "dspMunicipios", QStringLiteral(
        "SELECT CODIGO_MUNICIPIO, UF, MUNICIPIO FROM TMUNICIPIOS WHERE UF = :SIGLA ORDER BY MUNICIPIO"));
    municipios.params = {mv::data::Param{QStringLiteral("SIGLA"), mv::data::FieldType::String, QString()}};
    municipios.acceptsCommandText = false;
    registry.add(municipios);

    registry.add(registerOf("TSMProduto", "dspCadastro", "TPRODUTO"));
    registry.add(readOnly("TSMProduto", "dspPesquisaServico", QStringLiteral("SELECT * FROM TOS")));
    registry.add(readOnly("TSMProduto", "dspPesquisaEtapa", QStringLiteral("select * from tos_aux")));
    registry.add(readOnly("TSMProduto", "dspPesquisaProcesso", QStringLiteral("select * from tpro_pro")));

    // A department named by users stays: deleting it would leave them pointing at nothing.
    ProviderDef departamentos = registerOf("TSMDEPARTAMENTO", "dspCadastro", "TDEPARTAMENTO");
    departamentos.checkDelta = [](sqlite3* db, const Session&, const mv::data::Delta& delta) {
        // Only deletions are checked. Their code and name come from the old values, which hold the
        // row as it was before the delete. The first department still named in CSENHA throws,
        // which rejects the whole delta with that department's name in the message.
        for (const mv::data::DeltaRow& row : delta.rows) {
            if (row.op != mv::data::DeltaOp::Delete)
                continue;
            db::Statement uso(db, QStringLiteral("SELECT count(*) FROM CSENHA WHERE COD_DEPARTAMENTO = ?1"));
            uso.bind(1, deltaValue(delta, row, "CODIGO", true));
            // step() is false only when the count query gives no row, so the delete then passes.
            if (uso.step() && uso.column(0).toLongLong() > 0)
                throw mv::EDatabaseError(QStringLiteral("O departamento \"") + deltaValue(delta, row, "NOME", true).toString()
                                         + QStringLiteral("\" não pode ser excluído, pois está vinculado a usuários."));
        }
    };
    registry.add(departamentos);

    ProviderDef grupos = registerOf("TSMGrupoServicoTerceiro", "dspCadastro", "TGRUPO_SERV_TERCEIRO");
    // The sub-groups are linked by COD_GRUPO_SERV_TER to the group's CODIGO alone, with no company
    // column in the link.
    grupos.details = {nested("qryTSub_Grupo_Serv_Ter", "TSUB_GRUPO_SERV_TER",
                             {{QStringLiteral("COD_GRUPO_SERV_TER"), QStringLiteral("CODIGO")}})};
    registry.add(grupos);
    registry.add(readOnly("TSMGrupoServicoTerceiro", "dspParceiroNegocio", QStringLiteral("SELECT * FROM TCLIENTE")));
}

// Each method captures the pool by reference, so the pool must outlive every call made through the
// registry. Each call takes its own connection lease for as long as it runs.
void registerParceirosMethods(MethodRegistry& registry, ConnectionPool& pool)
{
    // Services that name the partner: any keeps it from being deleted.
    registry.add(QStringLiteral("TSMCliente.VerificarCliente"), {in("pCliente", ValueType::Integer), result(ValueType::Integer)},
                 [&pool](CallContext& call) {
                     auto lease = pool.acquire();
                     db::Statement uso(lease.db(), QStringLiteral("SELECT count(*) FROM TOS WHERE COD_CLIENTE = ?1"));
                     uso.bind(1, call.integer(QStringLiteral("pCliente")));
                     // A partner named by no service gives 0. The count is returned as it is, not
                     // reduced to a yes or no.
                     call.setReturn(uso.step() ? uso.column(0).toLongLong() : 0);
                 });

    // The product's template service, by its N_OS or else its CODIGO, is marked as a structure.
    registry.add(QStringLiteral("TSMProduto.salvarControleEstrutura"), {in("N_OS_ESTRUTURA")}, [&pool](CallContext& call) {
        const QString texto = call.text(QStringLiteral("N_OS_ESTRUTURA")).trimmed();
        // Blank or all-space text changes nothing and never takes a connection from the pool.
        if (texto.isEmpty())
            return;
        auto lease = pool.acquire();
        // Both updates run in one transaction, so the fallback by code and the first update are
        // committed together.
        db::Transaction transaction(lease.db());
        db::Statement porNos(lease.db(), QStringLiteral("UPDATE TOS SET COD_CONTROLE_ESTRUTURA = 1 WHERE N_OS = ?1"));
        porNos.bind(1, texto);
        porNos.step();
        // No row had that N_OS, so the text is tried as a code. For example, "120" with no service
        // whose N_OS is "120" marks the service whose CODIGO is 120. "A-12" is not a number, so it
        // marks nothing.
        if (sqlite3_changes(lease.db()) == 0) {
            bool numero = false;
            const qint64 codigo = texto.toLongLong(&numero);
            if (numero) {
                db::Statement porCodigo(lease.db(), QStringLiteral("UPDATE TOS SET COD_CONTROLE_ESTRUTURA = 1 WHERE CODIGO = ?1"));
                porCodigo.bind(1, codigo);
                porCodigo.step();
            }
        }
        transaction.commit();
    });
}

} // namespace srv::classes
