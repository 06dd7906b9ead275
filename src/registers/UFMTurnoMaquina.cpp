/*
 * Edits a shift and its productive intervals. Seven detail datasets over TTURNOMQDET, one per
 * weekday, are kept Sunday-first in cdsDias, dscDias and grdDias, and each is shown in its own
 * tab. Every post of the master first runs ValidarTurnos, which reads each day's rows without
 * moving its cursor and throws on the first day with overlapping or reversed intervals. The two
 * copy actions work only while the master is being edited and after a confirmation; they rebuild
 * the chosen days from Monday's rows. A delete first asks the server how many records use the
 * shift.
 */
#include "UFMTurnoMaquina.h"

#include "Exceptions.h"
#include "Field.h"
#include "FormClassRegistry.h"
#include "Ribbon.h"
#include "UDMClient.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridNavigator.h"

#include <QLabel>
#include <algorithm>
#include <QScopeGuard>

using mv::data::FieldType;

namespace {

// All three tables are indexed by DIA_SEMANA - 1, Sunday first; the suffixes also name each day's
// dataset, grid and tab.
const char* const kSufixos[] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SAB"};
const char* const kNomes[] = {"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"};
const char* const kAbas[] = {"Domingo", "Segunda-feira", "Terça-feira", "Quarta-feira", "Quinta-feira", "Sexta-feira", "Sábado"};

// %1 receives the destination group shown in the question, for example "dias úteis" for the
// working-days action.
const QString kPerguntaCopia = QStringLiteral(
    "Os dados dos demais turnos serão substituídos pelas informações do turno da segunda-feira. "
    "Deseja realmente copiar o turno da segunda-feira para todos os outros %1?");

// The time field may arrive as a date-time, and only its time of day is kept, so intervals compare
// by hour regardless of the date part.
QTime horaDe(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().time();
    return v.toTime();
}

} // namespace

// Each interval is tested against every other one in both orders, so an interval lying wholly
// inside another is caught when the outer one is r. Example: 08:00–12:00 and 11:00–14:00 return
// true at r = 0 because 08:00 < 11:00 and 12:00 > 11:00. Example: 08:00–12:00 and 12:00–14:00 pass
// in both orders, because every comparison against 12:00 is strict. An empty list returns false.
bool VerificarSobreposicao(const QList<QPair<QTime, QTime>>& pIntervalos)
{
    for (qsizetype r = 0; r < pIntervalos.size(); ++r) {
        const auto& [ri, rf] = pIntervalos[r];
        if (rf < ri)
            return true;
        for (qsizetype s = 0; s < pIntervalos.size(); ++s) {
            if (s == r)
                continue;
            const auto& [si, sf] = pIntervalos[s];
            // the same interval twice counts its hours twice
            if ((ri < si && rf > si) || (ri < sf && rf > sf) || (ri == si && rf == sf))
                return true;
        }
    }
    return false;
}

// Any value outside 1..7 gives an empty name.
QString TFMTurnoMaquina::NomeDia(int pDiaSemana)
{
    return pDiaSemana >= 1 && pDiaSemana <= 7 ? QString::fromUtf8(kNomes[pDiaSemana - 1]) : QString();
}

