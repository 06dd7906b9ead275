/*
 * Copies the processes of another order that made the same drawing into the current order's
 * composition. ImportarComposicaoDesenho reads the drawing from cdsEtapa, asks the server which
 * orders made it, and lets the screen pick a revision. It then fetches that order's processes and,
 * after confirmation, calls InserirProcessosImportados with the stage in edit. Each appended
 * cdsProcesso row takes its source's realised setup from SetupRealizado. A third-party request is
 * copied into cdsServ_te under a new AUT_ number.
 */
#include "ProjetoComposicaoDesenho.h"

#include "DateTimeValue.h"
#include "Exceptions.h"
#include "Field.h"
#include "ProjetoController.h"
#include "ProjetoEtapas.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QScopeGuard>
#include <cmath>

using mv::data::DataSet;
using mv::data::Field;
using mv::data::FieldType;

namespace {

Field& campo(DataSet& ds, const char* nome)
{
    return ds.fieldByName(QString::fromLatin1(nome));
}

bool editando(const DataSet& ds)
{
    return mv::data::isEditing(ds.state());
}

/// A duration in days as the stored date-time counted from the zero date.
QDateTime setupComoData(double dias)
{
    // Converts days to milliseconds, rounded, and adds them to the zero date; 0.5 day gives twelve
    // hours after DataZeroSetup().
    return DataZeroSetup().addMSecs(std::llround(dias * 86400000.0));
}

} // namespace

TProjetoComposicaoDesenho::TProjetoComposicaoDesenho(TProjetoController& pController) : m_c(pController) {}

std::vector<std::unique_ptr<TPRO_PRO>> TProjetoComposicaoDesenho::ObterProcessosPorDesenho(int pEmpresa,
                                                                                          const QString& pCodigoOSCompleto)
{
    mv::net::SqlConnection* conexao = m_c.Conexao();
    // With no connection, EDatabaseError is raised before any server call.
    if (!conexao)
        throw mv::EDatabaseError(QStringLiteral("Sem conexão com o servidor."));
    TMvServerMethod metodo;
    metodo.setConnection(conexao);
    metodo.setMethodName(QStringLiteral("TSMImportacao.GetProcessosByDesenho"));
    metodo.paramByName(QStringLiteral("AEmpresa")).setValue(pEmpresa);
    metodo.paramByName(QStringLiteral("ACodigoOSCompleto")).setValue(pCodigoOSCompleto);
    metodo.execute();
    // The server returns the processes as one JSON array string, which is turned into the objects
    // here.
    return JSonArrayStringToObjectList(metodo.GetReturnParamAsString());
}

void TProjetoComposicaoDesenho::ImportarComposicaoDesenho()
{
    DataSet& etapa = *m_c.cdsEtapa;
    // Does nothing without an active cdsEtapa, or when it has no rows and is not being edited; a
    // stage being inserted can still import.
    if (!etapa.active() || (etapa.isEmpty() && !editando(etapa)))
        return;
    const QString desenho = campo(etapa, "N_DESENHO").asString().trimmed();
    const int empresa = campo(etapa, "COD_EMPRESA").asInteger();
    if (desenho.isEmpty()) {
        m_c.UI().Informar(MsgSemDesenho);
        return;
    }

    mv::net::SqlConnection* conexao = m_c.Conexao();
    if (!conexao)
        throw mv::EDatabaseError(QStringLiteral("Sem conexão com o servidor."));
    TMvServerMethod consulta;
    consulta.setConnection(conexao);
    consulta.setMethodName(QStringLiteral("TSMImportacao.ConsultarRevisaoAtualizada"));
    // Parameters go by position: company, drawing, then this stage's full order number. The fourth
    // parameter, read after execute, holds the revision list.
    consulta.param(0).setValue(empresa);
    consulta.param(1).setValue(desenho);
    consulta.param(2).setValue(campo(etapa, "COD_OS_COMPLETO").asString());
    consulta.execute();
    const QString revisoes = consulta.param(3).value().toString();

    TEscolhaRevisao escolha;
    bool escolhida = false;
    // The revision dialog appears only when the server listed something. Cancelada stops the
    // import, and NadaAEscolher carries on without a choice.
    if (!revisoes.trimmed().isEmpty()) {
        switch (m_c.UI().EscolherRevisaoDesenho(revisoes, desenho, escolha)) {
        case TResultadoRevisao::Cancelada: return;
        case TResultadoRevisao::Escolhida: escolhida = true; break;
        case TResultadoRevisao::NadaAEscolher: break;
        }
    }
    // Without a choice the server is asked for an empty order number, and finds nothing.
    const QString origem = escolhida ? escolha.CodigoOSCompleto : QString();
    const QString revisao = escolhida ? QStringLiteral(" e revisão ") + escolha.Revision : QStringLiteral(" sem revisão específica");

    const std::vector<std::unique_ptr<TPRO_PRO>> processos = ObterProcessosPorDesenho(empresa, origem);
    if (processos.empty()) {
        m_c.UI().Informar(QStringLiteral("Nenhum processo encontrado com o Nº de desenho ") + desenho + revisao
                          + QStringLiteral(", na OS ") + origem + QLatin1Char('.'));
        return;
    }
    // Declining the question, which states the count found, leaves the stage untouched.
    if (!m_c.UI().Confirmar(QStringLiteral("Foram encontrados %1 processos cadastrados com Nº de desenho ").arg(processos.size())
                            + desenho + revisao + QStringLiteral(", da OS ") + origem + QStringLiteral(".\r\r")
                            + QStringLiteral("Deseja importá-los para essa OS?")))
        return;

    // The stage goes into edit before REVISAO_DESENHO is written and stays there through the
    // insertion. It is posted afterwards if still editing.
    if (!editando(etapa))
        etapa.edit();
    if (escolhida)
        campo(etapa, "REVISAO_DESENHO").setAsString(escolha.Revision);
    m_c.UI().SelecionarPagina(TPaginaProjeto::Composicao);
    // Realised hours are used only when a chosen revision asks for them; the source order's piece
    // count divides them.
    InserirProcessosImportados(processos, escolhida && escolha.HorasRealizadasAsPrevistas, escolha.QtdePecas, origem);
    if (editando(etapa))
        etapa.post();
}

