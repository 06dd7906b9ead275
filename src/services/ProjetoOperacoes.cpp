/*
 * Runs the project editor's service-wide operations through its controller: duplicating a service
 * on the server, splitting one order into two, importing a project, orders or services, finding a
 * project and allocating on the server. Most operations turn off the editor's controls or the
 * mirror's copying and use scope guards that turn them back on on every way out. After a bulk
 * change they reload the mirror (RecarregarEspelho) or apply the predecessor texts again. The
 * split keeps orders, processes and outsourced requests consistent and undoes its own changes when
 * a step fails.
 */
#include "ProjetoOperacoes.h"

#include "DateTimeValue.h"
#include "Exceptions.h"
#include "Field.h"
#include "ProjetoController.h"
#include "ProjetoEtapas.h"
#include "UFMImportacaoDados.h"
#include "UFMImportacaoProjeto.h"
#include "UFMPesquisaProjeto.h"
#include "UImportacaoOS.h"
#include "UImportacaoServico.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"

#include <QHash>
#include <QScopeGuard>

using mv::data::DataSet;
using mv::data::Field;

namespace {

// Looks up a field by a Latin-1 name.
Field& campo(DataSet& ds, const char* nome)
{
    return ds.fieldByName(QString::fromLatin1(nome));
}

bool editando(const DataSet& ds)
{
    return mv::data::isEditing(ds.state());
}

/// The supplier and type of a request, copied into the request of a copied process.
struct TOrigemServTerceiro {
    QVariant COD_SUB_GRU_SERV_TER, COD_FORNECEDOR, FORNECEDOR;
};

} // namespace

TProjetoOperacoes::TProjetoOperacoes(TProjetoController& pController) : m_c(pController) {}

// Forwards to the hook when it is set; without one nothing happens.
void TProjetoOperacoes::AplicarPredecessoras()
{
    if (OnAplicarPredecessoras)
        OnAplicarPredecessoras();
}

// ------------------------------------------------------------------ duplication

void TProjetoOperacoes::Duplicar()
{
    TMvClientDataSet& os = *m_c.cdsCadastro;
    // No service, or a service without a code, is left alone.
    if (!os.active() || os.isEmpty() || os.fieldByName(u"CODIGO").isNull())
        return;
    TProjetoUI& ui = m_c.UI();
    if (!ui.Confirmar(QStringLiteral("Deseja realmente duplicar o registro selecionado?")))
        return;
    QString texto = QStringLiteral("1");
    qint64 quantidade = 0;
    // Asks until a positive whole number is given or the box is cancelled. Text that is not a
    // number is reset to "1"; zero or a negative value asks again with the text as typed.
    for (;;) {
        if (!ui.InputBox(QStringLiteral("Duplicar Serviço"), QStringLiteral("Digite a quantidade do novo serviço"), texto))
            return;
        bool numero = false;
        quantidade = texto.trimmed().toLongLong(&numero);
        if (!numero) {
            texto = QStringLiteral("1");
            continue;
        }
        if (quantidade > 0)
            break;
    }
    const int origem = os.fieldByName(u"CODIGO").asInteger();

    // Controls, the mirror's copying and the outsourced lock are released by the guard whatever
    // the server does.
    m_c.HabilitarControles(false);
    m_c.MemTbEtapas->MirrorTableSetEnableControls(false);
    m_c.Etapas->setTravaEditarTServ_Te(true);
    auto fim = qScopeGuard([&] {
        ui.Desbloquear();
        m_c.HabilitarControles(true);
        m_c.MemTbEtapas->MirrorTableSetEnableControls(true);
        ui.ProcessarEventos();
        m_c.Etapas->setTravaEditarTServ_Te(false);
    });
    try {
        ui.Bloquear(QStringLiteral("Duplicando registro..."));
        // Sends the source service's code and the entered quantity as text to the server's
        // duplication.
        const qint64 novo = m_c.ChamarMetodo(QStringLiteral("TSMProjeto.Duplicar"),
                                             {{"AStrJsonQtd", QString::number(quantidade)},
                                              {"AStrJsonDuplicar", QString::number(origem)}});
        ui.ProcessarEventos();
        // The server names the copy; only an older server leaves the highest code to find it.
        if (novo > 0)
            os.SelectByInc(int(novo));
        else
            os.keyLast();
        ui.ProcessarEventos();
        m_c.RecarregarEspelho();
        ui.ProcessarEventos();
    } catch (const mv::EAbort&) {
        throw;
    } catch (const mv::Exception& e) {
        ui.Informar(e.message());
    } catch (const std::exception& e) {
        ui.Informar(QString::fromLocal8Bit(e.what()));
    }
}

