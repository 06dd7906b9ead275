/*
 * Installs the business rules of a service editor on its chain of datasets: the service
 * (cdsCadastro), its stages (cdsEtapa), each stage's processes (cdsProcesso), the outsourced
 * requests (cdsServ_te) and several lookup lists. CriarRegrasEtapas builds the object from the
 * controller's datasets and UI callbacks, then Instalar attaches field handlers for hour text,
 * name lookup and recomputation, dataset events and data-source signals that follow the current
 * process. Quantities flow downward: the service QTDE sets each stage's QTDE_PECAS, which sets
 * each process's HR_ESTIMADAS, TOTAL_HRS and TOTAL_HRS_TIME. The flags m_recalculando, FFormLock,
 * m_localizando and m_suspenderChecagens keep handlers from re-entering during the object's own
 * walks. Free functions convert hours between doubles, "hh:mm:ss" text and setup date-times
 * counted from DataZeroSetup.
 */
#include "ProjetoEtapas.h"

#include "DataSource.h"
#include "DateTimeValue.h"
#include "Exceptions.h"
#include "Field.h"
#include "ProjetoController.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Funcoes.Projeto.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.ServerMethod.h"
#include "uInterceptorMemtable.h"

#include <QScopeGuard>
#include <cmath>
#include <initializer_list>

using mv::data::DataSet;
using mv::data::DataSetState;
using mv::data::Field;

namespace {

// COD_TP_SERVICO value of an outsourced process; every check of the outsourced case compares
// against it.
constexpr int kGrupoTerceiros = 1;
const QString kMsgTempoZero = QStringLiteral("O processo deve ter um tempo de operação maior que zero!");
const QString kMsgExcluirComApontamentos = QStringLiteral("Não é possivel excluir processo que possuem apontamentos");
const QString kMsgSetup24h = QStringLiteral("O tempo de setup deve ser menor que 24 horas!");

// For fields the rules require; findField is used where a field may be absent.
Field& campo(DataSet* ds, const char* name)
{
    return ds->fieldByName(QString::fromLatin1(name));
}

// A null dataset counts as not editing.
bool editando(const DataSet* ds)
{
    return ds && mv::data::isEditing(ds->state());
}

/// Whole hours, minutes and seconds of the setup's time of day (what the hours count).
double horasDoDia(const QVariant& setup)
{
    if (!setup.isValid() || setup.isNull())
        return 0.0;
    return CalcularHorasEstimadas(0.0, setup.toDateTime(), 0.0);
}

// Sets every named input, executes, and returns the method object so the caller can read its
// return parameter.
std::unique_ptr<TMvServerMethod> chamar(TMvClientDataSet* ds, const QString& method,
                                        std::initializer_list<std::pair<const char*, QVariant>> inputs)
{
    auto m = std::make_unique<TMvServerMethod>();
    m->setConnection(ds->GetSQLConnection());
    m->setMethodName(method);
    for (const auto& [name, value] : inputs)
        m->paramByName(QString::fromLatin1(name)).setValue(value);
    m->execute();
    return m;
}

} // namespace

QString FormatarHorasTexto(double horas)
{
    // Rejects NaN, infinities and magnitudes above 2e15 hours, which keeps horas*3600 within
    // qint64 after rounding (2e15*3600 is about 7.2e18).
    if (!std::isfinite(horas) || std::fabs(horas) > 2.0e15)
        throw mv::EConvertError(QStringLiteral("Quantidade de horas inválida: %1.").arg(horas));
    // Rounds to whole seconds; hours never wrap at 24: 1.5 gives "01:30:00", 25.25 gives
    // "25:15:00" and -0.5 gives "-00:30:00".
    const qint64 total = std::llround(horas * 3600.0);
    const qint64 s = total < 0 ? -total : total;
    const QString text = QStringLiteral("%1:%2:%3")
                             .arg(s / 3600, 2, 10, QLatin1Char('0'))
                             .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(s % 60, 2, 10, QLatin1Char('0'));
    return total < 0 ? QLatin1Char('-') + text : text;
}

QDateTime DataZeroSetup()
{
    // A setup duration is stored as this zero date-time plus the duration.
    return mv::data::naiveDateTime(QDate(1899, 12, 30));
}

QString TempoSetupParaTexto(const QVariant& setup)
{
    if (!setup.isValid() || setup.isNull())
        return {};
    const QDateTime value = mv::data::asNaive(setup.toDateTime());
    if (!value.isValid())
        return {};
    // Milliseconds past the zero date become hours: a value 2h30m after it gives 2.5 and
    // "02:30:00".
    return FormatarHorasTexto(double(DataZeroSetup().msecsTo(value)) / 3600000.0);
}

QVariant TextoParaTempoSetup(const QString& texto)
{
    QString t = texto.trimmed();
    // Inner spaces are dropped as well, and "::" is the mask with no digits typed, so both clear
    // the setup to null.
    t.remove(QLatin1Char(' '));
    if (t.isEmpty() || t == QLatin1String("::"))
        return {};
    const double horas = HoraTextoParaHoras(t);
    // Anything from 24 hours up is refused: "23:59:59" passes and "24:00:00" fails.
    if (horas >= 24.0)
        throw EInformationException(kMsgSetup24h);
    if (horas < 0)
        throw EInformationException(QStringLiteral("O tempo de setup não pode ser negativo!"));
    // Stored as the zero date-time plus the rounded milliseconds; 1.5 hours becomes zero plus
    // 5,400,000 ms.
    return DataZeroSetup().addMSecs(std::llround(horas * 3600000.0));
}

QString MascaraTempoSetup()
{
    // Two digits of hours (the first optional), then minutes and seconds.
    return QStringLiteral("09:99:99;_");
}

double QuantidadeInteira(double valor)
{
    // Non-finite values become 0; halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return std::isfinite(valor) ? std::round(valor) : 0.0;
}

// The three main datasets are also kept in their own members, which the destructor uses to detach
// its handlers.
TProjetoEtapas::TProjetoEtapas(const TProjetoEtapasDataSets& dataSets, TProjetoEtapasUI ui, QObject* parent)
    : QObject(parent), d(dataSets), m_cadastro(dataSets.cdsCadastro), m_etapa(dataSets.cdsEtapa),
      m_processo(dataSets.cdsProcesso), m_ui(std::move(ui))
{
}

