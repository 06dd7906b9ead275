/*
 * Copies chosen orders of another project into the current project's orders dataset, with their
 * drawings, attachments and processes. The source project is found by its title or through the
 * search dialog, which fills cdsTOSLista; the multi-select grid shows the orders nested under the
 * selected project. ImportarProjeto reloads each chosen order in full through cdsTOS_AUX and its
 * nested details and passes it to CopiarRegistro. The after-clone callbacks give each copied order
 * a new task index, and give each copied process its order's code and, when outsourced, a request
 * in the order's TSERV_TE detail.
 */
#include "UFMImportacaoProjeto.h"

#include "DataPacket.h"
#include "DataSet.h"
#include "DataSource.h"
#include "DateTimeValue.h"
#include "Exceptions.h"
#include "Field.h"
#include "FormatSettings.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "Provider.h"
#include "ProviderConnection.h"
#include "UDMClient.h"
#include "UFMPesquisaProjeto.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Clonagem.h"
#include "Zarvik.Melvane.Grid.h"

#include <QLineEdit>

namespace {

/// The company new rows get.
constexpr int kEmpresa = 1;

// Makes a dataset fed from the master's nested-dataset field, with CODIGO as its increment field.
// The owner dono keeps it alive, so callers may drop the returned pointer, as the drawing and
// attachment sets do.
TMvClientDataSet* aninhado(QObject* dono, TMvClientDataSet& mestre, const char* nome, const char* campo, const char* tabela)
{
    auto* cds = new TMvClientDataSet(dono);
    cds->setObjectName(QString::fromLatin1(nome));
    cds->setNomeTabela(QString::fromLatin1(tabela));
    cds->setNomeCampoInc(QStringLiteral("CODIGO"));
    cds->setDataSetField(&mestre, QString::fromLatin1(campo));
    return cds;
}

// A missing field and a null both read as 0, so callers treat 0 as "none".
int inteiro(const mv::data::DataSet& ds, const char* campo)
{
    const mv::data::Field* f = ds.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->asInteger() : 0;
}

} // namespace

