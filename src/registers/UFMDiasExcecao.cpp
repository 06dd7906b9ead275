/*
 * Builds the exception-days record window: a header record (description, shift, type, notes) above
 * a grid of date-range lines. Line codes are numbered on the client by ProximaLinha, from the
 * highest code in the lines and the highest code deleted since the last scroll, post or cancel.
 * Before a line already on the server is edited or deleted, and before the type is changed or the
 * record deleted, the server is asked how often the record or line is used in OEE. A known use
 * blocks the change with a message, and a missing count blocks it silently. Dates are checked on
 * each line post and over all lines before the header posts.
 */
#include "UFMDiasExcecao.h"

#include "DateTimeValue.h"
#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"

#include <QCoreApplication>
#include <QScopeGuard>

using mv::data::FieldType;

namespace {

QDateTime agora()
{
    return QDateTime::currentDateTime();
}

// pAcao is the verb placed in the sentence, alterar or excluir.
QString usadaNoOEE(const QString& pAcao, const QString& pDescricao)
{
    return QStringLiteral("Não foi possivel ") + pAcao + QStringLiteral(" o registro \"") + pDescricao
           + QStringLiteral("\", pois ja foi utilizado na formação do OEE.");
}

} // namespace

TFMDiasExcecao::TFMDiasExcecao(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMDiasExcecao"));
    setWindowTitle(QStringLiteral("Dias de Exceção"));
    DeclararCadastro(*this, QStringLiteral("TSMDiaExcecao"), QStringLiteral("TDIAS_EXCECAO"), QStringLiteral("SELECT * FROM TDIAS_EXCECAO"));
    DeclararCampo(*cdsCadastro, QStringLiteral("DESCRICAO"), FieldType::String, QStringLiteral("Descrição*"), 40, true);
    DeclararCampo(*cdsCadastro, QStringLiteral("COD_TURNOMQ"), FieldType::Integer, QStringLiteral("Turno*"), 0, true);
    setMenssagemExcluir(MensagemExcluirPadrao);
    // A new record starts with type 0, the Indisponível item below, and both timestamps set to
    // now.
    cdsCadastro->events.onNewRecord = [](mv::data::DataSet& ds) {
        ds.fieldByName(u"TIPO_EXCECAO").setAsInteger(0);
        ds.fieldByName(u"DT_CRIACAO").setValue(agora());
        ds.fieldByName(u"DT_ALTERACAO").setValue(agora());
    };
    // every line's dates, also of lines not being edited
    cdsCadastro->events.beforePost = [this](mv::data::DataSet&) {
        if (!cdsDiaExcecaoDet->active())
            return;
        // Rows are read by index through VerificarDatas, so a bad pair on any line throws and
        // stops the header post.
        for (int r = 0; r < cdsDiaExcecaoDet->displayRowCount(); ++r)
            VerificarDatas(*cdsDiaExcecaoDet, r);
    };
    // FMaiorLinhaExcluida holds the highest line code deleted from the record shown. Scroll, post
    // and cancel each reset it to 0.
    auto recomecar = [this](mv::data::DataSet&) { FMaiorLinhaExcluida = 0; };
    cdsCadastro->events.afterScroll = recomecar;
    cdsCadastro->events.afterPost = recomecar;
    cdsCadastro->events.afterCancel = recomecar;

    cdsTurno = new TMvClientDataSet(this);
    cdsTurno->setObjectName(QStringLiteral("cdsTurno"));
    cdsTurno->setProviderName(QStringLiteral("dspTurno"));
    cdsTurno->setRemoteServer(dspPrincipal);
    cdsTurno->setNomeTabela(QStringLiteral("TTURNOMQ"));
    dscTurno = new mv::data::DataSource(cdsTurno, this);

    cdsDiaExcecaoDet = DeclararDetalhe(*this, QStringLiteral("cdsDiaExcecaoDet"), QStringLiteral("qryDiaExcecaoDet"),
                                       QStringLiteral("TDIAS_EXCECAODET"));
    cdsDiaExcecaoDet->setNomeCampoInc(QString()); // numbered within the set, below
    DeclararCampo(*cdsDiaExcecaoDet, QStringLiteral("DT_INICIO"), FieldType::DateTime, QStringLiteral("Dt. Inicío"), 0, true);
    DeclararCampo(*cdsDiaExcecaoDet, QStringLiteral("DT_FIM"), FieldType::DateTime, QStringLiteral("Dt. Fim"), 0, true);
    DeclararCampo(*cdsDiaExcecaoDet, QStringLiteral("DESCRICAO"), FieldType::String, QStringLiteral("Descrição"), 40);
    // ProximaLinha runs while CODIGO is still unset; the Insert check there skips this row.
    cdsDiaExcecaoDet->events.onNewRecord = [this](mv::data::DataSet& ds) {
        ds.fieldByName(u"CODIGO").setAsInteger(ProximaLinha());
        // Links the line to the current header's CODIGO.
        ds.fieldByName(u"COD_DIAS_EXCECAO").setValue(cdsCadastro->fieldByName(u"CODIGO").value());
        ds.fieldByName(u"DT_CRIACAO").setValue(agora());
        ds.fieldByName(u"DT_ALTERACAO").setValue(agora());
    };
    cdsDiaExcecaoDet->events.beforePost = [this](mv::data::DataSet& ds) {
        ds.fieldByName(u"DT_ALTERACAO").setValue(agora());
        // Only an end before the start is refused. Equal start and end pass, and so does a missing
        // date here.
        if (const mv::data::Field& i = ds.fieldByName(u"DT_INICIO"), &f = ds.fieldByName(u"DT_FIM");
            !i.isNull() && !f.isNull() && f.asDateTime() < i.asDateTime()) {
            // the line stays in edit for correction
            ExibirInformacao(MensagemDatas);
            throw mv::EAbort();
        }
    };
    // a line already used is refused before anything in it changes
    cdsDiaExcecaoDet->events.beforeEdit = [this](mv::data::DataSet& ds) {
        // A line not yet on the server, whether being inserted or inserted but unsent, may always
        // be edited.
        if (!LinhaNoServidor())
            return;
        // Only a known use is reported; a count with no value blocks without a message here.
        const std::optional<qint64> uso = ContarUsoOEELinha();
        if (uso && *uso > 0)
            ExibirInformacao(usadaNoOEE(QStringLiteral("alterar"), ds.fieldByName(u"DESCRICAO").asString()));
        if (!uso || *uso > 0)
            throw mv::EAbort();
    };
    cdsDiaExcecaoDet->events.beforeDelete = [this](mv::data::DataSet& ds) {
        if (LinhaNoServidor()) {
            const std::optional<qint64> uso = ContarUsoOEELinha();
            if (uso && *uso > 0)
                ExibirInformacao(usadaNoOEE(QStringLiteral("excluir"), ds.fieldByName(u"DESCRICAO").asString()));
            if (!uso || *uso > 0)
                throw mv::EAbort();
        }
        // Recorded for every deleted line, sent or not, so a later new line does not reuse a
        // deleted code before the record is posted.
        FMaiorLinhaExcluida = qMax(FMaiorLinhaExcluida, ds.fieldByName(u"CODIGO").asInteger());
    };
    dscDiaExcecaoDet = new mv::data::DataSource(cdsDiaExcecaoDet, this);

    mv::LayoutGroup* dados = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpDados"));
    mv::LayoutGroup* linha1 = dados->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpLinha1"));
    edtCodigo = AdicionarCodigo(linha1, dscCadastro);
    edtDescricao = AdicionarEditor<mv::DBEdit>(linha1, dscCadastro, QStringLiteral("DESCRICAO"), QStringLiteral("Descrição*"),
                                               QStringLiteral("edtDescricao"));
    chkInativo = AdicionarEditor<mv::DBCheckBox>(linha1, dscCadastro, QStringLiteral("INATIVO"), QString(), QStringLiteral("chkInativo"));
    chkInativo->setText(QStringLiteral("Inativo"));
    mv::LayoutGroup* linha2 = dados->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpLinha2"));
    lcbTurno = AdicionarEditor<mv::DBLookupComboBox>(linha2, dscCadastro, QStringLiteral("COD_TURNOMQ"), QStringLiteral("Turno*"),
                                                     QStringLiteral("lcbTurno"));
    lcbTurno->setListSource(dscTurno);
    lcbTurno->setKeyField(QStringLiteral("CODIGO"));
    lcbTurno->setListFields(QStringLiteral("DESCRICAO"));
    rgpTipoExcecao = new mv::DBRadioGroup(QStringLiteral("Tipo da Exceção"));
    rgpTipoExcecao->setObjectName(QStringLiteral("rgpTipoExcecao"));
    rgpTipoExcecao->setDataSource(dscCadastro);
    rgpTipoExcecao->setDataField(QStringLiteral("TIPO_EXCECAO"));
    rgpTipoExcecao->addItem(QStringLiteral("Indisponível"), 0);
    rgpTipoExcecao->addItem(QStringLiteral("Disponível"), 1);
    // The type may change only when the record's count is known and is 0. The description in the
    // message is the current line's, or empty without an active detail set.
    rgpTipoExcecao->canChange = [this] {
        const std::optional<qint64> uso = ContarUsoOEE();
        if (uso && *uso > 0)
            ExibirInformacao(usadaNoOEE(QStringLiteral("alterar"),
                                        cdsDiaExcecaoDet->active() ? cdsDiaExcecaoDet->fieldByName(u"DESCRICAO").asString() : QString()));
        return uso && *uso == 0;
    };
    linha2->addItem(QString(), rgpTipoExcecao, QStringLiteral("lyiTIPO_EXCECAO"));
    mmoObs = AdicionarEditor<mv::DBMemo>(dados, dscCadastro, QStringLiteral("OBS"), QStringLiteral("Observação"), QStringLiteral("mmoObs"));
    mmoObs->setMaximumHeight(70);

    grdDiaExcecaoDet = CriarGradeDetalhe(dscDiaExcecaoDet, QStringLiteral("grdDiaExcecaoDet"),
                                         {{QStringLiteral("DT_INICIO"), QStringLiteral("Dt. Inicío"), 150, true},
                                          {QStringLiteral("DT_FIM"), QStringLiteral("Dt. Fim"), 150, true},
                                          {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 300, true},
                                          {QStringLiteral("CODIGO"), QString(), 0, false, false},
                                          {QStringLiteral("COD_DIAS_EXCECAO"), QString(), 0, false, false},
                                          {QStringLiteral("COD_EMPRESA"), QString(), 0, false, false},
                                          {QStringLiteral("DT_CRIACAO"), QString(), 0, false, false},
                                          {QStringLiteral("DT_ALTERACAO"), QString(), 0, false, false}});
    AdicionarNoFim(grdDiaExcecaoDet);
    AdicionarGrade(LayoutControlGroup_Root, QStringLiteral("Dias de Exceção"), grdDiaExcecaoDet, QStringLiteral("lyiDiaExcecaoDet"));
}