TProjetoEtapas::~TProjetoEtapas()
{
    // The field handlers name these rules; the datasets may live on (the service's always does).
    auto limpar = [](DataSet* ds, std::initializer_list<const char*> nomes) {
        if (!ds)
            return;
        for (const char* nome : nomes)
            if (Field* f = ds->findField(QString::fromLatin1(nome))) {
                f->onChange = {};
                f->onValidate = {};
                // Only these two fields have text handlers that capture this, so only their
                // onGetText needs clearing.
                if (f->fieldName() == QLatin1String("COD_MAQUINA") || f->fieldName() == QLatin1String("COD_TP_SERVICO"))
                    f->onGetText = {};
            }
    };
    limpar(m_cadastro, {"QTDE"});
    limpar(m_etapa, {"QTDE_UN", "SUBTITULO"});
    limpar(m_processo, {"TEMPO_SETUP", "HR_ESTIMADAS_UNI", "TRAVAR_HR_TOTAL", "COD_MAQUINA", "COD_TP_SERVICO"});
}

void TProjetoEtapas::Instalar()
{
    // Field handlers first, then dataset events and data-source connections.
    instalarCampos();
    instalarEventos();
}

void TProjetoEtapas::instalarCampos()
{
    // One text format for every hour column: blank or "::" clears the field, and anything else is
    // parsed as hours.
    auto hoursText = [](Field& f) {
        f.onGetText = [](Field& field, QString& text, bool) {
            text = field.isNull() ? QString() : FormatarHorasTexto(field.asFloat());
        };
        f.onSetText = [](Field& field, const QString& text) {
            if (text.trimmed().isEmpty() || text.trimmed() == QLatin1String("::"))
                field.clear();
            else
                field.setAsFloat(HoraTextoParaHoras(text));
        };
    };
    // Hour columns a process dataset lacks are skipped.
    for (const char* name : {"HR_ESTIMADAS_UNI", "HR_ESTIMADAS", "HS_REALIZADAS"})
        if (Field* f = d.cdsProcesso->findField(QString::fromLatin1(name)))
            hoursText(*f);

    Field& setup = campo(d.cdsProcesso, "TEMPO_SETUP");
    setup.onGetText = [](Field& field, QString& text, bool) { text = TempoSetupParaTexto(field.value()); };
    setup.onSetText = [](Field& field, const QString& text) { field.setValue(TextoParaTempoSetup(text)); };
    // Recomputes only while the process is being edited; quantity 0 tells RecalcularTemposProcesso
    // to read the stage's piece count.
    setup.onChange = [this](Field&) {
        if (editando(d.cdsProcesso))
            RecalcularTemposProcesso(false, 0);
    };

    campo(d.cdsProcesso, "HR_ESTIMADAS_UNI").onChange = [this](Field& f) {
        // For an outsourced process the value counts days and is remembered for this process code
        // before the edit check, so it is kept even outside edit.
        if (grupoDoProcesso() == kGrupoTerceiros && !f.isNull())
            lembrarDias(f.asFloat());
        if (!editando(d.cdsProcesso))
            return;
        // In batch mode the quantity is 1, so the unit time is counted once; otherwise the stage's
        // rounded piece count multiplies it.
        const bool lote = campo(d.cdsProcesso, "TRAVAR_HR_TOTAL").asInteger() == 1;
        RecalcularTemposProcesso(false, lote ? 1.0 : QuantidadeInteira(campo(d.cdsEtapa, "QTDE_PECAS").asFloat()));
    };

    // The "Tempo por lote" box of the grid writes the flag: the times follow at once. An outsourced
    // process counts its days per batch, so there the flag stays 1.
    Field& lote = campo(d.cdsProcesso, "TRAVAR_HR_TOTAL");
    lote.onValidate = [this](Field&, const QVariant& valor) {
        // Refuses, through mv::EAbort, any value other than 1 on an outsourced process, except
        // while recomputing or cloning.
        if (!m_recalculando && !d.cdsProcesso->IsClonando() && grupoDoProcesso() == kGrupoTerceiros && valor.toInt() != 1)
            throw mv::EAbort();
    };
    lote.onChange = [this](Field&) {
        // RecalcularTemposProcesso sets m_recalculando while it toggles the flag itself, so that
        // write does not start a second recomputation.
        if (!m_recalculando && editando(d.cdsProcesso) && grupoDoProcesso() != kGrupoTerceiros)
            RecalcularTemposProcesso(false, 0);
    };

    // The grid shows the group and the resource by name: the list's name for the code, else the
    // name stored with the process (a resource the list no longer holds).
    const auto nomeExibido = [this](const char* nomeCampo, mv::data::DataSet* lista, const char* campoNome,
                                    const char* campoGuardado) {
        // A null code shows nothing; for edit text (exibir false) the handler leaves text as it
        // received it.
        campo(d.cdsProcesso, nomeCampo).onGetText = [this, lista, campoNome, campoGuardado](Field& f, QString& text,
                                                                                            bool exibir) {
            if (f.isNull()) {
                text.clear();
                return;
            }
            if (!exibir)
                return;
            const QVariant nome = nomeDe(lista, f.value(), QString::fromLatin1(campoNome));
            const Field* guardado = f.dataSet().findField(QString::fromLatin1(campoGuardado));
            // The list's name wins; a code the list no longer holds falls back to the name stored
            // in the process row, and with neither the text is empty.
            text = !nome.isNull() ? nome.toString() : guardado ? guardado->asString() : QString();
        };
    };
    nomeExibido("COD_TP_SERVICO", d.cdsGrupoRecurso, "TIPO", "TIPOSERVICO");
    nomeExibido("COD_MAQUINA", d.cdsRecurso, "NOME", "MAQUINA");

    campo(d.cdsProcesso, "COD_MAQUINA").onChange = [this](Field& f) {
        // A non-zero code locks the resource (1); a null or 0 code unlocks it (0).
        campo(d.cdsProcesso, "TRAVAR_MAQUINA").setAsInteger(!f.isNull() && f.asInteger() != 0 ? 1 : 0);
    };

    campo(d.cdsProcesso, "COD_TP_SERVICO").onChange = [this](Field&) {
        // A copy (duplication, import) brings its own resource.
        if (d.cdsProcesso->IsClonando() || TravaEditarTServ_Te)
            return;
        // Outside edit this does nothing; in edit it clears the resource and re-links the
        // outsourced request.
        grupoRecursoAlterado();
    };

    campo(d.cdsEtapa, "QTDE_UN").onChange = [this](Field&) {
        // FFormLock is set while RecalcularQuantidadesEtapas walks the stages and calls the
        // recomputation itself, so the walk's own writes do not recompute twice.
        if (!FFormLock)
            RecalcularQuantidadeEtapa();
    };
    campo(d.cdsEtapa, "SUBTITULO").onChange = [this](Field&) {
        Field& un = campo(d.cdsEtapa, "QTDE_UN");
        // A stage given a subtitle starts at one unit when it had none.
        if (un.asFloat() == 0)
            un.setAsFloat(1);
    };

    campo(d.cdsCadastro, "QTDE").onChange = [this](Field&) {
        if (d.cdsCadastro->IsClonando())
            return;
        if (!d.cdsEtapa->active())
            return;
        // With no stage rows the quantities are recomputed only while a stage is being inserted.
        if (!d.cdsEtapa->isEmpty() || d.cdsEtapa->state() == DataSetState::Insert)
            RecalcularQuantidadesEtapas();
    };
}

