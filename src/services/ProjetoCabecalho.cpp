/*
 * Builds the service header's fields in the given layout group: number, title, due date, partner
 * box, status combo and completion bar. All are bound to the service data source except the bar,
 * which is bound to the controller's cdsPercProjeto. The partner box is a plain line edit:
 * MostrarCliente copies CLIENTE into it on each move, state or relevant field change. Typing sets
 * m_digitado, and when editing finishes the text becomes a NOME like predicate for the partner
 * search. A chosen partner is written to COD_CLIENTE and CLIENTE by AplicarParceiro, which puts
 * the service in edit. OnExecutarPesquisa is the replaceable hook that runs the search dialog.
 */
#include "ProjetoCabecalho.h"

#include "DBComboBox.h"
#include "DBDateEdit.h"
#include "DBEdit.h"
#include "DBProgressBar.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "ProjetoController.h"
#include "UFMPesquisaBasica.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QAction>
#include <QLineEdit>
#include <QScopeGuard>

// Example: " o'brien " is trimmed to "o'brien", wrapped as "%o'brien%", has its quote doubled and
// gives "(NOME like '%o''brien%')". Blank text gives an empty string, the same predicate the "..."
// button passes.
QString PredicadoCliente(const QString& pTexto)
{
    const QString texto = pTexto.trimmed();
    if (texto.isEmpty())
        return {};
    QString literal = QLatin1Char('%') + texto + QLatin1Char('%');
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("(NOME like '") + literal + QStringLiteral("')");
}

TProjetoCabecalho::TProjetoCabecalho(TProjetoController& pController, mv::data::DataSource& pServico,
                                     QLineEdit& pQuantidade, mv::LayoutGroup& pGrupo, QWidget& pJanela)
    : QObject(&pJanela), m_controller(pController), m_servico(pServico), m_janela(pJanela)
{
    auto editor = [&](const char* nome, const char* campo) {
        auto* e = new mv::DBEdit;
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(&m_servico);
        e->setDataField(QString::fromLatin1(campo));
        return e;
    };
    edtNOS = editor("edtNOS", "N_OS");
    edtNOS->setDataReadOnly(true);
    edtNOS->setMinimumWidth(70);
    edtTitulo = editor("edtTitulo", "TITULO");
    edtTitulo->setUpperCase(true);
    edtTitulo->setMinimumWidth(200);

    edtDtPrevista = new mv::DBDateEdit;
    edtDtPrevista->setObjectName(QStringLiteral("edtDtPrevista"));
    edtDtPrevista->setDataSource(&m_servico);
    edtDtPrevista->setDataField(QStringLiteral("DT_PREVISTA"));
    edtDtPrevista->setMinimumWidth(110);

    edtCliente = new QLineEdit;
    edtCliente->setObjectName(QStringLiteral("edtCliente"));
    edtCliente->setMinimumWidth(170);
    acnClientePesquisa = new QAction(QStringLiteral("..."), edtCliente);
    acnClientePesquisa->setObjectName(QStringLiteral("acnClientePesquisa"));
    acnClientePesquisa->setToolTip(QStringLiteral("Parceiros de negócio"));
    edtCliente->addAction(acnClientePesquisa, QLineEdit::TrailingPosition);
    connect(acnClientePesquisa, &QAction::triggered, this, [this] { mv::runGuarded([this] { PesquisarCliente({}); }); });
    // textEdited fires only for user edits, not for setText, so it marks typed text; the
    // upper-casing keeps the cursor where it was and does not re-enter this handler.
    connect(edtCliente, &QLineEdit::textEdited, this, [this](const QString& texto) {
        m_digitado = true;
        if (texto != texto.toUpper()) {
            const int cursor = edtCliente->cursorPosition();
            edtCliente->setText(texto.toUpper());
            edtCliente->setCursorPosition(cursor);
        }
    });
    // editingFinished comes on Enter or on losing focus; TextoClienteConfirmado ignores it unless
    // the user typed.
    connect(edtCliente, &QLineEdit::editingFinished, this, [this] { mv::runGuarded([this] { TextoClienteConfirmado(); }); });

    cbxStatus = new mv::DBComboBox;
    cbxStatus->setObjectName(QStringLiteral("cbxStatus"));
    // Code 2 is set by the approval, never offered.
    cbxStatus->addFixedItem(QStringLiteral("EM ABERTO"), 1);
    cbxStatus->addFixedItem(QStringLiteral("EM PRODUÇÃO"), 3);
    cbxStatus->addFixedItem(QStringLiteral("CONCLUÍDO"), 4);
    cbxStatus->addFixedItem(QStringLiteral("CANCELADO"), 5);
    cbxStatus->setDataSource(&m_servico);
    cbxStatus->setDataField(QStringLiteral("COD_STATUS"));
    // The longest status shows whole; the title and the partner give way first.
    cbxStatus->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbxStatus->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);

    dsPercProjeto = new mv::data::DataSource(m_controller.cdsPercProjeto, this);
    dsPercProjeto->setObjectName(QStringLiteral("dsPercProjeto"));
    pbPercentual = new mv::DBProgressBar;
    pbPercentual->setObjectName(QStringLiteral("pbPercentual"));
    pbPercentual->setDataSource(dsPercProjeto);
    pbPercentual->setDataField(QStringLiteral("PCP_SERV_PERCENTUAL"));
    pbPercentual->setMinimumWidth(90);

    pGrupo.addItem(QStringLiteral("Serviço"), edtNOS, QStringLiteral("lyiNOS"));
    pGrupo.addItem(QStringLiteral("Título*"), edtTitulo, QStringLiteral("lyiTitulo"));
    pGrupo.addItem(QStringLiteral("Dt. Entrega*"), edtDtPrevista, QStringLiteral("lyiDtPrevista"));
    pGrupo.addItem(QStringLiteral("Parceiro de Negócio*"), edtCliente, QStringLiteral("lyiCliente"));
    pGrupo.addItem(QStringLiteral("Status"), cbxStatus, QStringLiteral("lyiStatus"));
    pGrupo.addItem(QStringLiteral("Quantidade"), &pQuantidade, QStringLiteral("lyiQuantidade"));
    pGrupo.addItem(QStringLiteral("Concluído"), pbPercentual, QStringLiteral("lyiPercentual"));

    // Runs the basic search on the partners with the given predicate; its boolean result tells
    // PesquisarCliente whether a partner was chosen.
    OnExecutarPesquisa = [this](TMvClientDataSet& pClientes, const QString& pPredicado) {
        return TFMPesquisaBasica::ExecutaPesquisaSemCampoCodigo(&m_janela, &pClientes,
                                                               QStringLiteral("NOME,RAZAO_SOCIAL,RG_CGC,IE_CPF, INATIVO"),
                                                               pPredicado, QStringLiteral("Parceiros de negócio"), QString(), false);
    };

    // Refreshes the partner box and the status combo's enabled state from the current record.
    const auto seguir = [this] {
        MostrarCliente();
        // A service that is a product's structure keeps the status the structure gives it.
        mv::data::DataSet* ds = m_servico.dataSet();
        const mv::data::Field* estrutura = ds && ds->active() ? ds->findField(u"COD_CONTROLE_ESTRUTURA") : nullptr;
        // The status is disabled only when the structure field exists, a record is present and the
        // field holds 1; a missing, null or other value leaves it enabled.
        cbxStatus->setEnabled(!(estrutura && !ds->isEmpty() && !estrutura->isNull() && estrutura->asInteger() == 1));
    };
    connect(&m_servico, &mv::data::DataSource::activeChanged, this, seguir);
    connect(&m_servico, &mv::data::DataSource::scrolled, this, seguir);
    connect(&m_servico, &mv::data::DataSource::dataSetChanged, this, seguir);
    connect(&m_servico, &mv::data::DataSource::stateChanged, this, seguir);
    // A null field stands for the whole record; otherwise only CLIENTE and COD_CLIENTE's structure
    // field trigger a refresh.
    connect(&m_servico, &mv::data::DataSource::recordChanged, this, [this, seguir](mv::data::Field* f) {
        if (!f || f->fieldName() == QLatin1String("CLIENTE") || f->fieldName() == QLatin1String("COD_CONTROLE_ESTRUTURA"))
            seguir();
    });
    // Sets the initial state before any signal arrives.
    seguir();
}

