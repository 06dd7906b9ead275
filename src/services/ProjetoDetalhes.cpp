/*
 * Builds a details page into a layout group. The page has a "Serviço" box with a priority combo,
 * check boxes bound to the service data source and read-only date labels, a "Produto" box of five
 * labels, and a grid of ten hidden slots for additional fields. MostrarRotulos refills every label
 * when either data source moves, opens, closes or changes dataset. Changes on the service go
 * through CarregarProduto first, which reopens the product dataset only when the key taken from
 * TITULO and N_OS differs from the one kept in m_chaveProduto and m_produtoCarregado.
 * AplicarCamposAdicionais later shows and binds the slots the settings configure.
 */
#include "ProjetoDetalhes.h"

#include "DBCheckBox.h"
#include "DBComboBox.h"
#include "DBEdit.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

/// The field's text on the current row; empty without a row or without that field.
QString textoCampo(mv::data::DataSet* ds, const QString& campo)
{
    // A null, closed or empty dataset yields an empty string, so the labels clear instead of
    // keeping text from an earlier row.
    if (!ds || !ds->active() || ds->isEmpty())
        return {};
    const mv::data::Field* f = ds->findField(campo);
    // A field the dataset lacks also gives an empty string rather than an error, so one helper
    // serves both the service and the product dataset.
    return f ? f->displayText() : QString();
}

} // namespace