void TProjetoEtapas::instalarEventos()
{
    // The chain of handlers outlives these rules when the editor closes its datasets after them.
    const QPointer<TProjetoEtapas> self(this);
    AdicionarEvento(d.cdsProcesso->events.beforePost, [self](DataSet&) {
        if (self)
            self->cdsProcessoBeforePost();
    });
    AdicionarEvento(d.cdsProcesso->events.afterPost, [self](DataSet&) {
        if (self)
            self->cdsProcessoAfterPost();
    });
    AdicionarEvento(d.cdsProcesso->events.beforeDelete, [self](DataSet&) {
        if (self)
            self->cdsProcessoBeforeDelete();
    });

    // What the panels show follows the process the views show, so walks with the controls
    // disabled (recomputations, saves) do not reposition or reload anything.
    m_processoSource = new mv::data::DataSource(d.cdsProcesso, this);
    auto mudou = [this] { processoMudou(); };
    connect(m_processoSource, &mv::data::DataSource::scrolled, this, mudou);
    connect(m_processoSource, &mv::data::DataSource::dataSetChanged, this, mudou);
    connect(m_processoSource, &mv::data::DataSource::activeChanged, this, mudou);
    connect(m_processoSource, &mv::data::DataSource::recordChanged, this, [this](Field* f) {
        // A null field means the whole record changed; either that or a new request code
        // repositions the request list.
        if (!f || f->fieldName().compare(u"COD_SERV_TERCEIRO", Qt::CaseInsensitive) == 0)
            LocalizarServTerceiroProcesso();
    });
    if (d.cdsServ_te) {
        m_servTeSource = new mv::data::DataSource(d.cdsServ_te, this);
        connect(m_servTeSource, &mv::data::DataSource::scrolled, this, [this] {
            // When the request list is scrolled to a request not linked to the current process, it
            // is pulled back; m_localizando keeps the object's own locate from triggering this
            // again.
            if (!m_localizando && d.cdsServ_te->active() && !d.cdsServ_te->isEmpty() && d.cdsProcesso->active()
                && campo(d.cdsServ_te, "AUT_").value() != campo(d.cdsProcesso, "COD_SERV_TERCEIRO").value())
                LocalizarServTerceiroProcesso();
        });
    }
}

bool TProjetoEtapas::atualizandoTela() const
{
    // Without a callback the screen counts as not updating.
    return m_ui.AtualizandoTela && m_ui.AtualizandoTela();
}

int TProjetoEtapas::grupoDoProcesso() const
{
    // Returns 0 without a process row, but a row being inserted into an empty list still reports
    // its group.
    if (!d.cdsProcesso->active() || (d.cdsProcesso->isEmpty() && !editando(d.cdsProcesso)))
        return 0;
    return campo(d.cdsProcesso, "COD_TP_SERVICO").asInteger();
}

QVariant TProjetoEtapas::codigoProcesso() const
{
    if (!d.cdsProcesso->active() || (d.cdsProcesso->isEmpty() && !editando(d.cdsProcesso)))
        return {};
    return campo(d.cdsProcesso, "CODIGO").value();
}

void TProjetoEtapas::lembrarDias(double dias)
{
    // Days are keyed by the process code so cdsProcessoBeforePost applies them only to the same
    // process.
    DiasTerceiros = std::pair{codigoProcesso(), dias};
}

QVariant TProjetoEtapas::nomeDe(DataSet* lista, const QVariant& codigo, const QString& campoNome) const
{
    // Null when the list or the code is missing; otherwise the name is looked up by CODIGO.
    if (!lista || !lista->active() || codigo.isNull() || !codigo.isValid())
        return {};
    return lista->lookup(QStringLiteral("CODIGO"), codigo, campoNome);
}

// --- quantities and times ---------------------------------------------------------------------

void TProjetoEtapas::RecalcularQuantidadesEtapas()
{
    // Locks the UI, sets FFormLock and disables controls; the scope guard undoes all of it even if
    // a row's recomputation throws.
    if (m_ui.Travar)
        m_ui.Travar(QStringLiteral("Calculando quantidades..."));
    FFormLock = true;
    d.cdsCadastro->NestedDisableControls();
    if (d.MemTbEtapas)
        d.MemTbEtapas->MirrorTableSetEnableControls(false);
    if (m_ui.AtualizacaoGradeEtapas)
        m_ui.AtualizacaoGradeEtapas(true);
    auto fim = qScopeGuard([this] {
        if (m_ui.AtualizacaoGradeEtapas)
            m_ui.AtualizacaoGradeEtapas(false);
        d.cdsCadastro->NestedEnableControls();
        if (d.MemTbEtapas)
            d.MemTbEtapas->MirrorTableSetEnableControls(true);
        if (m_ui.Destravar)
            m_ui.Destravar();
        FFormLock = false;
    });
    // Settles any pending stage edit, then edits and recomputes every stage in turn.
    d.cdsEtapa->checkBrowseMode();
    d.cdsEtapa->first();
    while (!d.cdsEtapa->eof()) {
        d.cdsEtapa->edit();
        RecalcularQuantidadeEtapa();
        d.cdsEtapa->next();
    }
    d.cdsEtapa->checkBrowseMode();
    // The cursor ends on the first stage, not on the stage selected before.
    d.cdsEtapa->first();
}

