/*
 * Edits TMAQUINA rows through the TSMRecurso server class, with two lookup lists, resource groups
 * and machine shifts, that each fill a code and text pair in the row. A new row starts only after
 * a group is picked in Novo. Duplicar marks the copy so that Gravar checks its name with the
 * server before saving, and Excluir asks the server whether production processes use the row
 * before deleting. The beforePost handler makes shift and serial required for a sensorised row,
 * refuses a row without a group, then calls VincularSensor to get the sensor code from the server.
 * dscCadastroDataChange keeps the unattended-operation box off and read-only unless the row is
 * sensorised.
 */
#include "UFMRecurso.h"

#include "Exceptions.h"
#include "Field.h"
#include "UFMPesquisaBasica.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Dialogs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScopeGuard>

using mv::data::FieldType;

TFMRecurso::TFMRecurso(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMRecurso"));
    setWindowTitle(QStringLiteral("Recursos"));
    DeclararCadastro(*this, QStringLiteral("TSMRecurso"), QStringLiteral("TMAQUINA"), QStringLiteral("SELECT * FROM TMAQUINA"));
    // the copy is a machine of its own: it takes no sensor
    cdsCadastro->setCamposNaoClonaveis({QStringLiteral("IDZARVIK_SENSOR"), QStringLiteral("COD_SENSOR")});
    // Besides being kept out of the clone, both fields are cleared on the copy after cloning, so
    // the copy's serial and sensor code are empty whatever the cloning brought over.
    cdsCadastro->OnAfterClonarRegistro = [](mv::data::DataSet&, mv::data::DataSet& copia) {
        copia.fieldByName(u"IDZARVIK_SENSOR").clear();
        copia.fieldByName(u"COD_SENSOR").clear();
    };
    DeclararCampo(*cdsCadastro, QStringLiteral("NOME"), FieldType::String, QStringLiteral("Nome*"), 40, true);
    DeclararCampo(*cdsCadastro, QStringLiteral("DESC_TURNO_MAQ"), FieldType::String, QStringLiteral("Turno"), 40);
    DeclararCampo(*cdsCadastro, QStringLiteral("IDZARVIK_SENSOR"), FieldType::String, QStringLiteral("Serial sensor"), 60);
    mv::data::Field& grupo = DeclararCampo(*cdsCadastro, QStringLiteral("TIPO_MAQUINA"), FieldType::String, QStringLiteral("Grupo Recurso"), 50);
    // DESC_TURNO_MAQ was declared just above; its handle is taken here only so the text handler
    // further down can be attached to it.
    mv::data::Field& turno = cdsCadastro->fieldByName(u"DESC_TURNO_MAQ");
    setMenssagemExcluir(MensagemExcluirPadrao);

    // Only groups whose INATIVO and MOTIVO_PARADA are null or zero, and whose code is not 1, are
    // offered; coalesce makes a null count as zero.
    cdsGrupoRecurso = DeclararPesquisa(*this, QStringLiteral("cdsGrupoRecurso"), QStringLiteral("dspTTP_MAQU"),
                                       QStringLiteral("select * from TTP_MAQU"), QStringLiteral("TTP_MAQU"),
                                       QStringLiteral("(coalesce(TTP_MAQU.INATIVO,0) = 0) and (coalesce(TTP_MAQU.MOTIVO_PARADA,0) = 0) and (codigo != 1)"));
    // Only shifts with CONTROLETURNO equal to 1 are offered.
    cdsTurnoMaquina = DeclararPesquisa(*this, QStringLiteral("cdsTurnoMaquina"), QStringLiteral("dspTTURNOMQ"),
                                       QStringLiteral("select * from TTURNOMQ"), QStringLiteral("TTURNOMQ"), QStringLiteral("CONTROLETURNO = 1"));

    // A new row starts with all four boxes of the DDO tab set to 1.
    cdsCadastro->events.onNewRecord = [](mv::data::DataSet& ds) {
        for (const char16_t* f : {u"DDO_AGUARDAR_OP_ANTERIOR", u"DDO_CONSID_DEPEND_ORDENS", u"DDO_CONSID_INI_MAIS_CEDO", u"DDO_GERAR_FATO_RELEVANTE"})
            ds.fieldByName(f).setAsInteger(1);
    };
    // Order matters here: the required flags are set first because VincularSensor, run last, reads
    // them through PassaraNasVerificacoes before calling the server.
    cdsCadastro->events.beforePost = [this](mv::data::DataSet& ds) {
        // The copy of "Duplicar" is posted off this thread and without its sensor: the rules are
        // the copy's Gravar's, when the user has given it a serial of its own.
        const bool copia = cdsCadastro->IsClonando();
        // SENSORIZADA above zero counts as sensorised here, but a copy never does, so a copy's
        // shift and serial are never required.
        const bool sensorizada = !copia && ds.fieldByName(u"SENSORIZADA").asInteger() > 0;
        ds.fieldByName(u"DESC_TURNO_MAQ").setRequired(sensorizada);
        ds.fieldByName(u"IDZARVIK_SENSOR").setRequired(sensorizada);
        if (copia)
            return;
        // A group code of 0 stops the post: the warning is shown and EAbort ends it before any
        // sensor binding.
        if (ds.fieldByName(u"COD_TP_MAQUINA").asInteger() == 0) {
            ExibirAviso(QStringLiteral("Necessário informar um grupo de recurso válido!"));
            throw mv::EAbort();
        }
        VincularSensor();
    };
    // Reconcile errors are only shown and the action is left as it is; the MensagemTerceiros text
    // appears as a warning, any other message as an error.
    cdsCadastro->events.onReconcileError = [](mv::data::DataSet&, const mv::data::ApplyError& e, mv::data::ReconcileAction&) {
        e.message == MensagemTerceiros ? ExibirAviso(e.message) : ExibirErro(e.message);
    };
    // typing part of a name looks it up; a blank text clears the pair
    grupo.onSetText = [this](mv::data::Field& f, const QString& texto) {
        if (texto.trimmed().isEmpty()) {
            f.clear();
            cdsCadastro->fieldByName(u"COD_TP_MAQUINA").clear();
            return;
        }
        // Otherwise the typed text becomes a LIKE predicate on TIPO, so the group search opens
        // already filtered by it.
        PesquisarGrupoRecurso(PredicadoLike(QStringLiteral("TIPO"), texto));
    };
    turno.onSetText = [this](mv::data::Field& f, const QString& texto) {
        if (texto.trimmed().isEmpty()) {
            f.clear();
            cdsCadastro->fieldByName(u"COD_TURNO_MAQ").clear();
            return;
        }
        PesquisarTurno(PredicadoLike(QStringLiteral("DESCRICAO"), texto));
    };

    // The ellipsis buttons open the same searches with no predicate, showing the whole list.
    actPesquisarGrupo = CriarAcao(QStringLiteral("actPesquisarGrupo"), QStringLiteral("..."), -1, {}, QString(),
                                  [this] { PesquisarGrupoRecurso(QString()); });
    actPesquisarTurno = CriarAcao(QStringLiteral("actPesquisarTurno"), QStringLiteral("..."), -1, {}, QString(),
                                  [this] { PesquisarTurno(QString()); });

    using mv::LayoutGroup;
    LayoutGroup* cabecalho = LayoutControlGroup_Root->addGroup(LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpCabecalho"));
    edtCodigo = AdicionarCodigo(cabecalho, dscCadastro);
    edtNome = AdicionarEditor<mv::DBEdit>(cabecalho, dscCadastro, QStringLiteral("NOME"), QStringLiteral("Nome*"), QStringLiteral("edtNome"));
    chkInativo = AdicionarEditor<mv::DBCheckBox>(cabecalho, dscCadastro, QStringLiteral("INATIVO"), QString(), QStringLiteral("chkInativo"));
    chkInativo->setText(QStringLiteral("Inativo"));
    edtCodIntegracao = AdicionarEditor<mv::DBEdit>(cabecalho, dscCadastro, QStringLiteral("COD_INTEGRACAO"), QStringLiteral("Código Integração"),
                                                   QStringLiteral("edtCodIntegracao"));
    edtCodLeitor = AdicionarEditor<mv::DBEdit>(cabecalho, dscCadastro, QStringLiteral("COD_LUMBRA_LEITOR"), QStringLiteral("Código Leitor"),
                                               QStringLiteral("edtCodLeitor"));
    LayoutGroup* segunda = LayoutControlGroup_Root->addGroup(LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpSegunda"));
    edtAnoFabricacao = AdicionarEditor<mv::DBEdit>(segunda, dscCadastro, QStringLiteral("ANO_FABRICACAO"), QStringLiteral("Ano Fabricação"),
                                                   QStringLiteral("edtAnoFabricacao"));
    dteUltimaManutencao = AdicionarEditor<mv::DBDateEdit>(segunda, dscCadastro, QStringLiteral("DT_ULTIMA_MANUTENCAO"),
                                                          QStringLiteral("Dt. Última Manutenção"), QStringLiteral("dteUltimaManutencao"));
    // a date put in where there was none starts from today
    auto hoje = [this] {
        // A year of 1900 or earlier counts as no date, so such a date is replaced by today as
        // well; if setting it fires onChange again, the second call finds today's date and does
        // nothing.
        if (dteUltimaManutencao->isNull() || dteUltimaManutencao->date().year() <= 1900)
            dteUltimaManutencao->setEditDate(QDate::currentDate());
    };
    dteUltimaManutencao->onPopup = hoje;
    dteUltimaManutencao->onChange = hoje;
    edtGrupoRecurso = AdicionarEditor<mv::DBButtonEdit>(segunda, dscCadastro, QStringLiteral("TIPO_MAQUINA"), QStringLiteral("Grupo Recurso"),
                                                        QStringLiteral("edtGrupoRecurso"));
    edtGrupoRecurso->setButtonAction(actPesquisarGrupo);

    grpGrupo = LayoutControlGroup_Root->addGroup(LayoutGroup::Direction::Tabbed, QStringLiteral("Grupo"), QStringLiteral("grpGrupo"));
    // Builds a data-aware checkbox bound to a field, with its caption and object name; captions
    // are read as UTF-8, field and object names as Latin-1.
    auto caixa = [this](LayoutGroup* g, const char* campo, const char* texto, const char* nome) {
        auto* c = AdicionarEditor<mv::DBCheckBox>(g, dscCadastro, QString::fromLatin1(campo), QString(), QString::fromLatin1(nome));
        c->setText(QString::fromUtf8(texto));
        return c;
    };
    LayoutGroup* opcoes = grpGrupo->addGroup(LayoutGroup::Direction::Vertical, QStringLiteral("Opções"), QStringLiteral("tabOpcoes"));
    chkExecutaVariosServicos = caixa(opcoes, "EXECUTA_VARIOS_SERVICOS", "Executa Vários Serviços", "chkExecutaVariosServicos");
    chkInformarGrupo = caixa(opcoes, "INFORMAR_TP_SERVICO", "Informar Grupo Recurso", "chkInformarGrupo");
    chkNaoFecharApontamentos = caixa(opcoes, "NAO_FECHAR_TODOS_APONTAME", "Não fechar todos os apontamentos", "chkNaoFecharApontamentos");
    opcoes->addStretch();

    LayoutGroup* sensor = grpGrupo->addGroup(LayoutGroup::Direction::Vertical, QStringLiteral("Sensor"), QStringLiteral("tabSensor"));
    chkSensorizada = caixa(sensor, "SENSORIZADA", "Sensorizada", "chkSensorizada");
    edtSerialSensor = AdicionarEditor<mv::DBEdit>(sensor, dscCadastro, QStringLiteral("IDZARVIK_SENSOR"), QStringLiteral("Serial sensor"),
                                                  QStringLiteral("edtSerialSensor"));
    edtTurno = AdicionarEditor<mv::DBButtonEdit>(sensor, dscCadastro, QStringLiteral("DESC_TURNO_MAQ"), QStringLiteral("Turno"),
                                                 QStringLiteral("edtTurno"));
    edtTurno->setButtonAction(actPesquisarTurno);
    chkDesassistida = caixa(sensor, "MAQ_DESASSISTIDA", "Permite apontamento de operação desassistida", "chkDesassistida");
    tmeNaoContaParada = AdicionarEditor<mv::DBTimeEdit>(sensor, dscCadastro, QStringLiteral("TEMPO_NAO_CONTA_PARADA"),
                                                        QStringLiteral("Não considerar paradas quando o sensor estiver parado menos de: "),
                                                        QStringLiteral("tmeNaoContaParada"));
    sensor->addItem(QString(), new QLabel(QStringLiteral("Paradas inferiores a esse tempo serão classificadas como \"NÂO DEFINIDO\" ")),
                    QStringLiteral("lyiNotaParadas"));
    tmeMinimoPergParada = AdicionarEditor<mv::DBTimeEdit>(
        sensor, dscCadastro, QStringLiteral("TEMPO_MINIMO_PERG_PARADA"),
        QStringLiteral("Paradas longas: Justificar \"motivo de parada\" para paradas acima de: "), QStringLiteral("tmeMinimoPergParada"));
    sensor->addStretch();

    LayoutGroup* ddo = grpGrupo->addGroup(LayoutGroup::Direction::Vertical, QStringLiteral("DDO"), QStringLiteral("tabDDO"));
    chkAguardarOpAnterior = caixa(ddo, "DDO_AGUARDAR_OP_ANTERIOR", "Aguardar que operação anterior esteja concluída", "chkAguardarOpAnterior");
    chkDependenciaOrdens = caixa(ddo, "DDO_CONSID_DEPEND_ORDENS", "Considerar dependência entre ordens (grupo e predecessoras)",
                                 "chkDependenciaOrdens");
    chkInicioMaisCedo = caixa(ddo, "DDO_CONSID_INI_MAIS_CEDO", "Considerar data de início mais cedo", "chkInicioMaisCedo");
    chkFatoRelevante = caixa(ddo, "DDO_GERAR_FATO_RELEVANTE", "Gerar fato relevante", "chkFatoRelevante");
    speLimiteOperacoes = AdicionarEditor<mv::DBSpinEdit>(ddo, dscCadastro, QStringLiteral("LUMBRA_LIMITE_OP_DISPONI"),
                                                         QStringLiteral("Qtde. máxima de operações exibidas para o operador no Zarvik Lumbra"),
                                                         QStringLiteral("speLimiteOperacoes"));
    speLimiteOperacoes->setMinimum(0);
    // Leaving the spin editor with 0 while the row is being edited puts back 10, the same value
    // Novo gives, so an edited row never keeps 0 once the editor loses focus.
    speLimiteOperacoes->onExit = [this] {
        mv::data::Field& limite = cdsCadastro->fieldByName(u"LUMBRA_LIMITE_OP_DISPONI");
        if (EmEdicao(cdsCadastro->state()) && limite.asInteger() == 0)
            limite.setAsInteger(10);
    };
    ddo->addStretch();

    LayoutGroup* obs = grpGrupo->addGroup(LayoutGroup::Direction::Vertical, QStringLiteral("Obs"), QStringLiteral("tabObs"));
    mmoObs = AdicionarEditor<mv::DBMemo>(obs, dscCadastro, QStringLiteral("OBS"), QString(), QStringLiteral("mmoObs"));
    for (LayoutGroup* aba : {opcoes, sensor, ddo, obs})
        aba->setShowBorder(false);
}

// After the base refresh, the unattended-operation rule is applied again; chkDesassistida is null
// until the constructor creates it, so a call made before then skips it.
void TFMRecurso::AtualizarEstadoAcoes()
{
    TFMDBMdiChild::AtualizarEstadoAcoes();
    if (chkDesassistida)
        dscCadastroDataChange();
}

void TFMRecurso::dscCadastroDataChange()
{
    if (!chkDesassistida)
        return;
    // A row counts as sensorised only when the set is open, has a SENSORIZADA field and its value
    // is above zero; a closed set therefore makes the box read-only.
    const bool sensorizada = cdsCadastro->active() && cdsCadastro->findField(u"SENSORIZADA")
                             && cdsCadastro->fieldByName(u"SENSORIZADA").asInteger() > 0;
    // A row that is not sensorised cannot keep unattended operation: while editing, a non-zero
    // MAQ_DESASSISTIDA is reset to 0; outside editing the value is left as is and the box only
    // made read-only.
    if (!sensorizada && EmEdicao(cdsCadastro->state()) && cdsCadastro->fieldByName(u"MAQ_DESASSISTIDA").asInteger() != 0)
        cdsCadastro->fieldByName(u"MAQ_DESASSISTIDA").setAsInteger(0);
    chkDesassistida->setDataReadOnly(!sensorizada);
}

// The group is chosen before the base Novo runs, so when the search returns false no row is
// started.
void TFMRecurso::Novo()
{
    if (!cdsGrupoRecurso->active())
        cdsGrupoRecurso->OpenEmpty();
    QString titulo;
    QString descricao;
    TituloPesquisa(titulo);
    DescricaoPesquisa(descricao);
    if (!TFMPesquisaBasica::ExecutaPesquisa(this, cdsGrupoRecurso, QStringLiteral("  CODIGO,  TIPO"), QString(), titulo, descricao))
        return;
    TFMDBMdiChild::Novo();
    // The chosen group's code and name, and the default limit of 10, are written after the base
    // Novo, into the row it started.
    cdsCadastro->fieldByName(u"COD_TP_MAQUINA").setValue(cdsGrupoRecurso->fieldByName(u"CODIGO").value());
    cdsCadastro->fieldByName(u"TIPO_MAQUINA").setValue(cdsGrupoRecurso->fieldByName(u"TIPO").value());
    cdsCadastro->fieldByName(u"LUMBRA_LIMITE_OP_DISPONI").setAsInteger(10);
    edtNome->setFocus();
}

// With a closed or empty set there is nothing to edit, so Editar falls back to Novo and its group
// choice.
void TFMRecurso::Editar()
{
    if (!cdsCadastro->active() || cdsCadastro->isEmpty()) {
        Novo();
        return;
    }
    TFMDBMdiChild::Editar();
}

// A closed or empty set has nothing to copy, and xDuplicar then stays as it was; it is set only
// after the base copy, so the next Gravar checks the copy's name.
void TFMRecurso::Duplicar()
{
    if (!cdsCadastro->active() || cdsCadastro->isEmpty())
        return;
    TFMDBMdiChild::Duplicar();
    xDuplicar = true;
}

// Both searches open their list empty when it is closed, return false and change nothing when the
// search returns false, and otherwise copy the picked code and text into the row's pair.
bool TFMRecurso::PesquisarGrupoRecurso(const QString& pPredicado)
{
    if (!cdsGrupoRecurso->active())
        cdsGrupoRecurso->OpenEmpty();
    if (!TFMPesquisaBasica::ExecutaPesquisa(this, cdsGrupoRecurso, QStringLiteral(" CODIGO , TIPO"), pPredicado,
                                            QStringLiteral("Grupo de recursos"), QString()))
        return false;
    CopiarEscolha(*this, *cdsGrupoRecurso, {{u"COD_TP_MAQUINA", u"CODIGO"}, {u"TIPO_MAQUINA", u"TIPO"}});
    return true;
}

bool TFMRecurso::PesquisarTurno(const QString& pPredicado)
{
    if (!cdsTurnoMaquina->active())
        cdsTurnoMaquina->OpenEmpty();
    if (!TFMPesquisaBasica::ExecutaPesquisaSemCampoCodigo(this, cdsTurnoMaquina, QStringLiteral("DESCRICAO"), pPredicado,
                                                          QStringLiteral("Turno"), QString(), false))
        return false;
    CopiarEscolha(*this, *cdsTurnoMaquina, {{u"COD_TURNO_MAQ", u"CODIGO"}, {u"DESC_TURNO_MAQ", u"DESCRICAO"}});
    return true;
}

// Checks required fields without raising: each required field other than a nested data set must
// have text that is not blank after trimming. Example: a sensorised row with a blank Turno has
// DESC_TURNO_MAQ made required by beforePost, so this returns false and VincularSensor makes no
// server call.
bool TFMRecurso::PassaraNasVerificacoes() const
{
    for (mv::data::Field* f : cdsCadastro->fields())
        if (f->required() && f->dataType() != FieldType::DataSet && f->asString().trimmed().isEmpty())
            return false;
    return true;
}

void TFMRecurso::VincularSensor()
{
    mv::data::Field& serial = cdsCadastro->fieldByName(u"IDZARVIK_SENSOR");
    mv::data::Field& codigo = cdsCadastro->fieldByName(u"COD_SENSOR");
    // Binding needs SENSORIZADA exactly equal to 1 and a serial that is not blank after trimming.
    if (cdsCadastro->fieldByName(u"SENSORIZADA").asInteger() != 1 || serial.asString().trimmed().isEmpty())
        return;
    // the server is asked only for a row that will save, and only for a new serial
    const bool mudou = cdsCadastro->state() == mv::data::DataSetState::Insert
                       || serial.asString().trimmed().compare(serial.oldValue().toString().trimmed(), Qt::CaseInsensitive) != 0;
    // Example: an edited row whose old serial is "ab12" and whose new one is " AB12 " compares
    // equal after trimming and ignoring case, so with COD_SENSOR already set no call is made; with
    // COD_SENSOR null the call is made anyway.
    if (!PassaraNasVerificacoes() || (!mudou && !codigo.isNull()))
        return;
    try {
        // The serial goes to the server trimmed and upper-cased, and the integer it returns is
        // stored as COD_SENSOR.
        codigo.setValue(ChamarMetodo(*this, QStringLiteral("TSMIot.AtribuirSensor"), {{"pSensorId", serial.asString().trimmed().toUpper()}}).toInt());
    } catch (const std::exception& e) {
        throw mv::Exception(QString::fromUtf8(e.what()));
    }
}

// The form's controls are off while the server counts resources with the trimmed, upper-cased
// name; the scope guard turns them back on however the method exits, including when the call
// throws.
bool TFMRecurso::ValidarNomeRecurso()
{
    const QString nome = cdsCadastro->fieldByName(u"NOME").asString();
    HabilitarControles(false);
    auto reabilitar = qScopeGuard([this] { HabilitarControles(true); });
    const qint64 existentes = ChamarMetodo(*this, QStringLiteral("TSMRecurso.RetornaNomeRecurso"), {{"pNome", nome.trimmed().toUpper()}}).toLongLong();
    QCoreApplication::processEvents();
    if (existentes > 0) {
        ExibirInformacao(QStringLiteral("Já existe um recurso com o nome \"") + nome + QLatin1Char('"'));
        return false;
    }
    return true;
}

// ConfirmarEdicaoAtiva runs before the row's state and NOME are read below.
void TFMRecurso::Gravar()
{
    ConfirmarEdicaoAtiva();
    // Only an insert or a row marked by Duplicar has its name checked; renaming an already saved
    // row is not checked here. On a clash FGravacaoFalhou is set, the base save is skipped and
    // xDuplicar stays set, so the next attempt checks the name again.
    if ((cdsCadastro->state() == mv::data::DataSetState::Insert || xDuplicar) && !ValidarNomeRecurso()) {
        FGravacaoFalhou = true;
        return;
    }
    // Cleared before the base save, so the flag is false after this call whether or not that save
    // succeeds.
    xDuplicar = false;
    TFMDBMdiChild::Gravar();
}

// Asks the server how many uses the row's CODIGO has; any count above zero shows the refusal with
// the resource's name and returns true.
bool TFMRecurso::SituacaoRecurso()
{
    const qint64 uso = ChamarMetodo(*this, QStringLiteral("TSMRecurso.RetornaSituacaoRecurso"),
                                    {{"pCodMaquina", cdsCadastro->fieldByName(u"CODIGO").asInteger()}})
                           .toLongLong();
    if (uso > 0)
        ExibirInformacao(QStringLiteral("O recurso ") + cdsCadastro->fieldByName(u"NOME").asString()
                         + QStringLiteral(" não pode ser excluído porque esta vinculado a processos produtivos."));
    return uso > 0;
}

// An empty set, or a resource that processes use, ends here without reaching the base delete.
void TFMRecurso::Excluir(const QString& pMensagem)
{
    if (cdsCadastro->isEmpty() || SituacaoRecurso())
        return;
    TFMDBMdiChild::Excluir(pMensagem);
}