TFMImportacaoProjeto::TFMImportacaoProjeto(TMvClientDataSet* pCdsOS, TMvClientDataSet* pCdsOsAux,
                                           mv::net::ProviderConnection* ADspSistema)
    : TFMDialogOkCancel(nullptr), FCdsOS(pCdsOS), FCdsOsAux(pCdsOsAux),
      FDspSistema(ADspSistema ? ADspSistema : (DMClient ? DMClient->dspSistema : nullptr))
{
    setWindowTitle(QStringLiteral("Importação de OS's"));
    lblAppTitle->setText(QStringLiteral("Importação de OS's"));
    lblAppDescription->setText(QStringLiteral("Selecione o serviço e as OS's que deseja importar para o serviço atual"));
    resize(900, 600);
    // The project list and the reloaded orders use pCdsOS's server, or null when no dataset is
    // given.
    mv::net::ProviderConnection* projeto = pCdsOS ? pCdsOS->remoteServer() : nullptr;

    cdsTOSLista = new TMvClientDataSet(this);
    cdsTOSLista->setObjectName(QStringLiteral("cdsTOSLista"));
    cdsTOSLista->setRemoteServer(projeto);
    cdsTOSLista->setProviderName(QStringLiteral("dspTOS_Lista"));
    cdsTOSLista->setNomeTabela(QStringLiteral("TOS"));
    cdsTOSLista->setNomeCampoInc(QStringLiteral("CODIGO"));
    cdsTOSLista->setCommandText(QStringLiteral("select * from TOS"));
    cdsTOSLista->addField(QStringLiteral("COD_EMPRESA"), mv::data::FieldType::Integer);
    cdsTOSLista->addField(QStringLiteral("CODIGO"), mv::data::FieldType::Integer);
    cdsTOSLista->addField(QStringLiteral("N_OS"), mv::data::FieldType::String, 11).setDisplayLabel(QStringLiteral("Nº do projeto"));
    cdsTOSLista->addField(QStringLiteral("TITULO"), mv::data::FieldType::String, 100).setDisplayLabel(QStringLiteral("Título"));
    cdsTOSLista->addField(QStringLiteral("qryTOS_AUX_LISTA"), mv::data::FieldType::DataSet);
    // The order list hangs from each project row through qryTOS_AUX_LISTA, so the grid shows the
    // orders of the project at the list's cursor.
    cdsTOSAuxLista = aninhado(this, *cdsTOSLista, "cdsTOSAuxLista", "qryTOS_AUX_LISTA", "TOS_AUX");
    const QList<QPair<const char*, const char*>> colunas{{"COD_OS_COMPLETO", "Cód. da OS"}, {"SUBTITULO", "Descrição"},
                                                         {"QTDE_PECAS", "Qtde."}, {"N_DESENHO", "Nº do desenho"},
                                                         {"POSICAO_DESENHO", "Pos. do desenho"},
                                                         {"REVISAO_DESENHO", "Rev. do desenho"}};
    cdsTOSAuxLista->addField(QStringLiteral("COD_EMPRESA"), mv::data::FieldType::Integer).setVisible(false);
    cdsTOSAuxLista->addField(QStringLiteral("COD_OS"), mv::data::FieldType::Integer).setVisible(false);
    cdsTOSAuxLista->addField(QStringLiteral("CODIGO"), mv::data::FieldType::Integer).setVisible(false);
    for (const auto& [campo, rotulo] : colunas) {
        const QString nome = QString::fromLatin1(campo);
        // QTDE_PECAS is the one float column; the other visible columns are 100-character strings.
        const auto tipo = nome == QLatin1String("QTDE_PECAS") ? mv::data::FieldType::Float : mv::data::FieldType::String;
        cdsTOSAuxLista->addField(nome, tipo, tipo == mv::data::FieldType::String ? 100 : 0).setDisplayLabel(QString::fromUtf8(rotulo));
    }

    cdsTOS_AUX = new TMvClientDataSet(this);
    cdsTOS_AUX->setObjectName(QStringLiteral("cdsTOS_AUX"));
    cdsTOS_AUX->setRemoteServer(projeto);
    cdsTOS_AUX->setProviderName(QStringLiteral("dspTOS_AUX_Importar"));
    cdsTOS_AUX->setNomeTabela(QStringLiteral("TOS_AUX"));
    cdsTOS_AUX->setNomeCampoInc(QStringLiteral("CODIGO"));
    // the source's Gantt links and predecessor indexes mean nothing among the destination's orders
    cdsTOS_AUX->setCamposNaoClonaveis({QStringLiteral("PRJ_TASKLINKSFIELD"), QStringLiteral("PREDECESSORAS")});
    // This runs for each order row cloned from cdsTOS_AUX; see DepoisDeClonarEtapa.
    cdsTOS_AUX->OnAfterClonarRegistro = [this](mv::data::DataSet& o, mv::data::DataSet& d) { DepoisDeClonarEtapa(o, d); };
    // The drawing and attachment sets are kept in no member. The dialog owns them, and they are
    // reached only through cdsTOS_AUX's nested fields.
    aninhado(this, *cdsTOS_AUX, "cdsTOS_AUX_DESENHOS", "qryTOS_AUX_DESENHOS_Importar", "TOS_AUX_DESENHOS")->InfoAnexo()->setAtivo(true);
    aninhado(this, *cdsTOS_AUX, "cdsTOS_AUX_ANEXOS", "qryTOS_AUX_ANEXOS_Importar", "TOS_AUX_ANEXOS")->InfoAnexo()->setAtivo(true);
    cdsProcessos = aninhado(this, *cdsTOS_AUX, "cdsTPRO_PRO", "qryTPRO_PRO_Importar", "TPRO_PRO");
    // the new order's code, and a request of its own for an outsourced process
    cdsProcessos->setCamposNaoClonaveis({QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("COD_SERV_TERCEIRO")});
    cdsProcessos->OnAfterClonarRegistro = [this](mv::data::DataSet& o, mv::data::DataSet& d) { DepoisDeClonarProcesso(o, d); };
    aninhado(this, *cdsProcessos, "cdsTPRO_PRO_ANEXOS", "qryTPRO_PRO_ANEXOS_Importar", "TPRO_PRO_ANEXOS")->InfoAnexo()->setAtivo(true);

    dscTOSAuxLista = new mv::data::DataSource(this);
    dscTOSAuxLista->setDataSet(cdsTOSAuxLista);

    mv::LayoutGroup* para = dxLayoutGroup1->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Importar para o serviço"),
                                                     QStringLiteral("grpPara"));
    edtNOS = new QLineEdit;
    edtNOS->setObjectName(QStringLiteral("edtNOS"));
    edtNOS->setReadOnly(true);
    para->addItem(QStringLiteral("Nº do projeto"), edtNOS, QStringLiteral("lyiNOS"));
    edtTitulo = new QLineEdit;
    edtTitulo->setObjectName(QStringLiteral("edtTitulo"));
    edtTitulo->setReadOnly(true);
    para->addItem(QStringLiteral("Título"), edtTitulo, QStringLiteral("lyiTitulo"));
    // The destination boxes are filled once, from the project at pCdsOS's cursor when the dialog
    // is built.
    if (FCdsOS && FCdsOS->active()) {
        edtNOS->setText(FCdsOS->fieldByName(u"N_OS").asString());
        edtTitulo->setText(FCdsOS->fieldByName(u"TITULO").asString());
    }

    mv::LayoutGroup* de = dxLayoutGroup1->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Importar do serviço"),
                                                   QStringLiteral("grpDe"));
    mv::LayoutGroup* linha = de->addGroup(mv::LayoutGroup::Direction::Horizontal, {}, QStringLiteral("grpProjeto"));
    linha->setShowBorder(false);
    edtCodProjeto = new QLineEdit;
    edtCodProjeto->setObjectName(QStringLiteral("edtCodProjeto"));
    edtCodProjeto->setReadOnly(true);
    linha->addItem(QStringLiteral("Nº do projeto"), edtCodProjeto, QStringLiteral("lyiCodProjeto"));
    edtTituloProjeto = new QLineEdit;
    edtTituloProjeto->setObjectName(QStringLiteral("edtTituloProjeto"));
    acnPesquisarProjeto = edtTituloProjeto->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::TrailingPosition);
    acnPesquisarProjeto->setObjectName(QStringLiteral("acnPesquisarProjeto"));
    acnPesquisarProjeto->setToolTip(QStringLiteral("Pesquisar"));
    linha->addItem(QStringLiteral("Título"), edtTituloProjeto, QStringLiteral("lyiTituloProjeto"));
    connect(edtTituloProjeto, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when focus leaves the box. Comparing with FUltimoTitulo keeps
        // an unchanged title from starting another search.
        if (edtTituloProjeto->text() != FUltimoTitulo)
            mv::runGuarded([this] { ValidarTitulo(); });
    });
    connect(acnPesquisarProjeto, &QAction::triggered, this, [this] { mv::runGuarded([this] { Pesquisar(QString()); }); });

    grdOS = new TMvGrid;
    grdOS->setObjectName(QStringLiteral("grdOS"));
    grdOSView = grdOS->addTableView();
    grdOSView->setObjectName(QStringLiteral("grdOSView"));
    grdOSView->SetReadOnly(true);
    grdOSView->ShowButtonsEdit(false);
    grdOSView->setMultiSelect(true);
    grdOSView->setDataSource(dscTOSAuxLista);
    de->addItem(QStringLiteral("OS's"), grdOS, QStringLiteral("lyiOS"));

    DefinirModalResult(btnOk, mrOk);
    // The list starts empty, so the grid shows no orders until a project is chosen.
    cdsTOSLista->OpenEmpty();
}

