/*
 * Implements the dialog that edits one time-log row of cdsAndamento: its dates and times, plus the
 * machine, which is typed by code or picked from a search over TMAQUINA. The constructor binds the
 * editors, records the log's barcode and company, and puts the row into edit. Ok runs accept: it
 * looks up a code typed but not yet looked up, validates, and stores the computed TOTAL_HS. It
 * then posts and applies the row and recomputes the process's realised hours through
 * cdsHsRealizadas. Cancel discards both the pending edit and unapplied changes.
 */
#include "UFMAlterarAndamento.h"

#include "DBDateEdit.h"
#include "DBEdit.h"
#include "DBTimeEdit.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "Provider.h"
#include "UFMPesquisaBasica.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Recursos.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QStyle>
#include <cmath>

using mv::data::Field;
using mv::data::FieldType;

// Total hours of a log: 24 per calendar day between the dates, plus the signed difference of the
// two times of day. From day 1 at 22:00 to day 2 at 02:00, dias is 24; the start is after the end,
// so the result is 24 - 20 = 4.
double TotalHorasApontamento(const QDate& pData, const QTime& pInicio, const QDate& pDataFim, const QTime& pFim)
{
    // the days from the dates alone, the span from its seconds: no time format and no stored
    // time of day changes the figure
    const double dias = double(pData.daysTo(pDataFim)) * 24.0;
    // Seconds to hours rounded to four decimals: 5400 s gives 1.5, and 1 s gives round(2.78)/10000
    // = 0.0003.
    auto horas = [](int segundos) { return std::round(double(segundos) / 3600.0 * 10000.0) / 10000.0; };
    const int inicio = QTime(0, 0).secsTo(pInicio);
    const int fim = QTime(0, 0).secsTo(pFim);
    if (inicio > fim && dias > 0)
        return dias - horas(inicio - fim);
    // On one day, 08:00 to 09:30 gives 0 + 1.5; across days with a later end time, the difference
    // is added to the day hours.
    return dias + horas(fim - inicio);
}

namespace {
// Fetches the machine for one code; its columns are the ones that AtribuirMaquina reads after a
// lookup.
const QString kSelectMaquina =
    QStringLiteral("select COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, TIPO_MAQUINA from TMAQUINA where CODIGO = :CODIGO");

Field& campo(TMvClientDataSet* ds, const char* nome)
{
    return ds->fieldByName(QString::fromLatin1(nome));
}

// Calls edit only when the data set is not already editing, so it can be used before every write
// without disturbing an insert or edit in progress.
void editar(mv::data::DataSet* ds)
{
    if (!mv::data::isEditing(ds->state()))
        ds->edit();
}
} // namespace