// ------------------------------------------------------------------ split

void TProjetoOperacoes::RecalcularProcessosEtapa(const QVariant& pPrjId, double pQuantidade)
{
    DataSet& etapa = *m_c.cdsEtapa;
    DataSet& processo = *m_c.cdsProcesso;
    // The mirror does not copy while the processes are rewritten; the guard turns copying back on.
    m_c.MemTbEtapas->MirrorTableSetEnableControls(false);
    auto copia = qScopeGuard([this] { m_c.MemTbEtapas->MirrorTableSetEnableControls(true); });
    // The order is found by PRJ_ID; when none matches, nothing changes.
    if (!etapa.locate(QStringLiteral("PRJ_ID"), pPrjId))
        return;
    processo.disableControls();
    auto controles = qScopeGuard([&processo] { processo.enableControls(); });
    // Each process row is edited and posted in turn, with times recalculated for pQuantidade
    // pieces.
    processo.first();
    while (!processo.eof()) {
        processo.edit();
        m_c.Etapas->RecalcularTemposProcesso(false, pQuantidade);
        processo.post();
        processo.next();
    }
}

void TProjetoOperacoes::DividirEtapaSelecionada()
{
    TMvClientDataSet& etapa = *m_c.cdsEtapa;
    if (!etapa.active() || etapa.isEmpty())
        return;
    // The Gantt's selected task must be found, have a full code and match an order, or the split
    // is refused.
    const bool localizada = OnLocalizarTarefaSelecionada && OnLocalizarTarefaSelecionada();
    const QString codigoSelecionado = m_c.MemTbEtapas->fieldByName(u"COD_OS_COMPLETO").asString().trimmed();
    if (!localizada || codigoSelecionado.isEmpty()
        || !etapa.locate(QStringLiteral("COD_OS_COMPLETO"), codigoSelecionado))
        throw mv::Exception(MsgEtapaInvalida);
    // At least 2 whole pieces are needed to split.
    const double pecas = QuantidadeInteira(campo(etapa, "QTDE_PECAS").asFloat());
    if (pecas <= 1)
        throw EInformationException(MsgQuantidadeDivisao);
    const std::optional<int> escolhida = m_c.UI().QuantidadeNovaEtapa(etapa);
    if (!escolhida)
        return;
    // 1 to pecas − 1 pieces go to the copy: with 10 pieces and 3 chosen, the original keeps 7 and
    // the copy gets 3.
    const double n = *escolhida;
    if (n < 1 || n >= pecas)
        return; // the dialog refuses these

    const Field& qtdeServico = m_c.cdsCadastro->fieldByName(u"QTDE");
    // A null or non-positive service quantity counts as 1: 7 pieces with QTDE 2 store QTDE_UN 3.5.
    const double servico = qtdeServico.isNull() || qtdeServico.asFloat() <= 0 ? 1.0 : QuantidadeInteira(qtdeServico.asFloat());
    const QVariant codigoOriginal = campo(etapa, "CODIGO").value();
    const QVariant prjOriginal = campo(etapa, "PRJ_ID").value();
    const QVariant unOriginal = campo(etapa, "QTDE_UN").value();
    const QVariant pecasOriginal = campo(etapa, "QTDE_PECAS").value();

    // Each piece count also as pieces per service, so a later change of the service's quantity
    // keeps the split.
    auto definirPecas = [&](double p) {
        if (!editando(etapa))
            etapa.edit();
        campo(etapa, "QTDE_UN").setAsFloat(p / servico);
        campo(etapa, "QTDE_PECAS").setAsFloat(p);
        etapa.post();
    };

    // The requests of the order, by number: the copy's outsourced processes get new ones like them.
    QHash<int, TOrigemServTerceiro> requisicoes;
    DataSet& servTe = *m_c.cdsServ_te;
    if (servTe.active()) {
        const Field& aut = campo(servTe, "AUT_");
        for (int r = 0; r < servTe.displayRowCount(); ++r)
            requisicoes.insert(servTe.valueAt(r, aut).toInt(),
                               {servTe.valueAt(r, campo(servTe, "COD_SUB_GRU_SERV_TER")),
                                servTe.valueAt(r, campo(servTe, "COD_FORNECEDOR")),
                                servTe.valueAt(r, campo(servTe, "FORNECEDOR"))});
    }

    QVariant codigoCopia;
    m_c.Etapas->setTravaEditarTServ_Te(true);
    // Request cloning is turned off during the split and set back to its previous value by the
    // guard.
    const bool clonarRequisicoes = m_c.cdsServ_te->HabilitarClonagem();
    m_c.cdsServ_te->setHabilitarClonagem(false);
    auto fim = qScopeGuard([&] {
        m_c.cdsServ_te->setHabilitarClonagem(clonarRequisicoes);
        m_c.Etapas->setTravaEditarTServ_Te(false);
    });
    try {
        definirPecas(pecas - n);
        RecalcularProcessosEtapa(prjOriginal, pecas - n);

        // ClonarRegistro copies the current row, so the original is made current again by its code
        // first; afterwards the copy is current.
        etapa.locate(QStringLiteral("CODIGO"), codigoOriginal);
        etapa.ClonarRegistro();
        codigoCopia = campo(etapa, "CODIGO").value();
        const QVariant prjCopia = campo(etapa, "PRJ_ID").value();
        const QString osCopia = campo(etapa, "COD_OS_COMPLETO").asString();

        // Each process, now under the copy's code, is marked unfinished.
        DataSet& processo = *m_c.cdsProcesso;
        processo.first();
        while (!processo.eof()) {
            processo.edit();
            campo(processo, "COD_OS_COMPLETO").setAsString(osCopia);
            campo(processo, "FINALIZADO").setAsInteger(0);
            const Field& servTer = campo(processo, "COD_SERV_TERCEIRO");
            if (!servTer.isNull()) {
                // An outsourced process gets a new request numbered one above the highest, with
                // the old request's type and supplier. A number missing from the hash gives empty
                // values.
                const TOrigemServTerceiro o = requisicoes.value(servTer.asInteger());
                const int aut = m_c.Etapas->MaiorAutServTerceiro() + 1;
                servTe.append();
                try {
                    campo(servTe, "COD_EMPRESA").setValue(campo(etapa, "COD_EMPRESA").value());
                    campo(servTe, "N_SERVICO").setAsString(campo(etapa, "COD_OS").asString());
                    campo(servTe, "COD_OS").setValue(m_c.cdsCadastro->fieldByName(u"CODIGO").value());
                    campo(servTe, "COD_OS_AUX").setValue(codigoCopia);
                    campo(servTe, "COD_OS_COMPLETO").setAsString(osCopia);
                    campo(servTe, "AUT_").setAsInteger(aut);
                    campo(servTe, "DATA").setAsDateTime(mv::data::asNaive(QDateTime::currentDateTime()));
                    campo(servTe, "ENVIADO").setAsInteger(0);
                    campo(servTe, "COD_SUB_GRU_SERV_TER").setValue(o.COD_SUB_GRU_SERV_TER);
                    campo(servTe, "COD_FORNECEDOR").setValue(o.COD_FORNECEDOR);
                    campo(servTe, "FORNECEDOR").setValue(o.FORNECEDOR);
                    servTe.post();
                } catch (...) {
                    if (editando(servTe))
                        servTe.cancel();
                    throw;
                }
                campo(processo, "COD_SERV_TERCEIRO").setAsInteger(aut);
            }
            processo.post();
            processo.next();
        }

        // The copy gets the chosen pieces, and its processes are recalculated for them.
        definirPecas(n);
        RecalcularProcessosEtapa(prjCopia, n);
    } catch (const mv::EAbort&) {
        throw;
    } catch (...) {
        // No half split: the copy goes, the original gets its pieces and times back.
        if (editando(etapa))
            etapa.cancel();
        if (editando(*m_c.cdsProcesso))
            m_c.cdsProcesso->cancel();
        // The copy is removed only when its code was read, i.e. the clone got that far.
        if (codigoCopia.isValid() && etapa.locate(QStringLiteral("CODIGO"), codigoCopia))
            etapa.remove();
        if (etapa.locate(QStringLiteral("CODIGO"), codigoOriginal)) {
            etapa.edit();
            campo(etapa, "QTDE_UN").setValue(unOriginal);
            campo(etapa, "QTDE_PECAS").setValue(pecasOriginal);
            etapa.post();
            // The original gets its quantities back and its times recalculated for its old whole
            // piece count.
            RecalcularProcessosEtapa(prjOriginal, QuantidadeInteira(pecasOriginal.toDouble()));
        }
        throw;
    }
}