TFMTurnoMaquina::TFMTurnoMaquina(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMTurnoMaquina"));
    setWindowTitle(QStringLiteral("Turnos"));
    DeclararCadastro(*this, QStringLiteral("TSMTurnoMaquina"), QStringLiteral("TTURNOMQ"), QStringLiteral("select * from TTURNOMQ"));
    DeclararCampo(*cdsCadastro, QStringLiteral("DESCRICAO"), FieldType::String, QStringLiteral("Descrição*"), 40, true);
    setMenssagemExcluir(MensagemExcluirPadrao);
    // A new shift starts with CONTROLETURNO set to "1", the value of the "Maquinas" item of the
    // radio group.
    cdsCadastro->events.onNewRecord = [](mv::data::DataSet& ds) { ds.fieldByName(u"CONTROLETURNO").setAsString(QStringLiteral("1")); };
    // The exception thrown by ValidarTurnos leaves beforePost and so stops the post.
    cdsCadastro->events.beforePost = [this](mv::data::DataSet&) { ValidarTurnos(); };

    // Monday (2) is the source and is left out of both destination lists: the whole week adds
    // Sunday and Tuesday to Saturday, the working days are Tuesday to Friday.
    acnCopiarTurnoTodosDias = CriarAcao(QStringLiteral("acnCopiarTurnoTodosDias"), QStringLiteral("Copiar turno para todos os dias"), -1,
                                        {}, QString(), [this] {
                                            CopiarSegunda({1, 3, 4, 5, 6, 7}, kPerguntaCopia.arg(QStringLiteral("dias da semana")));
                                        });
    acnCopiarTurnoDiasUteis = CriarAcao(QStringLiteral("acnCopiarTurnoDiasUteis"), QStringLiteral("Copiar turno para dias úteis"), -1,
                                        {}, QString(),
                                        [this] { CopiarSegunda({3, 4, 5, 6}, kPerguntaCopia.arg(QStringLiteral("dias úteis"))); });
    acnDiaExcecao = CriarAcao(QStringLiteral("acnDiaExcecao"), QStringLiteral("Dia de Exceção"), 51, {}, QString(),
                              [] { AbrirFormularioPorNome(QStringLiteral("TFMDiasExcecao")); });
    AdicionarBotao(barNavegacao, acnDiaExcecao, QStringLiteral("btnDiaExcecao"));
    barTurno = tabPrincipal->addBar(QStringLiteral("barTurno"), QStringLiteral("Turno"), 2);
    AdicionarBotao(barTurno, acnCopiarTurnoTodosDias, QStringLiteral("btnCopiarTurnoTodosDias"));
    AdicionarBotao(barTurno, acnCopiarTurnoDiasUteis, QStringLiteral("btnCopiarTurnoDiasUteis"));

    mv::LayoutGroup* dados = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpDados"));
    edtCodigo = AdicionarCodigo(dados, dscCadastro);
    edtDescricao = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("DESCRICAO"), QStringLiteral("Descrição*"),
                                               QStringLiteral("edtDescricao"));
    // The two items store 1 or 2 in CONTROLETURNO.
    rgpControleTurno = new mv::DBRadioGroup(QStringLiteral("Turnos de"));
    rgpControleTurno->setObjectName(QStringLiteral("rgpControleTurno"));
    rgpControleTurno->setDataSource(dscCadastro);
    rgpControleTurno->setDataField(QStringLiteral("CONTROLETURNO"));
    rgpControleTurno->addItem(QStringLiteral("Maquinas"), 1);
    rgpControleTurno->addItem(QStringLiteral("Funcionarios"), 2);
    dados->addItem(QString(), rgpControleTurno, QStringLiteral("lyiCONTROLETURNO"));

    grpDias = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Tabbed, QString(), QStringLiteral("grpDias"));
    // Every day gets its own dataset over the same table. Rows typed in a day's tab get that day's
    // DIA_SEMANA and the master's COD_TURNOMQ. Each day's data source refreshes the action state
    // whenever that dataset changes state, so the grid's save and cancel buttons follow it.
    for (int dia = 1; dia <= 7; ++dia) {
        const QString sufixo = QString::fromLatin1(kSufixos[dia - 1]);
        TMvClientDataSet* cds = DeclararDetalhe(*this, QStringLiteral("cdsTURNOMQDET_") + sufixo, QStringLiteral("qryTTURNOMQDET_") + sufixo,
                                                QStringLiteral("TTURNOMQDET"));
        DeclararCampo(*cds, QStringLiteral("INICIO"), FieldType::Time, QStringLiteral("Início"));
        DeclararCampo(*cds, QStringLiteral("FIM"), FieldType::Time, QStringLiteral("Fim"));
        DeclararCampo(*cds, QStringLiteral("DESCRICAO"), FieldType::String, QStringLiteral("Descrição"), 100);
        // dia is captured by value, so each day's handler keeps its own day number after the loop
        // moves on.
        cds->events.onNewRecord = [dia](mv::data::DataSet& ds) { ds.fieldByName(u"DIA_SEMANA").setAsInteger(dia); };
        PreencherChavePai(*cds, QStringLiteral("COD_TURNOMQ"));
        cdsDias[dia - 1] = cds;
        dscDias[dia - 1] = new mv::data::DataSource(cds, this);
        connect(dscDias[dia - 1], &mv::data::DataSource::stateChanged, this, [this] { AtualizarEstadoAcoes(); });
        // The four key columns are declared with no caption and width 0, after the three editable
        // ones.
        grdDias[dia - 1] = CriarGradeDetalhe(dscDias[dia - 1], QStringLiteral("grdTURNOMQDET_") + sufixo,
                                             {{QStringLiteral("INICIO"), QStringLiteral("Início"), 90, true},
                                              {QStringLiteral("FIM"), QStringLiteral("Fim"), 90, true},
                                              {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 300, true},
                                              {QStringLiteral("CODIGO"), QString(), 0, false, false},
                                              {QStringLiteral("COD_TURNOMQ"), QString(), 0, false, false},
                                              {QStringLiteral("DIA_SEMANA"), QString(), 0, false, false},
                                              {QStringLiteral("COD_EMPRESA"), QString(), 0, false, false}});
        AdicionarNoFim(grdDias[dia - 1]);
    }
    // Monday to Saturday, then Sunday
    for (int dia : {2, 3, 4, 5, 6, 7, 1}) {
        mv::LayoutGroup* aba = grpDias->addGroup(mv::LayoutGroup::Direction::Vertical, QString::fromUtf8(kAbas[dia - 1]),
                                                 QStringLiteral("tab") + QString::fromLatin1(kSufixos[dia - 1]));
        aba->setShowBorder(false);
        auto* item = aba->addItem(QString(), grdDias[dia - 1], QStringLiteral("lyiGrade") + QString::fromLatin1(kSufixos[dia - 1]));
        // The grid takes the tab's spare height.
        item->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    lblObservacao = new QLabel(QStringLiteral("Somente deverão ser cadastrados intervalos produtivos, por exemplo, o intervalo para "
                                              "almoço não deverá ser cadastrado."));
    lblObservacao->setObjectName(QStringLiteral("lblObservacao"));
    lblObservacao->setWordWrap(true);
    LayoutControlGroup_Root->addItem(QString(), lblObservacao, QStringLiteral("lyiObservacao"));
}