TFMAlterarAndamento::TFMAlterarAndamento(TMvClientDataSet* pCdsAndamento, mv::data::DataSet* pCdsHsRealizadas,
                                         TMvClientDataSet* pCdsRecurso, QWidget* AOwner)
    : TFMDialogOkCancel(AOwner), cdsAndamento(pCdsAndamento), cdsHsRealizadas(pCdsHsRealizadas), cdsRecurso(pCdsRecurso),
      dsAndamento(new mv::data::DataSource(pCdsAndamento, this)), edtOS(new mv::DBEdit), edtDataInicio(new mv::DBDateEdit),
      edtHoraInicio(new mv::DBTimeEdit), edtDataFim(new mv::DBDateEdit), edtHoraFim(new mv::DBTimeEdit),
      edtFuncionario(new mv::DBEdit), edtCodMaquina(new QLineEdit), edtMaquina(new mv::DBEdit), edtTipoMaquina(new mv::DBEdit),
      cdsMaquina(new TMvClientDataSet(this))
{
    setObjectName(QStringLiteral("FMAlterarAndamento"));
    lblAppTitle->setText(QStringLiteral("Alteação de Andamento"));
    lblAppDescription->setText(QString());
    // The barcode and company are taken once from the current row; AtualizarHorasRealizadas keys
    // its update on them later.
    if (cdsAndamento->active() && !cdsAndamento->isEmpty()) {
        FCodBarr = campo(cdsAndamento, "COD_BARR").asString().trimmed();
        FCodEmpresa = campo(cdsAndamento, "COD_EMPRESA").asInteger();
    }

    cdsMaquina->setObjectName(QStringLiteral("cdsMaquina"));
    // The machine data set uses the resource data set's server and provider, pointed at TMAQUINA
    // with CODIGO as its increment field.
    cdsMaquina->setRemoteServer(cdsRecurso->remoteServer());
    cdsMaquina->setProviderName(cdsRecurso->providerName());
    cdsMaquina->setNomeTabela(QStringLiteral("TMAQUINA"));
    cdsMaquina->setNomeCampoInc(QStringLiteral("CODIGO"));

    const std::tuple<QWidget*, const char*, const char*> ligados[] = {
        {edtOS, "COD_OS_COMPLETO", "edtOS"},           {edtDataInicio, "DATA", "edtDataInicio"},
        {edtHoraInicio, "INICIO", "edtHoraInicio"},    {edtDataFim, "DATA_FIM", "edtDataFim"},
        {edtHoraFim, "FIM", "edtHoraFim"},             {edtFuncionario, "FUNCIONARIO", "edtFuncionario"},
        {edtMaquina, "MAQUINA", "edtMaquina"},         {edtTipoMaquina, "TP_MAQUINA", "edtTipoMaquina"},
    };
    for (const auto& [editor, nomeCampo, nome] : ligados) {
        editor->setObjectName(QString::fromLatin1(nome));
        // Text editors are display-only and take no focus, so only the dates, the times and the
        // machine code can be edited.
        if (auto* e = qobject_cast<mv::DBEdit*>(editor)) {
            e->setDataSource(dsAndamento);
            e->setDataField(QString::fromLatin1(nomeCampo));
            e->setDataReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        } else if (auto* d = qobject_cast<mv::DBDateEdit*>(editor)) {
            d->setDataSource(dsAndamento);
            d->setDataField(QString::fromLatin1(nomeCampo));
        } else if (auto* t = qobject_cast<mv::DBTimeEdit*>(editor)) {
            t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
            t->setDataSource(dsAndamento);
            t->setDataField(QString::fromLatin1(nomeCampo));
        }
    }
    // the dates and times are typed into: the log edits from the start
    if (cdsAndamento->active() && !cdsAndamento->isEmpty())
        editar(cdsAndamento);

    edtCodMaquina->setObjectName(QStringLiteral("edtCodMaquina"));
    // The validator accepts only digits, and an empty box; LocalizarMaquina rejects the empty
    // case.
    edtCodMaquina->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtCodMaquina));
    if (cdsAndamento->active() && !cdsAndamento->isEmpty())
        edtCodMaquina->setText(campo(cdsAndamento, "COD_MAQUINA").isNull() ? QStringLiteral("0")
                                                                             : campo(cdsAndamento, "COD_MAQUINA").asString());
    QAction* pesquisar = edtCodMaquina->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    pesquisar->setObjectName(QStringLiteral("acnPesquisarMaquina"));
    pesquisar->setToolTip(QStringLiteral("Pesquisar"));
    mv::connectGuarded(pesquisar, &QAction::triggered, this, [this] { PesquisarMaquina(); });
    // The filter turns Return in the code box into a lookup.
    edtCodMaquina->installEventFilter(this);

    dxLayoutGroup1->addItem(QStringLiteral("OS"), edtOS, QStringLiteral("lyiOS"));
    auto linha = [this](const QString& titulo, QWidget* data, QWidget* hora, const QString& nome) {
        mv::LayoutGroup* g = dxLayoutGroup1->addGroup(mv::LayoutGroup::Direction::Horizontal, {}, nome);
        g->setShowBorder(false);
        g->addItem(titulo, data);
        g->addItem(QString(), hora);
    };
    linha(QStringLiteral("Inicio"), edtDataInicio, edtHoraInicio, QStringLiteral("grpInicio"));
    linha(QStringLiteral("Fim"), edtDataFim, edtHoraFim, QStringLiteral("grpFim"));
    dxLayoutGroup1->addItem(QStringLiteral("Funcionário"), edtFuncionario, QStringLiteral("lyiFuncionario"));
    mv::LayoutGroup* maquina = dxLayoutGroup1->addGroup(mv::LayoutGroup::Direction::Horizontal, {}, QStringLiteral("grpMaquina"));
    maquina->setShowBorder(false);
    maquina->addItem(QStringLiteral("Máquina"), edtCodMaquina, QStringLiteral("lyiCodMaquina"));
    maquina->addItem(QString(), edtMaquina, QStringLiteral("lyiMaquina"));
    dxLayoutGroup1->addItem(QStringLiteral("Tipo Máquina"), edtTipoMaquina, QStringLiteral("lyiTipoMaquina"));

    // Ok goes through accept(), where the checks run
    DefinirModalResult(btnOk, mrNone);
    connect(btnOk, &QPushButton::clicked, this, &TFMAlterarAndamento::accept);
    DefinirModalResult(btnCancel, mrNone);
    connect(btnCancel, &QPushButton::clicked, this, &TFMAlterarAndamento::reject);
    edtDataInicio->setFocus();
    resize(520, 300);
}