// ------------------------------------------------------------------ imports

void TProjetoOperacoes::ImportarProjeto()
{
    TProjetoUI& ui = m_c.UI();
    auto dialogo = std::make_unique<TFMImportacaoProjeto>(m_c.cdsCadastro, m_c.cdsEtapa, m_c.dspSistema);
    // Only an OK in the dialog imports.
    if (ui.ExecutarModal(*dialogo) != mrOk)
        return;
    ui.Bloquear(QStringLiteral("Importando projeto..."));
    m_c.HabilitarControles(false);
    m_c.MemTbEtapas->MirrorTableSetEnableControls(false);
    // The guard resets the mirror's mode and restores controls and the blocking screen whatever
    // the import does.
    auto fim = qScopeGuard([&] {
        m_c.MemTbEtapas->setModoAtual(tpNormalMode);
        m_c.HabilitarControles(true);
        m_c.MemTbEtapas->MirrorTableSetEnableControls(true);
        ui.Desbloquear();
    });
    dialogo->ImportarProjeto();
    // The dialog is destroyed before the links are applied and the Gantt is positioned.
    dialogo.reset();
    AplicarPredecessoras();
    m_c.PosicionarGanttInicio();
}

void TProjetoOperacoes::ImportarOrdensArquivo()
{
    TProjetoUI& ui = m_c.UI();
    auto tela = std::make_unique<TFMImportacaoDados>(nullptr, std::make_unique<TImportacaoOS>(m_c.cdsEtapa, m_c.cdsCadastro));
    tela->setWindowState(tela->windowState() | Qt::WindowMaximized);
    // Whatever the screen did, the links follow the orders it may have added.
    auto depois = [&] {
        ui.Bloquear(QStringLiteral("Aguarde...."));
        auto destravar = qScopeGuard([&ui] { ui.Desbloquear(); });
        AplicarPredecessoras();
    };
    // `depois` runs after a failure as well as after success.
    try {
        ui.ExecutarModal(*tela);
    } catch (...) {
        depois();
        throw;
    }
    depois();
}

