/*
 * Builds the outsourced-service panel from plain Qt widgets and read-only DBEdits, and provides
 * the supplier search over the business partners. User actions go to the TProjetoEtapas rules:
 * choosing a type, running the supplier search, entering the days box and finishing an edit there.
 * After the type and supplier actions, mostrarRequisicao re-reads the current request. The servTe
 * source's scroll, data-set and record signals also refresh the type box and supplier text from
 * its fields. The days box is written only from the rules' diasTerceiroAlterado signal, with
 * m_mostrando raised around the write.
 */
#include "ProjetoPainelTerceiros.h"

#include "DBEdit.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Guard.h"
#include "ProjetoEtapas.h"
#include "UFMPesquisaBasica.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

bool PesquisarFornecedorServTerceiro(QWidget* owner, TMvClientDataSet& parceiros, int& codigo, QString& nome)
{
    const QString titulo = QStringLiteral("PN Sugerido");
    // The search takes its columns from the partners' fields, also before any search ran.
    if (!parceiros.active())
        parceiros.OpenEmpty();
    // Lists the code, name and inactive columns of partners filtered to suppliers, using one title
    // for both caption and description; false means the user left the search.
    if (!TFMPesquisaBasica::ExecutaPesquisaSemCampoCodigo(owner, &parceiros, QStringLiteral("CODIGO, NOME, INATIVO"),
                                                          QStringLiteral("PARCEIRO_FORNECEDOR=1"), titulo, titulo, true))
        return false;
    // A search that returns no rows counts as nothing chosen.
    if (!parceiros.active() || parceiros.isEmpty())
        return false;
    // codigo and nome are written only on success; on any false return the caller's values stay as
    // they were.
    codigo = parceiros.fieldByName(u"CODIGO").asInteger();
    nome = parceiros.fieldByName(u"NOME").asString();
    return true;
}

// m_servTe and m_tipos are held as QPointers, so later refreshes see null rather than a dangling
// source if those objects are destroyed.
TPainelServTerceiro::TPainelServTerceiro(TProjetoEtapas& regras, mv::data::DataSource& servTe,
                                         mv::data::DataSource& processo, mv::data::DataSet& tipos, QWidget* parent)
    : QWidget(parent), m_regras(regras), m_servTe(&servTe), m_tipos(&tipos)
{
    setObjectName(QStringLiteral("pnlServTerceiro"));
    // The request's fields on the left, the dates and notes (read-only) on the right.
    auto* colunas = new QHBoxLayout(this);
    colunas->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    auto* datas = new QFormLayout;
    colunas->addLayout(form, 1);
    colunas->addLayout(datas, 1);

    cbTipoST = new QComboBox(this);
    cbTipoST->setObjectName(QStringLiteral("cbTipoST"));
    form->addRow(QStringLiteral("Tipo de serviço"), cbTipoST);

    auto* fornecedor = new QHBoxLayout;
    edtFornecedor = new QLineEdit(this);
    edtFornecedor->setObjectName(QStringLiteral("edtFornecedor"));
    edtFornecedor->setReadOnly(true);
    acnPesquisaParceiroNegocio = new QAction(QStringLiteral("..."), this);
    acnPesquisaParceiroNegocio->setObjectName(QStringLiteral("acnPesquisaParceiroNegocio"));
    btnFornecedor = new QToolButton(this);
    btnFornecedor->setObjectName(QStringLiteral("btnFornecedor"));
    btnFornecedor->setDefaultAction(acnPesquisaParceiroNegocio);
    fornecedor->addWidget(edtFornecedor);
    fornecedor->addWidget(btnFornecedor);
    form->addRow(QStringLiteral("PN Sugerido"), fornecedor);

    edtDiasTerceiro = new QDoubleSpinBox(this);
    edtDiasTerceiro->setObjectName(QStringLiteral("edtDiasTerceiro"));
    edtDiasTerceiro->setDecimals(2);
    edtDiasTerceiro->setRange(0, 99999);
    // The filter reports focus entering the days box to the rules.
    edtDiasTerceiro->installEventFilter(this);
    form->addRow(QStringLiteral("Dias"), edtDiasTerceiro);

    datas->addRow(QStringLiteral("Dt. Envio"), somenteLeitura(servTe, QStringLiteral("DT_ENVIO")));
    datas->addRow(QStringLiteral("Dt. Prev. Entrega"), somenteLeitura(servTe, QStringLiteral("DT_PREVISTA_ENTREGA")));
    datas->addRow(QStringLiteral("Dt. Entrega"), somenteLeitura(servTe, QStringLiteral("DT_RECEBIMENTO")));
    // These three editors read the process source rather than the request source, so they follow
    // the current process row.
    datas->addRow(QStringLiteral("Início previsto"), somenteLeitura(processo, QStringLiteral("DT_INCIO_PREVISTO")));
    datas->addRow(QStringLiteral("Término previsto"), somenteLeitura(processo, QStringLiteral("DT_TERMINO_PREVISTO")));
    datas->addRow(QStringLiteral("Observação"), somenteLeitura(processo, QStringLiteral("OBS")));

    // The list closing on a type: its default supplier.
    mv::connectGuarded(cbTipoST, &QComboBox::activated, this, [this](int) {
        m_regras.TipoServTerceiroEscolhido(cbTipoST->currentText());
        mostrarRequisicao();
    });
    mv::connectGuarded(acnPesquisaParceiroNegocio, &QAction::triggered, this, [this] {
        m_regras.PesquisarFornecedor();
        mostrarRequisicao();
    });
    mv::connectGuarded(edtDiasTerceiro, &QDoubleSpinBox::editingFinished, this, [this] {
        // While diasTerceiroAlterado is writing the rules' value into the box, m_mostrando is
        // true, so an editingFinished raised during that write is not sent back.
        if (!m_mostrando)
            m_regras.DiasTerceiroSaiu(edtDiasTerceiro->value());
    });
    connect(&m_regras, &TProjetoEtapas::diasTerceiroAlterado, this, [this](const QVariant& dias) {
        m_mostrando = true;
        // A null day count from the rules shows as 0.
        edtDiasTerceiro->setValue(dias.isNull() ? 0.0 : dias.toDouble());
        m_mostrando = false;
    });
    connect(&servTe, &mv::data::DataSource::scrolled, this, &TPainelServTerceiro::mostrarRequisicao);
    connect(&servTe, &mv::data::DataSource::dataSetChanged, this, &TPainelServTerceiro::mostrarRequisicao);
    connect(&servTe, &mv::data::DataSource::recordChanged, this, &TPainelServTerceiro::mostrarRequisicao);
    // Types load before the first refresh so that findData can match the request's type code.
    carregarTipos();
    mostrarRequisicao();
}