double TProjetoComposicaoDesenho::SetupRealizado(int pCodOs, int pCodigo)
{
    TMvClientDataSet& setup = *m_c.cdsSetupRealizado;
    // The query is closed first so the new command and parameters take effect when it opens.
    setup.close();
    // Sums the hours logged for the process with this CODIGO, limited to logs whose COD_TP_MAQUINA
    // equals the settings' COD_MOT_PAR_SETUP. Dividing by 24 gives the days that setupComoData
    // takes.
    setup.setCommandText(QStringLiteral(
        "SELECT coalesce(sum(C.TOTAL_HS), 0) / 24 AS setup_realizado FROM TCTRL_PH C "
        "JOIN TPRO_PRO P ON P.COD_EMPRESA = C.COD_EMPRESA AND C.COD_BARR = P.CODIGO "
        "JOIN TCFG_SER S ON S.COD_EMPRESA = C.COD_EMPRESA AND C.COD_TP_MAQUINA = S.COD_MOT_PAR_SETUP "
        "WHERE P.COD_OS = :COD_OS AND P.CODIGO = :CODIGO"));
    setup.params() = {{QStringLiteral("COD_OS"), FieldType::Integer, pCodOs},
                      {QStringLiteral("CODIGO"), FieldType::Integer, pCodigo}};
    setup.open();
    // The guard closes the query on return and also when reading the field throws.
    auto fechar = qScopeGuard([&setup] { setup.close(); });
    // coalesce already gives 0 when there are no logs; the empty check covers a result with no
    // row.
    return setup.isEmpty() ? 0.0 : setup.field(0)->asFloat();
}