void TProjetoOperacoes::ImportarServicoArquivo()
{
    TProjetoUI& ui = m_c.UI();
    // Tracks whether Bloquear ran, so the guard unblocks only then.
    bool travado = false;
    auto fim = qScopeGuard([&] {
        if (travado)
            ui.Desbloquear();
    });
    {
        auto tela = std::make_unique<TFMImportacaoDados>(nullptr, std::make_unique<TImportacaoServico>(m_c.cdsCadastro, m_c.dspSistema));
        tela->setWindowState(tela->windowState() | Qt::WindowMaximized);
        // After OK, the imported service must be found by its N_OS; only a selected one is edited,
        // linked and saved.
        if (ui.ExecutarModal(*tela) == mrOk
            && PesquisarProjeto(m_c.cdsCadastro->active() ? m_c.cdsCadastro->fieldByName(u"N_OS").asString() : QString())) {
            ui.Bloquear(QStringLiteral("Aguarde...."));
            travado = true;
            m_c.Editar();
            AplicarPredecessoras();
            m_c.acnGravarExecute();
        }
    }
    // Refreshes the service whatever the dialog's result, then reloads the mirror with copying
    // off.
    m_c.Atualizar();
    if (m_c.cdsEtapa->active() && !m_c.cdsEtapa->isEmpty()) {
        m_c.MemTbEtapas->MirrorTableSetEnableControls(false);
        auto copia = qScopeGuard([this] { m_c.MemTbEtapas->MirrorTableSetEnableControls(true); });
        m_c.RecarregarEspelho();
    }
}