void TProjetoEtapas::RecalcularQuantidadeEtapa()
{
    if (!editando(d.cdsEtapa))
        d.cdsEtapa->edit();
    // A new service has no quantity until its first post, and its editor shows 1.
    const Field& qtdeServico = campo(d.cdsCadastro, "QTDE");
    // With service QTDE 3 and QTDE_UN 2, QTDE_PECAS becomes 6; a QTDE of 2.6 counts as 3.
    const double qtde = qtdeServico.isNull() ? 1.0 : QuantidadeInteira(qtdeServico.asFloat());
    campo(d.cdsEtapa, "QTDE_PECAS").setAsFloat(campo(d.cdsEtapa, "QTDE_UN").asFloat() * qtde);

    // Without process rows (unless one is being inserted) only the piece count changes.
    if (!d.cdsProcesso->active() || (d.cdsProcesso->isEmpty() && d.cdsProcesso->state() != DataSetState::Insert))
        return;
    if (m_ui.AtualizacaoGradeProcessos)
        m_ui.AtualizacaoGradeProcessos(true);
    auto fim = qScopeGuard([this] {
        if (m_ui.AtualizacaoGradeProcessos)
            m_ui.AtualizacaoGradeProcessos(false);
    });
    d.cdsProcesso->checkBrowseMode();
    d.cdsProcesso->first();
    while (!d.cdsProcesso->eof()) {
        d.cdsProcesso->edit();
        const bool lote = campo(d.cdsProcesso, "TRAVAR_HR_TOTAL").asInteger() == 1;
        // Batch processes get quantity 1; the others get 0, so the time is taken from the piece
        // count just written.
        RecalcularTemposProcesso(false, lote ? 1.0 : 0.0);
        d.cdsProcesso->next();
    }
    d.cdsProcesso->checkBrowseMode();
    d.cdsProcesso->first();
}

void TProjetoEtapas::RecalcularTemposProcesso(bool alternarTravamento, double quantidade)
{
    // Restores the previous value on exit, so a nested call leaves the outer call's flag set.
    const bool recalculando = m_recalculando;
    m_recalculando = true;
    auto fim = qScopeGuard([this, recalculando] { m_recalculando = recalculando; });
    Field& lote = campo(d.cdsProcesso, "TRAVAR_HR_TOTAL");
    if (alternarTravamento)
        lote.setAsInteger(lote.asInteger() == 1 ? 0 : 1);
    if (quantidade == 0)
        quantidade = QuantidadeInteira(campo(d.cdsEtapa, "QTDE_PECAS").asFloat());
    const QVariant setup = campo(d.cdsProcesso, "TEMPO_SETUP").value();
    const double uni = campo(d.cdsProcesso, "HR_ESTIMADAS_UNI").asFloat();
    double total;
    // In batch mode the total is setup hours plus the unit time once: a setup of 00:30 and a unit
    // time of 2 give 2.5; otherwise a quantity of 0 or less counts as 1.
    if (lote.asInteger() == 1)
        total = horasDoDia(setup) + uni;
    else
        total = CalcularHorasEstimadas(quantidade <= 0 ? 1.0 : quantidade,
                                       setup.isNull() ? QDateTime() : setup.toDateTime(), uni);
    // The same total goes to all three columns: 2.5 becomes "02:30:00" in TOTAL_HRS_TIME.
    campo(d.cdsProcesso, "HR_ESTIMADAS").setAsFloat(total);
    campo(d.cdsProcesso, "TOTAL_HRS").setAsFloat(total);
    campo(d.cdsProcesso, "TOTAL_HRS_TIME").setAsString(FormatarHorasTexto(total));
}

bool TProjetoEtapas::TempoPorLoteSomenteLeitura() const
{
    // Matches the validation on TRAVAR_HR_TOTAL: outsourced processes keep it at 1.
    return grupoDoProcesso() == kGrupoTerceiros;
}

void TProjetoEtapas::TempoPorLoteClicado()
{
    // Needs a row, or an insert in progress on an empty list.
    if (!d.cdsProcesso->active() || (d.cdsProcesso->isEmpty() && !editando(d.cdsProcesso)))
        return;
    if (TempoPorLoteSomenteLeitura())
        return; // an outsourced process counts its days per batch
    if (!editando(d.cdsProcesso))
        d.cdsProcesso->edit();
    RecalcularTemposProcesso(true, 0);
}

// --- process checks -----------------------------------------------------------------------------

void TProjetoEtapas::cdsProcessoBeforePost()
{
    // Suspended while MoverProcesso restores sequence numbers, so a refused row can be written
    // back.
    if (m_suspenderChecagens)
        return;
    DataSet* p = d.cdsProcesso;
    // A unit time of 0 or less is refused.
    if (campo(p, "HR_ESTIMADAS_UNI").asFloat() <= 0)
        throw EInformationException(kMsgTempoZero);
    Field& maquina = campo(p, "COD_MAQUINA");
    // A positive resource code locks the resource and takes its current name; code 0 unlocks it,
    // and a null code clears the name.
    if (maquina.asInteger() > 0) {
        campo(p, "TRAVAR_MAQUINA").setAsInteger(1);
        // The name always follows the code, never the last pick of the list.
        const QVariant nome = nomeDe(d.cdsRecurso, maquina.value(), QStringLiteral("NOME"));
        if (!nome.isNull())
            campo(p, "MAQUINA").setValue(nome);
    }
    if (maquina.isNull())
        campo(p, "MAQUINA").clear();
    else if (maquina.asInteger() == 0)
        campo(p, "TRAVAR_MAQUINA").setAsInteger(0);
    Field& grupo = campo(p, "COD_TP_SERVICO");
    if (grupo.isNull()) {
        campo(p, "TIPOSERVICO").clear();
    } else {
        const QVariant tipo = nomeDe(d.cdsGrupoRecurso, grupo.value(), QStringLiteral("TIPO"));
        if (!tipo.isNull())
            campo(p, "TIPOSERVICO").setValue(tipo);
    }
    // Only the days of this very process: a walk over the rows never carries them to another.
    if (DiasTerceiros && DiasTerceiros->first == codigoProcesso() && DiasTerceiros->second > 0
        && grupo.asInteger() == kGrupoTerceiros)
        campo(p, "HR_ESTIMADAS_UNI").setAsFloat(DiasTerceiros->second);
    // Keeps the time copies in step with the values just settled.
    campo(p, "TEMPO_SETUP_TIME").setValue(campo(p, "TEMPO_SETUP").value());
    Field& uni = campo(p, "HR_ESTIMADAS_UNI");
    campo(p, "ESTIMATIVA_TIME_UNI").setAsString(uni.isNull() ? QString() : FormatarHorasTexto(uni.asFloat()));
}