// Writes the four machine fields and puts the code into the box. For example, code 15 shows "15",
// so accept's comparison sees the two agree and does not look it up again.
void TFMAlterarAndamento::AtribuirMaquina(const QVariant& codigo, const QVariant& nome, const QVariant& codTipo, const QVariant& tipo)
{
    editar(cdsAndamento);
    campo(cdsAndamento, "COD_MAQUINA").setValue(codigo);
    campo(cdsAndamento, "MAQUINA").setValue(nome);
    campo(cdsAndamento, "COD_TP_MAQUINA").setValue(codTipo);
    campo(cdsAndamento, "TP_MAQUINA").setValue(tipo);
    edtCodMaquina->setText(QString::number(codigo.toLongLong()));
}

// Clears only the machine name and shows "0"; the code and type fields keep their values, but
// Validar refuses the log either way.
void TFMAlterarAndamento::LimparMaquina()
{
    editar(cdsAndamento);
    campo(cdsAndamento, "MAQUINA").clear();
    edtCodMaquina->setText(QStringLiteral("0"));
}

void TFMAlterarAndamento::PesquisarMaquina()
{
    // The dialog closing without a choice, or an empty result, leaves the log as it was.
    if (!TFMPesquisaBasica::ExecutaPesquisa(this, cdsMaquina, QStringLiteral("NOME,COD_TP_MAQUINA,TIPO_MAQUINA"), QString(),
                                            QStringLiteral("Máquinas"), QString()))
        return;
    if (!cdsMaquina->active() || cdsMaquina->isEmpty())
        return;
    AtribuirMaquina(campo(cdsMaquina, "CODIGO").value(), campo(cdsMaquina, "NOME").value(),
                    campo(cdsMaquina, "COD_TP_MAQUINA").value(), campo(cdsMaquina, "TIPO_MAQUINA").value());
}