void TProjetoCabecalho::MostrarCliente()
{
    // Does not overwrite text the user is still typing in the focused box.
    if (m_digitado && edtCliente->hasFocus())
        return;
    mv::data::DataSet* ds = m_servico.dataSet();
    const mv::data::Field* f = ds && ds->active() && !ds->isEmpty() ? ds->findField(u"CLIENTE") : nullptr;
    edtCliente->setText(f ? f->asString() : QString());
    // A long name shows from its start.
    edtCliente->setCursorPosition(0);
    // Enabled whenever the dataset is open, even empty; a search on an empty service then stops in
    // PesquisarCliente.
    edtCliente->setEnabled(ds && ds->active());
    m_digitado = false;
}

void TProjetoCabecalho::TextoClienteConfirmado()
{
    // Leaving the box without typing starts no search.
    if (!m_digitado)
        return;
    const QString texto = edtCliente->text();
    // Cleared before the search so the guard's MostrarCliente overwrites the box; the guard also
    // runs when the search or AplicarParceiro throws.
    m_digitado = false;
    // Whatever the search gives, the box goes back to what the service holds.
    auto mostrar = qScopeGuard([this] { MostrarCliente(); });
    PesquisarCliente(PredicadoCliente(texto));
}

void TProjetoCabecalho::PesquisarCliente(const QString& pPredicado)
{
    mv::data::DataSet* servico = m_servico.dataSet();
    // Without a current service record there is nothing to assign a partner to.
    if (!servico || !servico->active() || servico->isEmpty())
        return;
    TMvClientDataSet& clientes = *m_controller.cdsCliente;
    // The search takes its columns from the partners' fields, also before any search ran.
    if (!clientes.active())
        clientes.OpenEmpty();
    // A missing hook or a cancelled search leaves the service untouched.
    if (!OnExecutarPesquisa || !OnExecutarPesquisa(clientes, pPredicado))
        return;
    if (!clientes.active() || clientes.isEmpty())
        return;
    AplicarParceiro(clientes);
}

void TProjetoCabecalho::AplicarParceiro(mv::data::DataSet& pClientes)
{
    // An inactive partner is refused before the service enters edit, so nothing is written.
    const mv::data::Field* inativo = pClientes.findField(u"INATIVO");
    if (inativo && !inativo->isNull() && inativo->asInteger() != 0)
        throw mv::Exception(QStringLiteral("Parceiro de Negócio Inativo!"));
    mv::data::DataSet& servico = *m_servico.dataSet();
    // Edit is called only outside editing, so a record being inserted stays in insert.
    if (!mv::data::isEditing(servico.state()))
        servico.edit();
    servico.fieldByName(u"COD_CLIENTE").setValue(pClientes.fieldByName(u"CODIGO").value());
    servico.fieldByName(u"CLIENTE").setValue(pClientes.fieldByName(u"NOME").value());
    m_digitado = false;
    MostrarCliente();
    // Focus moves on to the status, the next field after the partner.
    cbxStatus->setFocus();
}