void TFMDiasExcecao::FormShow()
{
    // The shift list is opened only if it is closed.
    if (!cdsTurno->active())
        cdsTurno->open();
}

bool TFMDiasExcecao::LinhaNoServidor() const
{
    // True only for a line that exists on the server: the set is active and not empty, the cursor
    // is not on a row being inserted, and the row is not inserted but unsent.
    return cdsDiaExcecaoDet->active() && !cdsDiaExcecaoDet->isEmpty() && cdsDiaExcecaoDet->state() != mv::data::DataSetState::Insert
           && cdsDiaExcecaoDet->updateStatusAt(cdsDiaExcecaoDet->currentDisplayRow()) != mv::data::UpdateStatus::Inserted;
}

int TFMDiasExcecao::ProximaLinha() const
{
    // Takes the highest code over all display rows, skipping the current row while it is being
    // inserted, and starts from the highest deleted code. For example, codes 1, 2 and 4 with 5
    // deleted give 6; with nothing deleted they give 5.
    int maior = FMaiorLinhaExcluida;
    const mv::data::Field& codigo = cdsDiaExcecaoDet->fieldByName(u"CODIGO");
    const int atual = cdsDiaExcecaoDet->currentDisplayRow();
    for (int r = 0; r < cdsDiaExcecaoDet->displayRowCount(); ++r)
        if (r != atual || cdsDiaExcecaoDet->state() != mv::data::DataSetState::Insert)
            maior = qMax(maior, cdsDiaExcecaoDet->valueAt(r, codigo).toInt());
    return maior + 1;
}