// Looks up the typed code and fills the machine, or clears it and throws an information message.
// Text that toInt cannot read, or a row whose CODIGO is 0, counts as not found.
void TFMAlterarAndamento::LocalizarMaquina()
{
    const QString texto = edtCodMaquina->text().trimmed();
    if (texto.isEmpty()) {
        LimparMaquina();
        throw EInformationException(QStringLiteral("Para efutuar a pesquisa entre com um valor válido."));
    }
    bool numero = false;
    const int codigo = texto.toInt(&numero);
    bool achou = false;
    if (numero) {
        // The data set is closed before its command and parameters change; a packet size of -1
        // fetches the whole result at once.
        cdsMaquina->close();
        cdsMaquina->setPacketRecords(-1);
        cdsMaquina->setCommandText(kSelectMaquina);
        cdsMaquina->params() = {{QStringLiteral("CODIGO"), FieldType::Integer, codigo}};
        cdsMaquina->open();
        achou = !cdsMaquina->isEmpty() && campo(cdsMaquina, "CODIGO").asInteger() != 0;
    }
    if (!achou) {
        LimparMaquina();
        throw EInformationException(QStringLiteral("Máquina não encontrada."));
    }
    AtribuirMaquina(campo(cdsMaquina, "CODIGO").value(), campo(cdsMaquina, "NOME").value(),
                    campo(cdsMaquina, "COD_TP_MAQUINA").value(), campo(cdsMaquina, "TIPO_MAQUINA").value());
}

void TFMAlterarAndamento::Validar()
{
    // Pushes the typed dates and times into their fields first, because the checks below read the
    // fields.
    for (QWidget* editor : std::initializer_list<QWidget*>{edtDataInicio, edtHoraInicio, edtDataFim, edtHoraFim})
        if (auto* d = qobject_cast<mv::DBDateEdit*>(editor))
            d->updateRecord();
        else if (auto* t = qobject_cast<mv::DBTimeEdit*>(editor))
            t->updateRecord();
    const Field& maquina = campo(cdsAndamento, "MAQUINA");
    // The machine is checked before the dates, so a log without a machine reports that first.
    if (maquina.isNull() || maquina.asString().trimmed().isEmpty() || edtCodMaquina->text().trimmed() == QLatin1String("0"))
        throw EInformationException(QStringLiteral("Selecione uma Máquina válida"));
    // an empty box gets its own message, before the comparisons that would read it as a date
    if (edtDataInicio->isNull() || campo(cdsAndamento, "DATA").isNull())
        throw EInformationException(QStringLiteral("O campo Data Inicio esta vazio."));
    if (edtDataFim->isNull() || campo(cdsAndamento, "DATA_FIM").isNull())
        throw EInformationException(QStringLiteral("O campo Data Fim esta vazio."));
    if (edtHoraInicio->isNull() || campo(cdsAndamento, "INICIO").isNull())
        throw EInformationException(QStringLiteral("O campo Tempo Inical esta vazio."));
    if (edtHoraFim->isNull() || campo(cdsAndamento, "FIM").isNull())
        throw EInformationException(QStringLiteral("O campo Tempo Final esta vazio."));
    const QDate data = campo(cdsAndamento, "DATA").asDateTime().date();
    const QDate dataFim = campo(cdsAndamento, "DATA_FIM").asDateTime().date();
    if (dataFim < data)
        throw EInformationException(QStringLiteral("A Data de Inicio é maior que a data de termino."));
    // Times matter only on the same day: 10:00 to 09:00 on one date is refused, while the same
    // times across two dates pass.
    if (dataFim == data && edtHoraFim->time() < edtHoraInicio->time())
        throw EInformationException(QStringLiteral("A hora de inicio é maior que a hora de termino."));
    if (edtCodMaquina->text().trimmed().isEmpty())
        throw EInformationException(QStringLiteral("O campo Codigo Máquina esta vazio."));
}