TFMImportacaoProjeto::~TFMImportacaoProjeto() = default;

void TFMImportacaoProjeto::ValidarTitulo()
{
    const QString titulo = edtTituloProjeto->text().trimmed();
    // An empty title clears both boxes and empties the list, so no project stays selected.
    if (titulo.isEmpty()) {
        edtCodProjeto->clear();
        edtTituloProjeto->clear();
        FUltimoTitulo.clear();
        cdsTOSLista->OpenEmpty();
        return;
    }
    // For example, the title "Ponte" gives "(TITULO like " + the quoted literal of %Ponte% + ")",
    // a contains match.
    Pesquisar(QStringLiteral("(TITULO like ") + TPesquisa::Literal(QLatin1Char('%') + titulo + QLatin1Char('%')) + QLatin1Char(')'));
}

void TFMImportacaoProjeto::Pesquisar(const QString& pCondicao)
{
    auto servicos = std::make_shared<TPesquisa>(cdsTOSLista, QStringLiteral("N_OS,TITULO"), true, true, FDspSistema);
    auto oss = std::make_shared<TPesquisa>(cdsTOSAuxLista, QStringLiteral("COD_OS,SUBTITULO,N_DESENHO,POSICAO_DESENHO,REVISAO_DESENHO,QTDE_PECAS"),
                                           true, true, FDspSistema);
    TCfgPesquisa cfg;
    cfg.AbaAtiva = 0;
    cfg.DesabilitarAbas = {2};
    cfg.CampoPesquisa = QStringLiteral("Título");
    cfg.MetodoPesquisa = TMetodoPesquisa::Contem;
    cfg.Predicado = pCondicao;
    cfg.TermoPesquisa = edtTituloProjeto->text().trimmed();
    // The code box changes only when the search is confirmed. The title box is set from the list's
    // row either way, and is blank when the list holds no row.
    if (TFMPesquisaProjeto::ExecutarPesquisa(this, servicos, oss, oss, QStringLiteral("Pesquisa projeto"), cfg))
        edtCodProjeto->setText(cdsTOSLista->fieldByName(u"N_OS").asString());
    edtTituloProjeto->setText(cdsTOSLista->isEmpty() ? QString() : cdsTOSLista->fieldByName(u"TITULO").asString());
    // The shown title is recorded, so the editingFinished for this same text starts no new search.
    FUltimoTitulo = edtTituloProjeto->text();
}