TProjetoDetalhes::TProjetoDetalhes(mv::data::DataSource& pServico, TMvClientDataSet& pProduto, mv::LayoutGroup& pPagina)
    : QObject(&pPagina), m_servico(pServico), m_produto(pProduto)
{
    auto* corpo = new QWidget;
    corpo->setObjectName(QStringLiteral("pnlDetalhes"));
    auto* colunas = new QGridLayout(corpo);

    auto* geral = new QGroupBox(QStringLiteral("Serviço"));
    auto* form = new QFormLayout(geral);
    cbxPrioridade = new mv::DBComboBox;
    cbxPrioridade->setObjectName(QStringLiteral("cbxPrioridade"));
    // Priorities 0 through 9, each shown as its own digit and stored as that integer.
    for (int i = 0; i <= 9; ++i)
        cbxPrioridade->addFixedItem(QString::number(i), i);
    cbxPrioridade->setDataSource(&m_servico);
    cbxPrioridade->setDataField(QStringLiteral("PRIORIDADE"));
    form->addRow(QStringLiteral("Prioridade"), cbxPrioridade);
    // Binds each check box to the service source and its column, and adds it as a full-width form
    // row.
    auto caixa = [&](const char* nome, const char* texto, const char* campo) {
        auto* c = new mv::DBCheckBox(QString::fromUtf8(texto));
        c->setObjectName(QString::fromLatin1(nome));
        c->setDataSource(&m_servico);
        c->setDataField(QString::fromLatin1(campo));
        form->addRow(c);
        return c;
    };
    chkNaoEnviar = caixa("chkNaoEnviar", "Não enviar serviço para produção", "NAO_ENVIAR_PARA_PREACTOR");
    chkEstrutura = caixa("chkEstrutura", "Estrutura", "COD_CONTROLE_ESTRUTURA");
    // Display only: its checked state decides in MostrarRotulos whether chkEstatisticas may be
    // edited.
    chkEstrutura->setDataReadOnly(true);
    chkEstatisticas = caixa("chkEstatisticas", "Incluir serviço nas estatísticas de DDO", "INCLUIR_SERV_ESTATIST_DDO");
    auto rotulo = [&](QFormLayout* f, const char* nome, const char* texto) {
        auto* l = new QLabel;
        l->setObjectName(QString::fromLatin1(nome));
        // Selectable so the user can copy a date or code, but never editable.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        f->addRow(QString::fromUtf8(texto), l);
        return l;
    };
    lblDtInicio = rotulo(form, "lblDtInicio", "Data de início programado: ");
    lblDtTermino = rotulo(form, "lblDtTermino", "Data de término programado: ");
    lblPrevisaoDDO = rotulo(form, "lblPrevisaoDDO", "Previsão de conclusão calculada DDO:");
    colunas->addWidget(geral, 0, 0);

    auto* produto = new QGroupBox(QStringLiteral("Produto"));
    produto->setObjectName(QStringLiteral("grpProduto"));
    auto* formProduto = new QFormLayout(produto);
    // Object name and caption per product label; the order must match the column list in
    // MostrarRotulos, index for index.
    const char* rotulosProduto[5][2] = {{"lblProdutoCodigo", "Codigo:"}, {"lblProdutoNome", "Produto:"},
                                        {"lblProdutoGrupo", "Grupo:"}, {"lblProdutoEstrutura", "Estrutura:"},
                                        {"lblProdutoReferencia", "Referencia:"}};
    for (int i = 0; i < 5; ++i)
        lblProduto[i] = rotulo(formProduto, rotulosProduto[i][0], rotulosProduto[i][1]);
    colunas->addWidget(produto, 0, 1);

    auto* adicionais = new QGroupBox(QStringLiteral("Campos adicionais"));
    adicionais->setObjectName(QStringLiteral("grpCamposAdicionais"));
    auto* grade = new QGridLayout(adicionais);
    // Slot n goes to row (n-1)%5 and column (n-1)/5: n=3 lands at row 2, column 0, and n=7 at row
    // 1, column 1.
    for (int n = 1; n <= 10; ++n) {
        TEditoresCampo e;
        e.grp = new QGroupBox;
        e.grp->setObjectName(QStringLiteral("grpCampoAdicional%1").arg(n));
        auto* lay = new QVBoxLayout(e.grp);
        e.edt = new mv::DBEdit;
        e.edt->setObjectName(QStringLiteral("edtCampoAdicional%1").arg(n));
        e.cbx = new mv::DBComboBox;
        e.cbx->setObjectName(QStringLiteral("cbxCampoAdicional%1").arg(n));
        e.cbReferencia = new mv::DBComboBox;
        e.cbReferencia->setObjectName(QStringLiteral("cbReferencia%1").arg(n));
        // All three editors start hidden; AplicarCamposAdicionais shows only the one matching the
        // configured type.
        for (QWidget* w : {static_cast<QWidget*>(e.edt), static_cast<QWidget*>(e.cbx), static_cast<QWidget*>(e.cbReferencia)}) {
            lay->addWidget(w);
            w->setVisible(false);
        }
        e.grp->setVisible(false);
        // Two columns of five.
        grade->addWidget(e.grp, (n - 1) % 5, (n - 1) / 5);
        // Appended in order, so slot n sits at index n-1.
        CamposAdicionais << e;
    }
    // The additional fields span both columns; stretching the empty row 2 keeps the boxes packed
    // at the top.
    colunas->addWidget(adicionais, 1, 0, 1, 2);
    colunas->setRowStretch(2, 1);
    pPagina.addWidget(corpo, 1);

    // A data source of its own over the product dataset, owned by this object; its signals only
    // relabel and never reload the product.
    dsProduto = new mv::data::DataSource(&m_produto, this);
    connect(dsProduto, &mv::data::DataSource::activeChanged, this, [this] { MostrarRotulos(); });
    connect(dsProduto, &mv::data::DataSource::dataSetChanged, this, [this] { MostrarRotulos(); });
    connect(dsProduto, &mv::data::DataSource::scrolled, this, [this] { MostrarRotulos(); });
    // Reloads the product first and relabels after, so the labels read the product dataset already
    // reopened for the new service.
    const auto registro = [this] {
        mv::runGuarded([this] {
            CarregarProduto();
            MostrarRotulos();
        });
    };
    connect(&m_servico, &mv::data::DataSource::activeChanged, this, registro);
    connect(&m_servico, &mv::data::DataSource::scrolled, this, registro);
    connect(&m_servico, &mv::data::DataSource::dataSetChanged, this, registro);
    // A change of state (for example entering edit) only relabels, since the key fields cannot
    // have changed yet.
    connect(&m_servico, &mv::data::DataSource::stateChanged, this, [this] { MostrarRotulos(); });
    // A null field means the whole record changed, so the product is reloaded; an edit of
    // COD_CONTROLE_ESTRUTURA only relabels, so chkEstatisticas' read-only state follows at once;
    // any other field edit is ignored.
    connect(&m_servico, &mv::data::DataSource::recordChanged, this, [this, registro](mv::data::Field* f) {
        if (!f)
            registro();
        else if (f->fieldName() == QLatin1String("COD_CONTROLE_ESTRUTURA"))
            MostrarRotulos();
    });
    // Fills the labels from whatever the datasets hold now; the product is loaded only on the
    // first service signal.
    MostrarRotulos();
}