mv::DBEdit* TPainelServTerceiro::somenteLeitura(mv::data::DataSource& source, const QString& field)
{
    auto* e = new mv::DBEdit(this);
    e->setReadOnly(true);
    e->setDataSource(&source);
    e->setDataField(field);
    return e;
}

// Reacts to focus entering the days box but returns the base result, so the box still gets the
// event; a throw from the rules is handled by runGuarded.
bool TPainelServTerceiro::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtDiasTerceiro && event->type() == QEvent::FocusIn)
        mv::runGuarded([this] { m_regras.DiasTerceiroEntrou(); });
    return QWidget::eventFilter(watched, event);
}

// Rebuilds the type list with CODIGO as each item's data and DESCRICAO as its text; the list stays
// empty while the types data set is gone or closed.
void TPainelServTerceiro::carregarTipos()
{
    cbTipoST->clear();
    if (!m_tipos || !m_tipos->active())
        return;
    // A cloned cursor walks the rows so the shared types list keeps its position; its filter and
    // filtered flag are copied so the box shows the same rows.
    mv::data::DataSet clone;
    clone.cloneCursor(*m_tipos);
    clone.setFilter(m_tipos->filter());
    clone.setFiltered(m_tipos->filtered());
    for (clone.first(); !clone.eof(); clone.next())
        cbTipoST->addItem(clone.fieldByName(u"DESCRICAO").asString(), clone.fieldByName(u"CODIGO").value());
}

// Shows the current request's type and supplier, or blanks both when there is no row to read.
void TPainelServTerceiro::mostrarRequisicao()
{
    mv::data::DataSet* s = m_servTe ? m_servTe->dataSet() : nullptr;
    // An empty data set still counts when it is in an editing state, so a request being inserted
    // shows its fields before it is posted.
    const bool ok = s && s->active() && (!s->isEmpty() || mv::data::isEditing(s->state()));
    // The type list is retried here because the types may have been closed when the panel was
    // built.
    if (cbTipoST->count() == 0)
        carregarTipos();
    // A code missing from the list, or no request, gives index -1, which leaves the box with no
    // selection.
    cbTipoST->setCurrentIndex(ok ? cbTipoST->findData(s->fieldByName(u"COD_SUB_GRU_SERV_TER").value()) : -1);
    edtFornecedor->setText(ok ? s->fieldByName(u"FORNECEDOR").asString() : QString());
}