// The loop goes Sunday to Saturday and stops at the first faulty day. Closed datasets are skipped.
void TFMTurnoMaquina::ValidarTurnos()
{
    for (int dia = 1; dia <= 7; ++dia) {
        TMvClientDataSet* cds = Dia(dia);
        if (!cds->active())
            continue;
        // a second look at the rows: the day's cursor stays where the user left it
        cds->disableControls();
        // The guard re-enables the controls even when the exception below leaves the loop.
        auto reabilitar = qScopeGuard([cds] { cds->enableControls(); });
        const mv::data::Field& inicio = cds->fieldByName(u"INICIO");
        const mv::data::Field& fim = cds->fieldByName(u"FIM");
        QList<QPair<QTime, QTime>> intervalos;
        // One pair is added per displayed row, read by row index through valueAt rather than by
        // moving the cursor.
        for (int r = 0; r < cds->displayRowCount(); ++r)
            intervalos.append({horaDe(cds->valueAt(r, inicio)), horaDe(cds->valueAt(r, fim))});
        if (VerificarSobreposicao(intervalos))
            throw mv::Exception(QStringLiteral("O turno de ") + NomeDia(dia) + QStringLiteral(" se encontra cadastrado com horas sobrepostas."));
    }
}

// The order of steps matters. Pending edits on both datasets end first. Then every destination row
// is removed, one first-and-remove at a time until the dataset is empty. Only then is each origin
// row appended, so the new rows are never among those removed. DIA_SEMANA comes from the
// destination's position in cdsDias: cdsDias[3] gives 4. A dataset not found there gets 0. The
// origin's cursor is left on its first row.
void TFMTurnoMaquina::CopiarTurno(TMvClientDataSet* pCdsTurnoOrigem, TMvClientDataSet* pCdsTurnoDestino)
{
    pCdsTurnoOrigem->disableControls();
    pCdsTurnoDestino->disableControls();
    auto reabilitar = qScopeGuard([&] {
        pCdsTurnoOrigem->enableControls();
        pCdsTurnoDestino->enableControls();
    });
    pCdsTurnoOrigem->checkBrowseMode();
    pCdsTurnoDestino->checkBrowseMode();
    while (!pCdsTurnoDestino->isEmpty()) {
        pCdsTurnoDestino->first();
        pCdsTurnoDestino->remove();
    }
    const auto posicao = std::find(cdsDias.begin(), cdsDias.end(), pCdsTurnoDestino);
    const int destino = posicao == cdsDias.end() ? 0 : int(posicao - cdsDias.begin()) + 1;
    pCdsTurnoOrigem->first();
    while (!pCdsTurnoOrigem->eof()) {
        pCdsTurnoDestino->append();
        pCdsTurnoDestino->fieldByName(u"DIA_SEMANA").setAsInteger(destino);
        // Only the interval fields are copied; the key fields are left to the destination's own
        // new-record handling.
        for (const char16_t* campo : {u"INICIO", u"FIM", u"DESCRICAO"})
            pCdsTurnoDestino->fieldByName(campo).setValue(pCdsTurnoOrigem->fieldByName(campo).value());
        pCdsTurnoDestino->post();
        pCdsTurnoOrigem->next();
    }
    pCdsTurnoOrigem->first();
}