void TProjetoEtapas::cdsProcessoAfterPost()
{
    DataSet* p = d.cdsProcesso;
    Field& servTerceiro = campo(p, "COD_SERV_TERCEIRO");
    // A request left on a process that is no longer outsourced is removed, and the link is cleared
    // in a second post; that post runs these events again with the link already cleared.
    if (servTerceiro.asInteger() > 0 && campo(p, "COD_TP_SERVICO").asInteger() != kGrupoTerceiros) {
        if (d.cdsServ_te && d.cdsServ_te->active() && d.cdsServ_te->locate(QStringLiteral("AUT_"), servTerceiro.value()))
            d.cdsServ_te->remove();
        p->edit();
        servTerceiro.clear();
        p->post();
    }
}

void TProjetoEtapas::cdsProcessoBeforeDelete()
{
    DataSet* p = d.cdsProcesso;
    const QVariant codOs = campo(p, "COD_OS").value();
    const QVariant codOsAux = campo(p, "COD_OS_AUX").value();
    // Asks the server how many time logs the process has; any count above zero refuses the delete.
    const auto m = chamar(d.cdsCadastro, QStringLiteral("TSMProjeto.RetornarQuantidadeApontamentos"),
                          {{"pCodos", codOs.toInt()}, {"pCodOSAux", codOsAux.toInt()},
                           {"pCodProPro", campo(p, "CODIGO").asInteger()}});
    if (m->GetReturnParamAsInteger() > 0)
        throw EInformationException(kMsgExcluirComApontamentos);
    const int request = campo(p, "COD_SERV_TERCEIRO").asInteger();
    // Without a request there is nothing to remove on the server.
    if (campo(p, "COD_TP_SERVICO").asInteger() == kGrupoTerceiros && request > 0 && m_ui.ServTerceiroExcluido)
        m_ui.ServTerceiroExcluido(codOs.toInt(), codOsAux.toInt(), request);
}

// --- resources ---------------------------------------------------------------------------------

void TProjetoEtapas::listaDeRecursosUnion()
{
    TMvClientDataSet* r = d.cdsRecurso;
    r->close();
    // Machines plus their alternate group assignments, so a machine can appear again under each
    // alternate group in COD_TP_MAQUINA.
    r->setCommandText(QStringLiteral(
        "SELECT COD_EMPRESA, CODIGO, COD_TP_MAQUINA, NOME, TIPO_MAQUINA, INATIVO FROM TMAQUINA "
        "WHERE COD_EMPRESA = :cod_empresa "
        "UNION ALL "
        "SELECT A.COD_EMPRESA, A.COD_MAQUINA AS CODIGO, A.COD_TP_SERVICO AS COD_TP_MAQUINA, M.NOME, M.TIPO_MAQUINA, M.INATIVO "
        "FROM TMAQUINA_TS_ALTERNATIVO A JOIN TMAQUINA M ON M.COD_EMPRESA = A.COD_EMPRESA AND M.CODIGO = A.COD_MAQUINA "
        "WHERE A.COD_EMPRESA = :cod_empresa"));
    QVariant empresa;
    // The company comes from the current group row; with no group rows the parameter stays null.
    if (d.cdsGrupoRecurso && d.cdsGrupoRecurso->active() && !d.cdsGrupoRecurso->isEmpty())
        empresa = campo(d.cdsGrupoRecurso, "COD_EMPRESA").value();
    r->params() = {{QStringLiteral("cod_empresa"), mv::data::FieldType::Integer, empresa}};
    // Inactive resources are hidden from the start.
    r->setFilter(QStringLiteral("INATIVO = 0"));
    r->setFiltered(true);
    r->open();
}

bool TProjetoEtapas::PodeEditarRecurso() const
{
    return d.cdsProcesso->active() && !campo(d.cdsProcesso, "COD_TP_SERVICO").isNull();
}

void TProjetoEtapas::FiltrarRecursosDoProcesso()
{
    const Field& grupo = campo(d.cdsProcesso, "COD_TP_SERVICO");
    if (grupo.isNull())
        return;
    // Narrows the list to the process's group; RestaurarFiltroRecursos returns it to active
    // resources only.
    d.cdsRecurso->setFilter(QStringLiteral("INATIVO = 0 and COD_TP_MAQUINA = %1").arg(grupo.asInteger()));
    d.cdsRecurso->setFiltered(true);
}

void TProjetoEtapas::RestaurarFiltroRecursos()
{
    d.cdsRecurso->setFilter(QStringLiteral("INATIVO = 0"));
    d.cdsRecurso->setFiltered(true);
}

void TProjetoEtapas::grupoRecursoAlterado()
{
    if (!editando(d.cdsProcesso))
        return;
    campo(d.cdsProcesso, "COD_MAQUINA").clear();
    campo(d.cdsProcesso, "MAQUINA").clear();
    VincularServTerceiro();
}

// --- outsourced requests ------------------------------------------------------------------------

void TProjetoEtapas::AlternarPainelProcesso()
{
    // The panel is shown only for outsourced processes, and never while the screen is updating;
    // the signal fires only when the choice changes.
    const bool terceiros = grupoDoProcesso() == kGrupoTerceiros && !atualizandoTela();
    if (terceiros == m_painelTerceiros)
        return;
    m_painelTerceiros = terceiros;
    Q_EMIT painelProcessoAlternado(terceiros);
}

int TProjetoEtapas::MaiorAutServTerceiro() const
{
    if (!d.cdsServ_te || !d.cdsServ_te->active())
        return 0;
    // The rows as shown, the one being inserted included: a new request numbers itself from here.
    const Field& aut = campo(d.cdsServ_te, "AUT_");
    int maior = 0;
    for (int r = 0; r < d.cdsServ_te->displayRowCount(); ++r) {
        const QVariant v = d.cdsServ_te->valueAt(r, aut);
        if (v.isValid() && !v.isNull())
            maior = qMax(maior, v.toInt());
    }
    // Requests numbered 3 and 5 give 5, so the next one is numbered 6.
    return maior;
}