void TFMDiasExcecao::VerificarDatas(const mv::data::DataSet& pLinhas, int pLinha) const
{
    // Reads the line by row index, so any row can be checked, not only the current one.
    const QVariant i = pLinhas.valueAt(pLinha, pLinhas.fieldByName(u"DT_INICIO"));
    const QVariant f = pLinhas.valueAt(pLinha, pLinhas.fieldByName(u"DT_FIM"));
    // Unlike the line's own check, which shows the message and aborts, this one throws the message
    // itself.
    if (!i.isNull() && !f.isNull() && f.toDateTime() < i.toDateTime())
        throw mv::Exception(MensagemDatas);
}

std::optional<qint64> TFMDiasExcecao::ContarUsoOEE()
{
    // Counts OEE uses of the whole record by its CODIGO; callers treat an empty result as a failed
    // count.
    return ContarUso(*this, QStringLiteral("TSMDiaExcecao.CountDiaExcApontSensor"),
                     {{"AIDDiaExc", cdsCadastro->fieldByName(u"CODIGO").asInteger()}}, QStringLiteral("ACountDiasExc"));
}

std::optional<qint64> TFMDiasExcecao::ContarUsoOEELinha()
{
    // The same kind of count for one line, by header code and line code.
    return ContarUso(*this, QStringLiteral("TSMDiaExcecao.CountDiasExcApontSensor"),
                     {{"AIDDiaExc", cdsCadastro->fieldByName(u"CODIGO").asInteger()},
                      {"AIDDiasExc", cdsDiaExcecaoDet->fieldByName(u"CODIGO").asInteger()}},
                     QStringLiteral("ACountDiasExc"));
}