// Nothing happens unless the master is being edited and the user confirms. Each destination is
// rebuilt in list order from Dia(2).
void TFMTurnoMaquina::CopiarSegunda(const QList<int>& pDestinos, const QString& pPergunta)
{
    if (!EmEdicao(cdsCadastro->state()) || !Confirmar(pPergunta))
        return;
    for (int dia : pDestinos)
        CopiarTurno(Dia(2), Dia(dia));
}

// Calls the server method with the shift code as AIDTurno and reads the count from ACountTurnos.
std::optional<qint64> TFMTurnoMaquina::ContarTurnosAssociados(int pCodigo)
{
    return ContarUso(*this, QStringLiteral("TSMTurnoMaquina.CountTurnosAssociados"), {{"AIDTurno", pCodigo}}, QStringLiteral("ACountTurnos"));
}

// An empty list, an unknown count or a count above zero each stop the delete before the inherited
// one runs. Only a count of 0 reaches the inherited delete with its confirmation message.
void TFMTurnoMaquina::Excluir(const QString& pMensagem)
{
    if (cdsCadastro->isEmpty())
        return;
    const std::optional<qint64> uso = ContarTurnosAssociados(cdsCadastro->fieldByName(u"CODIGO").asInteger());
    if (!uso)
        return;
    if (*uso > 0) {
        ExibirInformacao(QStringLiteral("O turno \"") + cdsCadastro->fieldByName(u"DESCRICAO").asString()
                         + QStringLiteral("\" não pode ser excluído, pois esta vinculado ao cadastro de maquina e/ou cadastro de dias de exceção."));
        return;
    }
    TFMDBMdiChild::Excluir(pMensagem);
}

// The null check lets calls that come before the constructor has created the actions do only the
// inherited part.
void TFMTurnoMaquina::AtualizarEstadoAcoes()
{
    TFMDBMdiChild::AtualizarEstadoAcoes();
    const bool editando = cdsCadastro->active() && EmEdicao(cdsCadastro->state());
    if (!acnCopiarTurnoTodosDias)
        return;
    acnCopiarTurnoTodosDias->setEnabled(editando);
    acnCopiarTurnoDiasUteis->setEnabled(editando);
    // Days whose grid or dataset does not exist yet are skipped. For the others, the save and
    // cancel buttons of each grid follow that day's own edit state, not the master's.
    for (int i = 0; i < 7; ++i) {
        if (!grdDias[i] || !cdsDias[i])
            continue;
        TMvGridDBTableView* view = grdDias[i]->activeTableView();
        view->RefreshActionsState(cdsCadastro);
        const bool diaEditando = cdsDias[i]->active() && EmEdicao(cdsDias[i]->state());
        for (mv::NavigatorButton* b : {view->BotaoGravar(), view->BotaoCancelar()})
            if (b)
                b->setEnabled(diaEditando);
    }
}