void TProjetoEtapas::VincularServTerceiro()
{
    if (!d.cdsProcesso->active() || (d.cdsProcesso->isEmpty() && !editando(d.cdsProcesso)))
        return;
    AlternarPainelProcesso();
    // Requests are created only while the service itself is being edited.
    if (!d.cdsServ_te || !d.cdsServ_te->active() || !editando(d.cdsCadastro))
        return;
    DataSet* p = d.cdsProcesso;
    const bool grupoTerceiros = grupoDoProcesso() == kGrupoTerceiros;
    if (m_painelTerceiros) {
        // An existing request or a group that is not outsourced only repositions; otherwise a new
        // request is created.
        if (campo(p, "COD_SERV_TERCEIRO").asInteger() > 0 || !grupoTerceiros) {
            LocalizarServTerceiroProcesso();
        } else {
            // The process is put in edit only if it was not already, and posted only in that case.
            const bool editouAqui = !editando(p);
            if (editouAqui)
                p->edit();
            const int aut = MaiorAutServTerceiro() + 1;
            DataSet* s = d.cdsServ_te;
            s->append();
            try {
                campo(s, "COD_EMPRESA").setValue(campo(d.cdsEtapa, "COD_EMPRESA").value());
                campo(s, "N_SERVICO").setAsString(campo(d.cdsEtapa, "COD_OS").asString());
                campo(s, "COD_OS").setValue(campo(d.cdsCadastro, "CODIGO").value());
                campo(s, "COD_OS_AUX").setValue(campo(d.cdsEtapa, "CODIGO").value());
                campo(s, "COD_OS_COMPLETO").setValue(campo(d.cdsEtapa, "COD_OS_COMPLETO").value());
                campo(s, "AUT_").setAsInteger(aut);
                campo(s, "DATA").setAsDateTime(mv::data::asNaive(QDateTime::currentDateTime()));
                campo(s, "ENVIADO").setAsInteger(0);
                campo(p, "COD_SERV_TERCEIRO").setAsInteger(aut);
                campo(p, "TRAVAR_HR_TOTAL").setAsInteger(1);
                campo(p, "HR_ESTIMADAS_UNI").setAsFloat(1);
                campo(p, "TP_SERVICO_COMO_SER_TER").setAsInteger(1);
                campo(p, "NAO_APONTAR_COLETOR").setAsInteger(1);
                s->post();
            } catch (...) {
                if (editando(s))
                    s->cancel();
                throw;
            }
            if (editouAqui)
                p->post();
        }
    }
    // A process that is not outsourced drops both outsourced markers.
    if (editando(p) && !grupoTerceiros) {
        campo(p, "TP_SERVICO_COMO_SER_TER").setAsInteger(0);
        campo(p, "NAO_APONTAR_COLETOR").setAsInteger(0);
    }
}

void TProjetoEtapas::LocalizarServTerceiroProcesso()
{
    // Skipped during the lock, during its own locate, while a request is being inserted, or
    // without active lists.
    if (TravaEditarTServ_Te || m_localizando || !d.cdsServ_te || !d.cdsServ_te->active()
        || d.cdsServ_te->state() == DataSetState::Insert || !d.cdsProcesso->active())
        return;
    DataSet* p = d.cdsProcesso;
    if (campo(p, "CODIGO").isNull() || campo(p, "COD_SERV_TERCEIRO").isNull())
        return;
    m_localizando = true;
    auto fim = qScopeGuard([this] { m_localizando = false; });
    // Positions on the request by service, stage and request number.
    d.cdsServ_te->locate(QStringLiteral("COD_OS;COD_OS_AUX;AUT_"),
                         {campo(p, "COD_OS").value(), campo(p, "COD_OS_AUX").value(), campo(p, "COD_SERV_TERCEIRO").value()});
}

void TProjetoEtapas::TipoServTerceiroEscolhido(const QString& descricao)
{
    DataSet* tipos = d.cdsGrupoTerceiros;
    if (!tipos || !tipos->active() || !d.cdsServ_te->active() || d.cdsServ_te->isEmpty())
        return;
    // A description not in the type list changes nothing.
    if (!tipos->locate(QStringLiteral("DESCRICAO"), descricao))
        return;
    if (!editando(d.cdsServ_te))
        d.cdsServ_te->edit();
    // The chosen type brings its default supplier along.
    campo(d.cdsServ_te, "COD_SUB_GRU_SERV_TER").setValue(campo(tipos, "CODIGO").value());
    campo(d.cdsServ_te, "COD_FORNECEDOR").setValue(campo(tipos, "COD_FORNECEDOR_PADRAO").value());
    campo(d.cdsServ_te, "FORNECEDOR").setValue(campo(tipos, "FORNECEDOR_PADRAO").value());
}

void TProjetoEtapas::PesquisarFornecedor()
{
    if (!m_ui.PesquisarFornecedor || !d.cdsServ_te->active() || d.cdsServ_te->isEmpty())
        return;
    if (!editando(d.cdsServ_te))
        d.cdsServ_te->edit();
    int codigo = 0;
    QString nome;
    // A cancelled search leaves the request in edit but its supplier unchanged.
    if (!m_ui.PesquisarFornecedor(*d.cdsParceiroNegocio, codigo, nome))
        return;
    campo(d.cdsServ_te, "COD_FORNECEDOR").setAsInteger(codigo);
    campo(d.cdsServ_te, "FORNECEDOR").setAsString(nome);
}

QVariant TProjetoEtapas::DiasTerceiroExibido() const
{
    if (grupoDoProcesso() != kGrupoTerceiros)
        return {};
    // Only outsourced processes show days.
    return campo(d.cdsProcesso, "HR_ESTIMADAS_UNI").value();
}

void TProjetoEtapas::DiasTerceiroEntrou()
{
    // Putting the process in edit when the days editor is entered lets DiasTerceiroSaiu write on
    // leaving.
    if (d.cdsProcesso->active() && !d.cdsProcesso->isEmpty() && !editando(d.cdsProcesso))
        d.cdsProcesso->edit();
}

void TProjetoEtapas::DiasTerceiroSaiu(const QVariant& dias)
{
    if (!editando(d.cdsProcesso))
        return;
    // Clearing the editor forgets the remembered days but leaves HR_ESTIMADAS_UNI unchanged.
    if (!dias.isValid() || dias.isNull()) {
        DiasTerceiros.reset();
        return;
    }
    lembrarDias(dias.toDouble());
    campo(d.cdsProcesso, "HR_ESTIMADAS_UNI").setAsFloat(dias.toDouble());
}