void TProjetoComposicaoDesenho::InserirProcessosImportados(const std::vector<std::unique_ptr<TPRO_PRO>>& pProcessos,
                                                           bool pHorasRealizadas, int pQtdePecasOrigem,
                                                           const QString& pOSOrigem)
{
    DataSet& etapa = *m_c.cdsEtapa;
    DataSet& processo = *m_c.cdsProcesso;
    DataSet& servTe = *m_c.cdsServ_te;
    // Controls are disabled only if they were not already, and the guard re-enables them only in
    // that case, so a caller's own disabled state is kept.
    const bool desligar = !processo.controlsDisabled();
    if (desligar)
        processo.disableControls();
    // The copy brings its own resource and its own request: the group's rules stay out of it.
    m_c.Etapas->setTravaEditarTServ_Te(true);
    // The guard clears the lock and restores the controls even when an insertion throws.
    auto fim = qScopeGuard([&] {
        m_c.Etapas->setTravaEditarTServ_Te(false);
        if (desligar)
            processo.enableControls();
    });

    // The source requests, read once for the whole import.
    std::unique_ptr<TMvClientDataSet> origem;
    // Each row is posted before the next is appended, so a failure keeps the rows already posted
    // and cancels only the current one.
    for (const std::unique_ptr<TPRO_PRO>& obj : pProcessos) {
        const TPRO_PRO& o = *obj;
        processo.append();
        try {
            campo(processo, "COD_EMPRESA").setValue(campo(etapa, "COD_EMPRESA").value());
            campo(processo, "COD_OS").setValue(campo(etapa, "COD_OS").value());
            // COD_OS_AUX takes the stage's own CODIGO, which ties the process to this stage.
            campo(processo, "COD_OS_AUX").setValue(campo(etapa, "CODIGO").value());
            campo(processo, "COD_OS_COMPLETO").setValue(campo(etapa, "COD_OS_COMPLETO").value());
            if (!o.Obs().isEmpty())
                campo(processo, "OBS").setAsString(o.Obs());
            campo(processo, "COD_TP_SERVICO").setAsInteger(o.CodGrupoRecurso());
            if (o.CodRecurso() != 0)
                campo(processo, "COD_MAQUINA").setAsInteger(o.CodRecurso());
            campo(processo, "TAREFA_TITULO").setAsString(o.TarefaTitulo());
            campo(processo, "TRAVAR_HR_TOTAL").setAsInteger(o.TravarHrTotal());

            // The realised setup of the source process itself.
            campo(processo, "TEMPO_SETUP").setValue(setupComoData(SetupRealizado(o.CodOs(), o.Codigo())));
            // With realised hours and a locked total, the realised time becomes both the total and
            // the unit time. Otherwise the unit time is the realised time per source piece, so 12
            // hours over 4 pieces gives 3. With a piece count of 0 or less, the planned process
            // time is used instead.
            if (pHorasRealizadas && o.TempoRealizado() != 0) {
                if (o.TravarHrTotal() != 0) {
                    // The unit time's rule then makes the total setup plus this time.
                    campo(processo, "HR_ESTIMADAS").setAsFloat(o.TempoRealizado());
                    campo(processo, "HR_ESTIMADAS_UNI").setAsFloat(o.TempoRealizado());
                } else {
                    campo(processo, "HR_ESTIMADAS_UNI")
                        .setAsFloat(pQtdePecasOrigem > 0 ? o.TempoRealizado() / pQtdePecasOrigem : o.TempoProcesso());
                }
            } else {
                // Without realised hours, the realised setup written above is replaced by the
                // source's planned setup and unit time, and the times are then recalculated.
                campo(processo, "TEMPO_SETUP").setValue(setupComoData(o.TempoSetup()));
                campo(processo, "HR_ESTIMADAS_UNI").setAsFloat(o.TempoProcesso());
                m_c.Etapas->RecalcularTemposProcesso(false, 0);
            }

            bool numero = false;
            // A blank or non-numeric request number means no third-party request is copied.
            const int autOrigem = o.CodServTerceiro().trimmed().toInt(&numero);
            if (numero) {
                // The query dataset is created for the first request and reused, and is closed
                // before each new command.
                if (!origem) {
                    origem = std::make_unique<TMvClientDataSet>();
                    origem->setRemoteServer(m_c.dspPrincipal);
                    origem->setProviderName(QStringLiteral("dspPesquisa"));
                    origem->setNomeTabela(QStringLiteral("TServ_TE"));
                }
                origem->close();
                origem->setCommandText(QStringLiteral(
                    "SELECT COD_FORNECEDOR, FORNECEDOR, AUT_, COD_SUB_GRU_SERV_TER FROM TSERV_TE "
                    "WHERE COD_OS_COMPLETO = :COD_OS_COMPLETO AND AUT_ = :AUT_"));
                origem->params() = {{QStringLiteral("COD_OS_COMPLETO"), FieldType::String, pOSOrigem},
                                    {QStringLiteral("AUT_"), FieldType::Integer, autOrigem}};
                origem->open();
                // A source request that is no longer found leaves the process without one.
                if (!origem->isEmpty()) {
                    // The new request takes the next number after the highest AUT_ known to the
                    // rules.
                    const int aut = m_c.Etapas->MaiorAutServTerceiro() + 1;
                    servTe.append();
                    try {
                        campo(servTe, "COD_EMPRESA").setValue(campo(etapa, "COD_EMPRESA").value());
                        // N_SERVICO takes the stage's COD_OS as text, while COD_OS takes the main
                        // record's CODIGO.
                        campo(servTe, "N_SERVICO").setAsString(campo(etapa, "COD_OS").asString());
                        campo(servTe, "COD_OS").setValue(m_c.cdsCadastro->fieldByName(u"CODIGO").value());
                        campo(servTe, "COD_OS_AUX").setValue(campo(etapa, "CODIGO").value());
                        campo(servTe, "COD_OS_COMPLETO").setValue(campo(etapa, "COD_OS_COMPLETO").value());
                        campo(servTe, "AUT_").setAsInteger(aut);
                        campo(servTe, "DATA").setAsDateTime(mv::data::asNaive(QDateTime::currentDateTime()));
                        campo(servTe, "ENVIADO").setAsInteger(0);
                        for (const char* c : {"COD_SUB_GRU_SERV_TER", "COD_FORNECEDOR", "FORNECEDOR"})
                            campo(servTe, c).setValue(campo(*origem, c).value());
                        servTe.post();
                    } catch (...) {
                        // A failed request row is cancelled and the error rethrown, which also
                        // cancels the process row through the outer handler.
                        if (editando(servTe))
                            servTe.cancel();
                        throw;
                    }
                    // The process is linked only after the request row has posted, with
                    // TP_SERVICO_COMO_SER_TER and NAO_APONTAR_COLETOR set to 1.
                    campo(processo, "COD_SERV_TERCEIRO").setAsInteger(aut);
                    campo(processo, "TP_SERVICO_COMO_SER_TER").setAsInteger(1);
                    campo(processo, "NAO_APONTAR_COLETOR").setAsInteger(1);
                }
            }
            processo.post();
        } catch (...) {
            // Cancels the half-filled row before rethrowing, so the failing object leaves no row
            // behind.
            if (editando(processo))
                processo.cancel();
            throw;
        }
    }
}