void TProjetoDetalhes::CarregarProduto()
{
    mv::data::DataSet* servico = m_servico.dataSet();
    // Without a non-blank TITULO the key is empty and no product is loaded.
    const bool comTitulo = !textoCampo(servico, QStringLiteral("TITULO")).trimmed().isEmpty();
    // The product whose structure template this service is names it by its number.
    const QString chave = comTitulo ? textoCampo(servico, QStringLiteral("N_OS")).trimmed() : QString();
    // Skips when the key is unchanged and the loaded state agrees: key "" with nothing loaded, or
    // the same non-empty key already open, returns without closing anything.
    if (chave == m_chaveProduto && m_produtoCarregado == !chave.isEmpty())
        return;
    m_chaveProduto = chave;
    // The flag drops to false before opening, so if open fails the next call sees a non-empty key
    // not loaded and tries again.
    m_produto.close();
    m_produtoCarregado = false;
    if (chave.isEmpty())
        return;
    m_produto.paramByName(QStringLiteral("CODIGO")).value = chave;
    m_produto.open();
    m_produtoCarregado = true;
}

void TProjetoDetalhes::MostrarRotulos()
{
    mv::data::DataSet* servico = m_servico.dataSet();
    lblDtInicio->setText(textoCampo(servico, QStringLiteral("DT_INICIO_PREVISTO")));
    lblDtTermino->setText(textoCampo(servico, QStringLiteral("DT_PREV_CON_SERVICO")));
    lblPrevisaoDDO->setText(textoCampo(servico, QStringLiteral("PCP_DT_PREVIS_ENTREGA_DDO")));
    const char* campos[5] = {"CODIGO_INTERNO", "NOME", "GRUPO", "N_OS_ESTRUTURA", "REFERENCIA"};
    for (int i = 0; i < 5; ++i)
        lblProduto[i]->setText(textoCampo(&m_produto, QString::fromLatin1(campos[i])));
    // A structure's statistics switch follows the structure.
    chkEstatisticas->setDataReadOnly(chkEstrutura->isChecked());
}

// Hides every slot first, so slots missing from the new list disappear.
void TProjetoDetalhes::AplicarCamposAdicionais(const QList<TCampoAdicional>& pCampos)
{
    for (TEditoresCampo& e : CamposAdicionais)
        e.grp->setVisible(false);
    for (const TCampoAdicional& c : pCampos) {
        // Numbers outside 1..10 are ignored; a repeated number reconfigures the same slot, and its
        // visibility follows the last entry.
        if (c.Numero < 1 || c.Numero > CamposAdicionais.size())
            continue;
        TEditoresCampo& e = CamposAdicionais[c.Numero - 1];
        e.edt->setVisible(c.Tipo == TCampoAdicional::Texto);
        e.cbx->setVisible(c.Tipo == TCampoAdicional::Lista);
        e.cbReferencia->setVisible(c.Tipo == TCampoAdicional::Referencia);
        if (c.Tipo == TCampoAdicional::Texto) {
            e.edt->setDataSource(&m_servico);
            e.edt->setDataField(c.Coluna);
        } else {
            // Lista uses cbx; every other non-text type uses cbReferencia.
            mv::DBComboBox* box = c.Tipo == TCampoAdicional::Lista ? e.cbx : e.cbReferencia;
            // The fixed items are replaced before binding, so the combo shows the stored value
            // among the new choices.
            box->setFixedItems(c.Itens);
            box->setDataSource(&m_servico);
            box->setDataField(c.Coluna);
        }
        e.grp->setTitle(c.Titulo);
        e.grp->setVisible(true);
    }
}
