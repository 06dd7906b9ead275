// TSMConfiguracao: the company's general settings row with its planning queues and relevant-event
// settings, the outsourced sub-groups' takt times, the look-up lists of the settings window, the
// data-processing settings of TINI, the three settings methods and the service commands. Reads are
// open; every write and every service but the planner's recompute is an administrator's.

#include "ServerClasses.h"

#include "ConnectionPool.h"
#include "Exceptions.h"
#include "Sqlite.h"

#include <sqlite3.h>

namespace srv::classes {

namespace {

// Refusal text shared by every administrator check in this file; each write check and each
// administrator-only method throws it before it leases a connection or changes a row.
const QString kSomenteAdministradores = QStringLiteral("Somente usuários administradores podem acessar esta área.");
// The one TINI section this provider may touch. conferirSecaoServicos compares it without regard
// to case, while dspTIni's statement and row condition repeat it as a literal.
const QString kSecaoServicos = QStringLiteral("SERVIDOR_COLETOR");

// Called first in each check and method that needs it, so a refusal happens before any connection
// is leased or any statement runs.
void exigirAdministrador(const Session& session)
{
    if (!session.administrator)
        throw mv::EDatabaseError(kSomenteAdministradores);
}

/// The pairs the services dialog sends; the planner's recompute is anyone's.
bool servicoDoDialogo(const QString& tipo, const QString& acao)
{
    // Built once, on the first call. Each entry is "tipo|acao"; for example, tipo "oee" with acao
    // "resetar" looks up "oee|resetar", which is present.
    static const QSet<QString> pares = {
        QStringLiteral("fatos.relevantes|executar"),       QStringLiteral("ddo|executar"),
        QStringLiteral("estatisticas|executar.diario"),    QStringLiteral("estatisticas|executar.semanal"),
        QStringLiteral("estatisticas|executar.mensal"),    QStringLiteral("estatisticas|resetar"),
        QStringLiteral("oee|executar.diario"),             QStringLiteral("oee|executar.semanal"),
        QStringLiteral("oee|executar.mensal"),             QStringLiteral("oee|resetar"),
        QStringLiteral("indicadores|executar"),            QStringLiteral("indicadores|resetar"),
        QStringLiteral("estatisticas.historicas|executar"), QStringLiteral("estatisticas.historicas|resetar"),
        QStringLiteral("consolidacao|executar"),           QStringLiteral("consolidacao|resetar"),
    };
    return pares.contains(tipo + QLatin1Char('|') + acao);
}

/// The relevant-event settings a new installation starts with (times of day).
struct FatoPadrao {
    // Each time is an "hh:mm:ss" text; FatosRelevantes_InserirPadroes stores it as a time on the
    // base date 1899-12-30.
    const char* descricao;
    const char* obs;
    const char* tempoFato;
    const char* tempoReenvio;
    const char* intervaloVerificacao;
    const char* intervaloReenvio;
    const char* tempo;
};
// FatosRelevantes_InserirPadroes inserts one row for each entry, in this order, with ATIVO set to
// 1.
constexpr FatoPadrao kFatosPadroes[] = {
    {"PARADA LONGA DE MÁQUINA", "Avisa quando uma parada passa do tempo definido.", "01:00:00", "02:00:00", "00:10:00",
     "01:00:00", "01:00:00"},
    {"SERVIÇO ATRASADO", "Avisa quando a entrega prevista vence.", "00:00:00", "23:59:00", "01:00:00", "23:59:00",
     "00:00:00"},
    {"MÁQUINA SEM APONTAMENTO", "Avisa quando uma máquina ativa passa do tempo sem apontamento.", "02:00:00", "04:00:00",
     "00:30:00", "04:00:00", "02:00:00"},
};

// Finds the column by field name in delta.def, then reads oldValues when antigo is set and values
// otherwise. A field the delta lacks, or a row shorter than the index, yields a null QVariant.
QVariant valorDelta(const mv::data::Delta& delta, const mv::data::DeltaRow& row, const QString& campo, bool antigo)
{
    const int i = delta.def.indexOf(campo);
    const std::vector<QVariant>& valores = antigo ? row.oldValues : row.values;
    return i >= 0 && size_t(i) < valores.size() ? valores[size_t(i)] : QVariant();
}

/// TINI holds other windows' rows too: this provider reads and writes only its own section.
void conferirSecaoServicos(sqlite3*, const Session& session, const mv::data::Delta& delta)
{
    exigirAdministrador(session);
    const QString fora = QStringLiteral("Somente a seção ") + kSecaoServicos + QStringLiteral(" pode ser alterada aqui.");
    for (const mv::data::DeltaRow& row : delta.rows) {
        // Inserts and updates go on to the section checks, and unchanged rows are skipped. Any
        // other operation, such as a delete, is refused outright.
        switch (row.op) {
        case mv::data::DeltaOp::Insert:
        case mv::data::DeltaOp::Update:
            break;
        case mv::data::DeltaOp::None:
            continue;
        default:
            throw mv::EDatabaseError(fora);
        }
        const bool nova = row.op == mv::data::DeltaOp::Insert;
        // An update must start from a row already in the services section, so rows of other
        // sections can never be edited here, even to move them into it.
        if (!nova && valorDelta(delta, row, QStringLiteral("SESSAO"), true).toString().compare(kSecaoServicos, Qt::CaseInsensitive) != 0)
            throw mv::EDatabaseError(fora);
        const QVariant secao = valorDelta(delta, row, QStringLiteral("SESSAO"), false);
        // A null section is refused on an insert, because its empty text does not match. On an
        // update a null new value passes, leaving the old value checked above to stand; any
        // non-null value must still be the services section, so a row cannot be moved out.
        if ((nova || !secao.isNull()) && secao.toString().compare(kSecaoServicos, Qt::CaseInsensitive) != 0)
            throw mv::EDatabaseError(fora);
    }
}

// Write check for the settings row and its details: it requires an administrator and puts no limit
// on the rows.
void conferirAdministrador(sqlite3*, const Session& session, const mv::data::Delta&)
{
    exigirAdministrador(session);
}

// The settings window edits the sub-groups' lead times only; the sub-groups are their register's.
void conferirTemposServicoTerceiro(sqlite3*, const Session& session, const mv::data::Delta& delta)
{
    exigirAdministrador(session);
    const QString recusa = QStringLiteral("Somente os tempos dos serviços de terceiros podem ser alterados aqui.");
    for (const mv::data::DeltaRow& row : delta.rows) {
        if (row.op == mv::data::DeltaOp::None)
            continue;
        // Inserts and deletes are refused, so the sub-groups themselves are only ever changed in
        // their own register.
        if (row.op != mv::data::DeltaOp::Update)
            throw mv::EDatabaseError(recusa);
        for (size_t i = 0; i < row.changed.size(); ++i) {
            if (!row.changed[i])
                continue;
            // A changed flag past the end of the field list gives an empty name, which matches
            // neither allowed field and is refused.
            const QString campo = int(i) < delta.def.fields.size() ? delta.def.fields[int(i)].name : QString();
            // Names are compared without regard to case. A single changed field other than
            // TEMPO_TAKT or DESVIO_PADRAO refuses the whole delta.
            if (campo.compare(u"TEMPO_TAKT", Qt::CaseInsensitive) != 0 && campo.compare(u"DESVIO_PADRAO", Qt::CaseInsensitive) != 0)
                throw mv::EDatabaseError(recusa);
        }
    }
}

} // namespace

void registerConfiguracaoProviders(ProviderRegistry& registry)
{
    // One row per company; the queues and the event settings are saved with it in one apply.
    ProviderDef cadastro = registerOf("TSMConfiguracao", "dspCadastro", "TCFG_SER");
    // The settings row is keyed by company, and both details below link on this column.
    cadastro.key = {QStringLiteral("COD_EMPRESA")};
    DetailDef filas = nested("qryTCFG_FILA_DDO", "TCFG_FILA_DDO", {{QStringLiteral("COD_EMPRESA"), QStringLiteral("COD_EMPRESA")}});
    // Queue rows come back in SEQUENCIA order, the same order FilasDDO_ImportarTiposServico gives
    // them.
    filas.orderBy = QStringLiteral("SEQUENCIA");
    DetailDef fatos = nested("qryTCFG_FATOS_RELEVANTES", "TCFG_FATOS_RELEVANTES",
                             {{QStringLiteral("COD_EMPRESA"), QStringLiteral("COD_EMPRESA")}});
    // Both are nested under the master, so the Resolver saves them in the same apply as the
    // settings row.
    cadastro.details = {filas, fatos};
    cadastro.checkDelta = conferirAdministrador;
    registry.add(cadastro);

    ProviderDef servTer = registerOf("TSMConfiguracao", "dspServTer", "TSUB_GRUPO_SERV_TER");
    servTer.checkDelta = conferirTemposServicoTerceiro;
    registry.add(servTer);
    registry.add(readOnly("TSMConfiguracao", "dspTTP_MAQU", QStringLiteral("select * from TTP_MAQU")));
    registry.add(readOnly("TSMConfiguracao", "dspGrupoReferencia", QStringLiteral("SELECT * FROM TGRUPO_REFERENCIA")));

    ProviderDef tini = registerOf("TSMConfiguracao", "dspTIni", "TINI");
    // Reads are limited to the services section by the statement, and writes by rowCondition and
    // checkDelta. All three must name the same section.
    tini.sql = QStringLiteral("select * from TINI where (TINI.SESSAO = 'SERVIDOR_COLETOR')");
    // A TINI row is identified by section and key together, since the same key can appear in other
    // sections.
    tini.key = {QStringLiteral("SESSAO"), QStringLiteral("CHAVE")};
    tini.rowCondition = [](const Session&) { return QStringLiteral("SESSAO = 'SERVIDOR_COLETOR'"); };
    tini.checkDelta = conferirSecaoServicos;
    registry.add(tini);
}

void registerConfiguracaoMethods(MethodRegistry& registry, ConnectionPool& pool)
{
    // Replaces the company's event settings with the defaults. The delete runs first, then one
    // insert per default; the commit is reached only after every insert has stepped.
    registry.add(QStringLiteral("TSMConfiguracao.FatosRelevantes_InserirPadroes"), {}, [&pool](CallContext& call) {
        exigirAdministrador(call.session());
        auto lease = pool.acquire();
        db::Transaction transaction(lease.db());
        db::Statement apagar(lease.db(), QStringLiteral("DELETE FROM TCFG_FATOS_RELEVANTES WHERE COD_EMPRESA = ?1"));
        apagar.bind(1, kCompany);
        apagar.step();
        for (const FatoPadrao& f : kFatosPadroes) {
            // A new code is drawn for each default inside the same transaction, so the three rows
            // get distinct codes.
            const qint64 codigo = nextKey(lease.db(), QStringLiteral("TCFG_FATOS_RELEVANTES"), QStringLiteral("TCFG_FATOS_RELEVANTES"),
                                          QStringLiteral("CODIGO"));
            // The time text is prefixed with the base date. For example, "01:00:00" is stored as
            // "1899-12-30 01:00:00".
            db::Statement inserir(lease.db(), QStringLiteral(
                "INSERT INTO TCFG_FATOS_RELEVANTES (COD_EMPRESA, CODIGO, DESCRICAO, OBS, ATIVO, TEMPO_FATO, TEMPO_REENVIO, "
                "INTERVALO_VERIFICACAO, INTERVALO_REENVIO, TEMPO) VALUES (?1, ?2, ?3, ?4, 1, '1899-12-30 ' || ?5, "
                "'1899-12-30 ' || ?6, '1899-12-30 ' || ?7, '1899-12-30 ' || ?8, '1899-12-30 ' || ?9)"));
            inserir.bind(1, kCompany);
            inserir.bind(2, codigo);
            // Descriptions carry accented letters and are decoded as UTF-8; the times are plain
            // ASCII.
            inserir.bind(3, QString::fromUtf8(f.descricao));
            inserir.bind(4, QString::fromUtf8(f.obs));
            inserir.bind(5, QString::fromLatin1(f.tempoFato));
            inserir.bind(6, QString::fromLatin1(f.tempoReenvio));
            inserir.bind(7, QString::fromLatin1(f.intervaloVerificacao));
            inserir.bind(8, QString::fromLatin1(f.intervaloReenvio));
            inserir.bind(9, QString::fromLatin1(f.tempo));
            inserir.step();
        }
        transaction.commit();
    });

    // Removes every planning queue of the company and leaves the other settings as they are.
    registry.add(QStringLiteral("TSMConfiguracao.FilasDDO_ApagarConfiguracoesAtuais"), {}, [&pool](CallContext& call) {
        exigirAdministrador(call.session());
        auto lease = pool.acquire();
        db::Transaction transaction(lease.db());
        db::Statement apagar(lease.db(), QStringLiteral("DELETE FROM TCFG_FILA_DDO WHERE COD_EMPRESA = ?1"));
        apagar.bind(1, kCompany);
        apagar.step();
        transaction.commit();
    });

    // A queue per active resource group (no stop reason) that has none, after the last one.
    registry.add(QStringLiteral("TSMConfiguracao.FilasDDO_ImportarTiposServico"), {}, [&pool](CallContext& call) {
        exigirAdministrador(call.session());
        auto lease = pool.acquire();
        db::Transaction transaction(lease.db());
        // coalesce gives 0 when the company has no queues, so the first imported queue gets
        // sequence 1.
        db::Statement ultima(lease.db(), QStringLiteral("SELECT coalesce(max(SEQUENCIA), 0) FROM TCFG_FILA_DDO WHERE COD_EMPRESA = ?1"));
        ultima.bind(1, kCompany);
        qint64 sequencia = ultima.step() ? ultima.column(0).toLongLong() : 0;
        // Only active resource groups that are not stop reasons and have no queue yet are picked.
        // They are ordered by CODIGO, so new sequences follow the codes.
        db::Statement grupos(lease.db(), QStringLiteral(
            "SELECT CODIGO, TIPO FROM TTP_MAQU m WHERE COD_EMPRESA = ?1 AND coalesce(MOTIVO_PARADA, 0) = 0 "
            "AND coalesce(INATIVO, 0) = 0 AND NOT EXISTS (SELECT 1 FROM TCFG_FILA_DDO f WHERE f.COD_EMPRESA = m.COD_EMPRESA "
            "AND f.COD_TP_MAQU = m.CODIGO) ORDER BY CODIGO"));
        grupos.bind(1, kCompany);
        // All groups are read before any insert, so the select, which checks TCFG_FILA_DDO, is
        // finished before that table changes. For example, with last sequence 4 and groups 7 and 9
        // missing, they get 5 and 6.
        QList<QPair<qint64, QString>> novos;
        while (grupos.step())
            novos.append({grupos.column(0).toLongLong(), grupos.column(1).toString()});
        for (const auto& [grupo, nome] : novos) {
            const qint64 codigo = nextKey(lease.db(), QStringLiteral("TCFG_FILA_DDO"), QStringLiteral("TCFG_FILA_DDO"), QStringLiteral("CODIGO"));
            db::Statement inserir(lease.db(), QStringLiteral("INSERT INTO TCFG_FILA_DDO (COD_EMPRESA, CODIGO, SEQUENCIA, COD_TP_MAQU, "
                                                             "NOME_TP_MAQU) VALUES (?1, ?2, ?3, ?4, ?5)"));
            inserir.bind(1, kCompany);
            inserir.bind(2, codigo);
            inserir.bind(3, ++sequencia);
            inserir.bind(4, grupo);
            // Only the first 50 characters of the group's name are kept.
            inserir.bind(5, nome.left(50));
            inserir.step();
        }
        transaction.commit();
    });

    // The services run on the real server; here a request taken is only recorded.
    registry.add(QStringLiteral("TSMConfiguracao.ExecutarServico"), {in("pTipo"), in("pAcao")}, [&pool](CallContext& call) {
        const QString tipo = call.text(QStringLiteral("pTipo"));
        const QString acao = call.text(QStringLiteral("pAcao"));
        // The planner's recompute is accepted from any user; every other pair must be one of the
        // dialog's and needs an administrator.
        const bool recalculo = tipo == QLatin1String("supervisor.servicos") && acao == QLatin1String("ddo.recalcular");
        // An unknown pair is refused before the administrator check, so its message names the pair
        // whoever sends it.
        if (!recalculo && !servicoDoDialogo(tipo, acao))
            throw mv::EDatabaseError(QStringLiteral("Serviço desconhecido: ") + tipo + QLatin1Char('|') + acao);
        if (!recalculo)
            exigirAdministrador(call.session());
        auto lease = pool.acquire();
        // The only effect is a log row with the moment, the session's user and the pair. It is
        // written without a transaction.
        db::Statement log(lease.db(), QStringLiteral("INSERT INTO TZM_SERVICO_EXECUTADO (DATA_HORA, COD_USUARIO, TIPO, ACAO) "
                                                     "VALUES (?1, ?2, ?3, ?4)"));
        log.bind(1, now());
        log.bind(2, call.session().userCode);
        log.bind(3, tipo);
        log.bind(4, acao);
        log.step();
    });
}

} // namespace srv::classes