void TFMImportacaoProjeto::ImportarProjeto()
{
    const QList<QByteArray> selecionadas = grdOSView->selectedBookmarks();
    // Both an empty selection and an empty project list raise the same "Nenhuma etapa
    // selecionada!" error.
    if (selecionadas.isEmpty() || cdsTOSLista->isEmpty())
        throw mv::Exception(QStringLiteral("Nenhuma etapa selecionada!"));
    const int servico = cdsTOSLista->fieldByName(u"CODIGO").asInteger();
    QList<int> ordens;
    // All codes are read before any copy, so the loop below depends only on these numbers and not
    // on the list's cursor.
    for (const QByteArray& b : selecionadas) {
        cdsTOSAuxLista->gotoBookmark(b);
        ordens << cdsTOSAuxLista->fieldByName(u"CODIGO").asInteger();
    }
    for (int ordem : ordens) {
        cdsTOS_AUX->close();
        // Each order is reloaded alone by company (always kEmpresa), project code and order code;
        // for example: company 1, project 15, order 3.
        cdsTOS_AUX->setCommandText(QStringLiteral("select * from TOS_AUX where COD_EMPRESA = %1 and COD_OS = %2 and CODIGO = %3")
                                       .arg(kEmpresa)
                                       .arg(servico)
                                       .arg(ordem));
        cdsTOS_AUX->setPacketRecords(-1);
        cdsTOS_AUX->open();
        // An order no longer found on the server is skipped without a message.
        if (cdsTOS_AUX->isEmpty())
            continue;
        CopiarRegistro(*cdsTOS_AUX, *FCdsOsAux);
    }
}

void TFMImportacaoProjeto::DepoisDeClonarEtapa(mv::data::DataSet& pOrigem, mv::data::DataSet& pDestino)
{
    Q_UNUSED(pOrigem);
    auto* destino = qobject_cast<TMvClientDataSet*>(&pDestino);
    // Only rows cloned into a TOS_AUX table get a new index. The table name is trimmed and
    // compared ignoring case; other destinations keep the cloned value.
    if (!destino || destino->NomeTabela().trimmed().compare(QLatin1String("TOS_AUX"), Qt::CaseInsensitive) != 0)
        return;
    // the next task index among the stored rows, read through a cursor of its own
    mv::data::DataSet cursor;
    // A cloned cursor walks the destination's rows without moving the destination off the row
    // being filled.
    cursor.cloneCursor(*destino);
    int maior = -1;
    bool algum = false;
    for (cursor.first(); !cursor.eof(); cursor.next()) {
        const mv::data::Field* f = cursor.findField(QStringLiteral("PRJ_TASKINDEXFIELD"));
        if (f && !f->isNull()) {
            // The first non-null value starts the maximum, so negative indexes are still compared.
            // For example, indexes 0, 4 and 2 give 5, and no indexed row gives 0.
            maior = algum ? qMax(maior, f->asInteger()) : f->asInteger();
            algum = true;
        }
    }
    destino->fieldByName(u"PRJ_TASKINDEXFIELD").setValue(algum ? maior + 1 : 0);
}