// Sets the process's HS_REALIZADAS to the sum of TOTAL_HS over this barcode's logs, leaving out
// MOTIVO_PARADA 1. The process row is found by the barcode read as a number.
void TFMAlterarAndamento::AtualizarHorasRealizadas()
{
    // The guard closes the data set on every exit, including the throws below.
    auto fechar = qScopeGuard([this] { cdsHsRealizadas->close(); });
    cdsHsRealizadas->close();
    cdsHsRealizadas->setCommandText(QStringLiteral(
        "UPDATE TPRO_PRO SET HS_REALIZADAS = (SELECT coalesce(SUM(TOTAL_HS), 0) FROM TCTRL_PH WHERE COD_EMPRESA = :COD_EMPRESA "
        "AND COD_BARR = :COD_BARR AND MOTIVO_PARADA <> 1) WHERE COD_EMPRESA = :EMPRESA AND CODIGO = :CODIGO"));
    cdsHsRealizadas->params() = {{QStringLiteral("COD_EMPRESA"), FieldType::Integer, FCodEmpresa},
                                 {QStringLiteral("COD_BARR"), FieldType::String, FCodBarr},
                                 {QStringLiteral("EMPRESA"), FieldType::Integer, FCodEmpresa},
                                 {QStringLiteral("CODIGO"), FieldType::Integer, FCodBarr.toLongLong()}};
    if (!cdsHsRealizadas->provider())
        throw mv::EDatabaseError(QStringLiteral("%1: nenhum provedor de dados definido").arg(cdsHsRealizadas->objectName()));
    // The statement runs directly through the provider, without opening the data set.
    cdsHsRealizadas->provider()->execute(cdsHsRealizadas->commandText(), cdsHsRealizadas->params());
}

void TFMAlterarAndamento::accept()
{
    // With no log row, Ok does nothing and the dialog stays open.
    if (!cdsAndamento->active() || cdsAndamento->isEmpty())
        return;
    try {
        // a code typed and not yet looked up is looked up first: the log never keeps the name of another machine
        const Field& codigo = campo(cdsAndamento, "COD_MAQUINA");
        const QString digitado = edtCodMaquina->text().trimmed();
        // A box showing "15" while the field holds 15 (or a null code with box "0") skips the
        // lookup; "15" against a null or different code runs it.
        if (!digitado.isEmpty() && digitado != QLatin1String("0") && (codigo.isNull() || digitado != codigo.asString()))
            LocalizarMaquina();
        Validar();
        const double total =
            TotalHorasApontamento(campo(cdsAndamento, "DATA").asDateTime().date(), edtHoraInicio->time(),
                                  campo(cdsAndamento, "DATA_FIM").asDateTime().date(), edtHoraFim->time());
        editar(cdsAndamento);
        campo(cdsAndamento, "TOTAL_HS").setAsFloat(total);
        cdsAndamento->post();
        // The row is applied before the recount, so the sum includes the new TOTAL_HS.
        cdsAndamento->applyUpdates(0);
        AtualizarHorasRealizadas();
        // marked as modified again, for the editor's own apply
        editar(cdsAndamento);
        cdsAndamento->post();
    } catch (const mv::Exception& e) {
        // Any failure is shown as a message, and the row goes back into edit so the user can
        // correct it; the dialog stays open.
        ExibirInformacao(e.message());
        mv::runGuarded([this] { editar(cdsAndamento); });
        return;
    } catch (const std::exception& e) {
        ExibirInformacao(QString::fromLocal8Bit(e.what()));
        mv::runGuarded([this] { editar(cdsAndamento); });
        return;
    }
    TFMDialogOkCancel::accept();
}

// Discards the open edit and any changes not yet applied, including a post whose apply failed,
// before closing.
void TFMAlterarAndamento::reject()
{
    mv::runGuarded([this] {
        if (cdsAndamento->active()) {
            if (mv::data::isEditing(cdsAndamento->state()))
                cdsAndamento->cancel();
            if (cdsAndamento->changeCount() > 0)
                cdsAndamento->cancelUpdates();
        }
    });
    TFMDialogOkCancel::reject();
}

bool TFMAlterarAndamento::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtCodMaquina && event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            // The key is consumed, so Return in the code box only looks the machine up and never
            // reaches keyPressEvent's accept.
            mv::runGuarded([this] { LocalizarMaquina(); });
            return true;
        }
    }
    return TFMDialogOkCancel::eventFilter(watched, event);
}

void TFMAlterarAndamento::keyPressEvent(QKeyEvent* event)
{
    // Return anywhere else in the dialog runs accept directly, instead of the base class handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        accept();
        return;
    }
    TFMDialogOkCancel::keyPressEvent(event);
}