void TProjetoEtapas::processoMudou()
{
    const QVariant atual = d.cdsProcesso->active() && !d.cdsProcesso->isEmpty() ? campo(d.cdsProcesso, "CODIGO").value()
                                                                                 : QVariant();
    // Only a move to another process resets the remembered days, so rescrolling within the same
    // row keeps them.
    if (atual != m_processoAtual) {
        // The days editor belongs to its process.
        m_processoAtual = atual;
        DiasTerceiros.reset();
        if (grupoDoProcesso() == kGrupoTerceiros && !campo(d.cdsProcesso, "HR_ESTIMADAS_UNI").isNull())
            lembrarDias(campo(d.cdsProcesso, "HR_ESTIMADAS_UNI").asFloat());
    }
    AlternarPainelProcesso();
    LocalizarServTerceiroProcesso();
    Q_EMIT diasTerceiroAlterado(DiasTerceiroExibido());
    // The log reloads only when expanded and its process differs from the one loaded.
    if (m_andamentoExpandido && atual != m_processoAndamento)
        CarregarAndamento();
}

// --- process order, add and delete --------------------------------------------------------------

void TProjetoEtapas::MoverProcesso(bool paraBaixo)
{
    TMvClientDataSet* p = d.cdsProcesso;
    // Needs at least two rows to move one.
    if (!p->active() || p->recordCount() <= 1)
        return;
    p->checkBrowseMode();
    const QByteArray movido = p->bookmark();
    const QVariant seqMovido = campo(p, "SEQ").value();
    paraBaixo ? p->next() : p->prior();
    const QByteArray vizinho = p->bookmark();
    const QVariant seqVizinho = campo(p, "SEQ").value();
    p->gotoBookmark(movido);
    // A step from the first or last row does not move, so both bookmarks match and nothing
    // changes.
    if (vizinho == movido)
        return;
    try {
        paraBaixo ? p->MoveRecordToNextPosition(QStringLiteral("SEQ")) : p->MoveRecordToPreviousPosition(QStringLiteral("SEQ"));
    } catch (...) {
        // All or nothing: both rows get their number back, without the checks that refused one.
        m_suspenderChecagens = true;
        auto fim = qScopeGuard([this] { m_suspenderChecagens = false; });
        if (editando(p))
            p->cancel();
        for (const auto& [bm, seq] : {std::pair{vizinho, seqVizinho}, std::pair{movido, seqMovido}}) {
            if (!p->bookmarkValid(bm))
                continue;
            p->gotoBookmark(bm);
            if (campo(p, "SEQ").value() != seq) {
                p->edit();
                campo(p, "SEQ").setValue(seq);
                p->post();
            }
        }
        if (p->bookmarkValid(movido))
            p->gotoBookmark(movido);
        throw;
    }
}

void TProjetoEtapas::AdicionarProcesso()
{
    // A process belongs to an order.
    if (!d.cdsEtapa->active() || (d.cdsEtapa->isEmpty() && !editando(d.cdsEtapa)))
        return;
    d.cdsProcesso->append();
}

void TProjetoEtapas::ExcluirProcesso()
{
    if (!d.cdsProcesso->active())
        return;
    // A row still being inserted is cancelled rather than deleted; an empty list changes nothing.
    if (d.cdsProcesso->state() == DataSetState::Insert) {
        d.cdsProcesso->cancel();
        return;
    }
    if (!d.cdsProcesso->isEmpty())
        d.cdsProcesso->remove();
}

void TProjetoEtapas::BotaoProcessoClicado(const QString& caption, bool& done)
{
    if (caption == QLatin1String("MoverCima"))
        MoverProcesso(false);
    else if (caption == QLatin1String("MoverBaixo"))
        MoverProcesso(true);
    else if (caption == QLatin1String("InfoDDO"))
        ExibirInformacaoDDO();
    else
        return;
    // Only the three known captions mark the click as handled; others leave done untouched.
    done = true;
}

// --- time logs and planning queue ---------------------------------------------------------------

void TProjetoEtapas::ExpandirAndamento()
{
    // Pending edits are posted first, and a stage without SUBTITULO is refused, naming its label
    // or "Descrição".
    if (editando(d.cdsProcesso))
        d.cdsProcesso->post();
    if (editando(d.MemTbEtapas)) {
        if (d.MemTbEtapas->fieldByName(u"SUBTITULO").asString().trimmed().isEmpty()) {
            const Field& sub = d.MemTbEtapas->fieldByName(u"SUBTITULO");
            const QString label = sub.displayLabel() != sub.fieldName() ? sub.displayLabel() : QStringLiteral("Descrição");
            throw EInformationException(QStringLiteral("Necessário informar um valor válido para o campo \"%1\".").arg(label));
        }
        d.MemTbEtapas->post();
    }
    // Set before loading, so later process changes keep the log in step.
    m_andamentoExpandido = true;
    CarregarAndamento();
}

void TProjetoEtapas::CarregarAndamento()
{
    TMvClientDataSet* a = d.cdsAndamento;
    a->close();
    // Cleared first, so without a process row the log stays closed and no process counts as
    // loaded.
    m_processoAndamento = {};
    if (!d.cdsProcesso->active() || d.cdsProcesso->isEmpty())
        return;
    DataSet* p = d.cdsProcesso;
    a->setCommandText(QStringLiteral(
        "SELECT P.CODIGO, P.COD_EMPRESA, P.COD_BARR, P.FUNCIONARIO, P.DATA, P.INICIO, P.DATA_FIM, P.FIM, P.TOTAL_HS, "
        "P.MAQUINA, P.TP_MAQUINA, P.COD_OS_COMPLETO, P.COD_MAQUINA, P.COD_TP_MAQUINA, P.QTDE_PECA_CONFORME, "
        "P.QTDE_PECA_NAO_CONFORME, P.QTDETOTAL, P.CAMPO_ADICIONAL_1, P.CAMPO_ADICIONAL_2, P.CAMPO_ADICIONAL_3, "
        "P.CAMPO_ADICIONAL_4, P.CAMPO_ADICIONAL_5, N.NOME AS TNAO_CONFORMIDADE_NOME "
        "FROM TCTRL_PH P LEFT JOIN TNAO_CONFORMIDADE N ON N.CODIGO = P.COD_TP_NAO_CONFORMIDADE "
        "WHERE P.COD_EMPRESA = :COD_EMPRESA AND P.COD_OS = :COD_OS AND P.COD_OS_AUX = :COD_OS_AUX "
        "AND P.COD_BARR = :COD_BARR"));
    a->params() = {{QStringLiteral("COD_EMPRESA"), mv::data::FieldType::Integer, campo(p, "COD_EMPRESA").value()},
                   {QStringLiteral("COD_OS"), mv::data::FieldType::Integer, campo(p, "COD_OS").value()},
                   {QStringLiteral("COD_OS_AUX"), mv::data::FieldType::Integer, campo(p, "COD_OS_AUX").value()},
                   {QStringLiteral("COD_BARR"), mv::data::FieldType::String, campo(p, "CODIGO").asString()}};
    a->open();
    // Sorted by date, then start time.
    a->setIndexFieldNames(QStringLiteral("DATA;INICIO"));
    a->first();
    // Set after each open, so TOTAL_HS always shows as hh:mm:ss.
    a->fieldByName(u"TOTAL_HS").onGetText = [](Field& field, QString& text, bool) {
        text = field.isNull() ? QString() : FormatarHorasTexto(field.asFloat());
    };
    m_processoAndamento = campo(p, "CODIGO").value();
    AtualizarColunasReferencia();
    Q_EMIT andamentoCarregado();
}