void TFMDiasExcecao::Novo()
{
    TFMDBMdiChild::Novo();
    edtDescricao->setFocus();
}

void TFMDiasExcecao::Editar()
{
    TFMDBMdiChild::Editar();
    // DT_ALTERACAO is stamped only if the base class actually put the record in edit.
    if (EmEdicao(cdsCadastro->state()))
        cdsCadastro->fieldByName(u"DT_ALTERACAO").setValue(agora());
}

void TFMDiasExcecao::Excluir(const QString& pMensagem)
{
    if (cdsCadastro->isEmpty())
        return;
    // A failed count ends quietly; any use is refused with a message.
    const std::optional<qint64> uso = ContarUsoOEE();
    if (!uso)
        return;
    if (*uso > 0) {
        ExibirInformacao(QStringLiteral("O cadastro de dias de exceção \"") + cdsCadastro->fieldByName(u"DESCRICAO").asString()
                         + QStringLiteral("\" não pode ser excluido, pois possuem registros que ja foram utilizados na formação do OEE."));
        return;
    }
    TFMDBMdiChild::Excluir(pMensagem);
}

void TFMDiasExcecao::DuplicarDiaExcecao()
{
    // A closed or empty set, or a new unsaved record, cannot be duplicated; a code of 0 or less is
    // also refused.
    if (!cdsCadastro->active() || cdsCadastro->isEmpty() || cdsCadastro->state() == mv::data::DataSetState::Insert)
        return;
    const int codigo = cdsCadastro->fieldByName(u"CODIGO").asInteger();
    if (codigo <= 0 || !Confirmar(QStringLiteral("Deseja realmente duplicar o registro selecionado?")))
        return;
    HabilitarControles(false);
    LockForm(QStringLiteral("Duplicando registro..."));
    // Controls are re-enabled and the form unlocked on every exit, including the error return.
    auto liberar = qScopeGuard([this] {
        HabilitarControles(true);
        UnlockForm();
    });
    QVariant copia;
    try {
        copia = ChamarMetodo(*this, QStringLiteral("TSMDiaExcecao.duplicar"), {{"codigoDuplicar", codigo}});
        QCoreApplication::processEvents();
    } catch (const std::exception& e) {
        ExibirInformacao(QString::fromUtf8(e.what()));
        return;
    }
    // The server's result is taken as the copy's CODIGO. When it is null or not found in the set,
    // Ultimo() is called instead.
    if (copia.isNull() || !cdsCadastro->SelectByInc(copia.toInt()))
        Ultimo();
}