bool TProjetoOperacoes::PesquisarProjeto(const QString& pTexto)
{
    bool numero = false;
    const qint64 codigo = pTexto.trimmed().toLongLong(&numero);
    // Text that is not a positive whole number returns false without any search.
    if (!numero || codigo <= 0)
        return false;
    auto servicos = std::make_shared<TPesquisa>(m_c.cdsCadastro, QStringLiteral("N_OS,TITULO"), true, true, m_c.dspSistema);
    auto oss = std::make_shared<TPesquisa>(
        m_c.cdsEtapa, QStringLiteral("COD_OS,SUBTITULO,N_DESENHO,POSICAO_DESENHO,REVISAO_DESENHO,QTDE_PECAS"), true, true,
        m_c.dspSistema);
    auto processos = std::make_shared<TPesquisa>(m_c.cdsProcesso, QStringLiteral("COD_OS,COD_TP_SERVICO,COD_MAQUINA"), true,
                                                 true, m_c.dspSistema);
    TCfgPesquisa cfg;
    cfg.AbaAtiva = TFMPesquisaProjeto::abaServico;
    cfg.DesabilitarAbas = {TFMPesquisaProjeto::abaProcesso};
    cfg.CampoPesquisa = QStringLiteral("CODIGO");
    cfg.MetodoPesquisa = TMetodoPesquisa::Contem;
    // The search is limited to the service with this code, with its title as the search term.
    cfg.Predicado = QStringLiteral("TOS.CODIGO=%1").arg(codigo);
    cfg.TermoPesquisa = m_c.cdsCadastro->active() && !m_c.cdsCadastro->isEmpty()
        ? m_c.cdsCadastro->fieldByName(u"TITULO").asString()
        : QString();
    bool selecionado = false;
    // The search runs inside the controller's PesquisarServico; the result is whether a project
    // was chosen.
    m_c.PesquisarServico([&] {
        selecionado = TFMPesquisaProjeto::ExecutarPesquisa(nullptr, servicos, oss, processos, QStringLiteral("Pesquisa projeto"), cfg);
    });
    return selecionado;
}

// ------------------------------------------------------------------ allocation

void TProjetoOperacoes::AlocarProjeto()
{
    TMvClientDataSet& os = *m_c.cdsCadastro;
    // Indicators are recalculated only for a service with a title; the allocation itself always
    // runs.
    if (os.active() && !os.isEmpty() && !os.fieldByName(u"TITULO").asString().trimmed().isEmpty())
        m_c.ChamarMetodo(QStringLiteral("TSMProjeto.RecalcularIndicadoresDDO"),
                         {{"ACod", os.fieldByName(u"CODIGO").asInteger()}, {"AIndicador", 1}});
    m_c.ChamarMetodo(QStringLiteral("TSMProjeto.AlocarProjeto"), {});
}