void TFMImportacaoProjeto::DepoisDeClonarProcesso(mv::data::DataSet& pOrigem, mv::data::DataSet& pDestino)
{
    mv::data::DataSet* ordem = pDestino.masterDataSet();
    // A process with no master order is left exactly as cloned.
    if (!ordem)
        return;
    // The process takes its new order's code, which the clone left out as a non-clonable field.
    pDestino.fieldByName(u"COD_OS_COMPLETO").setValue(ordem->fieldByName(u"COD_OS_COMPLETO").value());
    const int pedidoOrigem = inteiro(pOrigem, "COD_SERV_TERCEIRO");
    // Only a process that had a request, or is marked with TP_SERVICO_COMO_SER_TER = 1, gets a
    // request; any other stops here.
    if (pedidoOrigem <= 0 && inteiro(pOrigem, "TP_SERVICO_COMO_SER_TER") != 1)
        return;
    TMvClientDataSet* pedidos = ObterDetalhePorTabela(*ordem, QStringLiteral("TSERV_TE"));
    // Without a TSERV_TE detail on the order, the process keeps its cloned fields and gets no
    // request.
    if (!pedidos)
        return;
    if (!pedidos->active())
        pedidos->open();
    // the source request's type and supplier, when it has one
    mv::data::DataSet origem;
    // The source request is read only when it exists and a connection is set. Otherwise the
    // request keeps just the fields set below.
    if (pedidoOrigem > 0 && FDspSistema) {
        const mv::data::Params params{
            mv::data::Param{QStringLiteral("COD_EMPRESA"), mv::data::FieldType::Integer, inteiro(pOrigem, "COD_EMPRESA")},
            mv::data::Param{QStringLiteral("COD_OS"), mv::data::FieldType::Integer, inteiro(pOrigem, "COD_OS")},
            mv::data::Param{QStringLiteral("COD_OS_AUX"), mv::data::FieldType::Integer, inteiro(pOrigem, "COD_OS_AUX")},
            mv::data::Param{QStringLiteral("AUT_"), mv::data::FieldType::Integer, pedidoOrigem}};
        origem.loadFromPacket(FDspSistema->provider(QStringLiteral("dspPesquisa"))
                     ->fetchRecords(QStringLiteral("SELECT COD_FORNECEDOR, FORNECEDOR, COD_GRUPO_SERV_TER, GRUPO_SERV_TER, "
                                                   "COD_SUB_GRU_SERV_TER, SUB_GRUPO_SERV_TER FROM TSERV_TE WHERE COD_EMPRESA = "
                                                   ":COD_EMPRESA AND COD_OS = :COD_OS AND COD_OS_AUX = :COD_OS_AUX AND AUT_ = :AUT_"),
                                    params, -1));
    }
    // the editor's own rules may have given the new process its request already: that one is used
    int aut = inteiro(pDestino, "COD_SERV_TERCEIRO");
    // A number not found among the order's requests falls through to a new row, and aut is
    // replaced by the next number.
    if (aut > 0 && pedidos->locate(QStringLiteral("AUT_"), aut)) {
        pedidos->edit();
    } else {
        int maior = 0;
        mv::data::DataSet cursor;
        cursor.cloneCursor(*pedidos);
        // For example, requests 1, 2 and 5 give aut 6, and an order with no requests gives 1.
        for (cursor.first(); !cursor.eof(); cursor.next())
            maior = qMax(maior, inteiro(cursor, "AUT_"));
        aut = maior + 1;
        pedidos->append();
        pedidos->fieldByName(u"COD_EMPRESA").setValue(ordem->fieldByName(u"COD_EMPRESA").value());
        // N_SERVICO holds the project code as text; COD_OS_AUX holds the order's own CODIGO.
        pedidos->fieldByName(u"N_SERVICO").setAsString(QString::number(inteiro(*ordem, "COD_OS")));
        pedidos->fieldByName(u"COD_OS").setValue(ordem->fieldByName(u"COD_OS").value());
        pedidos->fieldByName(u"COD_OS_AUX").setValue(ordem->fieldByName(u"CODIGO").value());
        pedidos->fieldByName(u"COD_OS_COMPLETO").setValue(ordem->fieldByName(u"COD_OS_COMPLETO").value());
        pedidos->fieldByName(u"AUT_").setValue(aut);
        pedidos->fieldByName(u"DATA").setValue(mv::data::asNaive(QDateTime::currentDateTime()));
        pedidos->fieldByName(u"ENVIADO").setValue(0);
    }
    // The source request's fields are copied by name onto either branch's row. Fields the requests
    // dataset lacks are skipped.
    if (origem.active() && !origem.isEmpty()) {
        origem.first();
        for (mv::data::Field* o : origem.fields())
            if (mv::data::Field* f = pedidos->findField(o->fieldName()))
                f->setValue(o->value());
    }
    pedidos->post();
    // These are set after the post, so the process points at a request already stored in the
    // order's detail.
    pDestino.fieldByName(u"COD_SERV_TERCEIRO").setValue(aut);
    pDestino.fieldByName(u"TP_SERVICO_COMO_SER_TER").setValue(1);
    pDestino.fieldByName(u"NAO_APONTAR_COLETOR").setValue(1);
    pDestino.fieldByName(u"TRAVAR_HR_TOTAL").setValue(1);
}