QList<TColunaReferencia> TProjetoEtapas::AtualizarColunasReferencia()
{
    QList<TColunaReferencia> colunas;
    DataSet* cfg = d.cdsCamposAdicionais;
    const bool temCfg = cfg && cfg->active() && !cfg->isEmpty();
    for (int i = 1; i <= 5; ++i) {
        TColunaReferencia c;
        c.FieldName = QStringLiteral("CAMPO_ADICIONAL_%1").arg(i);
        if (temCfg)
            if (Field* f = cfg->findField(QStringLiteral("CAMPO_ADC_REFERENCIA%1").arg(i)))
                c.Caption = f->asString().trimmed();
        // A reference column without a caption in the settings stays hidden.
        c.Visible = !c.Caption.isEmpty();
        if (d.cdsAndamento->active())
            if (Field* f = d.cdsAndamento->findField(c.FieldName)) {
                if (c.Visible)
                    f->setDisplayLabel(c.Caption);
                f->setVisible(c.Visible);
            }
        colunas.append(c);
    }
    return colunas;
}

QString TProjetoEtapas::TotalHorasAndamento() const
{
    TMvClientDataSet* a = d.cdsAndamento;
    double soma = 0;
    if (a->active()) {
        const Field& total = a->fieldByName(u"TOTAL_HS");
        // Sums the rows shown: 1.5 and 0.75 hours give "02:15:00".
        for (int row = 0; row < a->displayRowCount(); ++row)
            soma += a->valueAt(row, total).toDouble();
    }
    return FormatarHorasTexto(soma);
}

void TProjetoEtapas::AlterarAndamento()
{
    if (!d.cdsAndamento->active() || !m_ui.AlterarAndamento)
        return;
    m_ui.AlterarAndamento(*d.cdsAndamento, *d.cdsHsRealizadas, *d.cdsRecurso);
    // Changes made in the callback are posted, then sent only if any are pending.
    d.cdsAndamento->checkBrowseMode();
    if (d.cdsAndamento->changeCount() > 0)
        d.cdsAndamento->applyUpdates(0);
}

void TProjetoEtapas::ExibirInformacaoDDO()
{
    if (!d.cdsProcesso->active() || d.cdsProcesso->isEmpty())
        return;
    TMvClientDataSet* k = d.cdsTKPIPRO_PRO;
    k->close();
    // The code is an integer of the row, quoted as the queue table's text column is compared.
    k->setCommandText(QStringLiteral("select PCP_INFORMACOES_DDO from tkpi_pro_pro where COD_PROCESSO = '%1'")
                          .arg(campo(d.cdsProcesso, "CODIGO").asLargeInt()));
    k->open();
    const QString texto = k->isEmpty() ? QString() : k->fieldByName(u"PCP_INFORMACOES_DDO").asString();
    // An empty answer becomes the "not in any queue" message.
    const QString mensagem = texto.trimmed().isEmpty()
                                 ? QStringLiteral("Operação não alocada em nenhuma fila.")
                                 : QStringLiteral("Informações sobre as filas do DDO:\r\r") + texto;
    if (m_ui.DialogoOkCancelCheck)
        m_ui.DialogoOkCancelCheck(mensagem, QStringLiteral("Informação DDO"), QString(), QStringLiteral("Fila DDO"), QString(),
                                  false, true, false);
}

TProjetoEtapas* CriarRegrasEtapas(TProjetoController& c)
{
    TProjetoEtapasDataSets sets;
    sets.cdsCadastro = c.cdsCadastro;
    sets.cdsEtapa = c.cdsEtapa;
    sets.cdsProcesso = c.cdsProcesso;
    sets.cdsServ_te = c.cdsServ_te;
    sets.cdsGrupoRecurso = c.cdsGrupoRecurso;
    sets.cdsRecurso = c.cdsRecurso;
    sets.cdsGrupoTerceiros = c.cdsGrupoTerceiros;
    sets.cdsParceiroNegocio = c.cdsParceiroNegocio;
    sets.cdsAndamento = c.cdsAndamento;
    sets.cdsHsRealizadas = c.cdsHsRealizadas;
    sets.cdsTKPIPRO_PRO = c.cdsTKPIPRO_PRO;
    sets.cdsCamposAdicionais = c.cdsCamposAdicionais;
    sets.MemTbEtapas = c.MemTbEtapas;
    TProjetoEtapasUI ui;
    // Captures the controller by reference; it is also the parent of the rules, so it outlives
    // them.
    ui.Travar = [&c](const QString& texto) { c.UI().Bloquear(texto); };
    ui.Destravar = [&c] { c.UI().Desbloquear(); };
    ui.AtualizandoTela = [&c] { return c.xbeginUpdateTela; };
    // Callbacks not assigned here stay empty, and the methods that test them skip that step or
    // return.
    ui.AtualizacaoGradeEtapas = [&c](bool iniciar) { iniciar ? c.UI().IniciarAtualizacao() : c.UI().FinalizarAtualizacao(); };
    ui.ServTerceiroExcluido = [&c](int codOs, int codOsAux, int codServTerceiro) {
        if (!c.CacheServTerExcluidos)
            c.CacheServTerExcluidos.emplace();
        c.CacheServTerExcluidos->push_back({codOs, codOsAux, codServTerceiro});
    };
    ui.DialogoOkCancelCheck = [&c](const QString& mensagem, const QString&, const QString&, const QString&, const QString&, bool,
                                   bool, bool) { c.UI().Informar(mensagem); };
    auto* regras = new TProjetoEtapas(sets, std::move(ui), &c);
    // The controller reloads the resource list through this object.
    c.OnCarregarRecursos = [regras] { regras->listaDeRecursosUnion(); };
    regras->Instalar();
    return regras;
}
