/*
 * Builds the business partner record window: the record fields, three lookup lists (countries,
 * states, cities) and a two-tab form. The country, state and city code fields have onChange
 * handlers that copy the matching name into the record, clear the codes that depend on them and
 * reload the lists below them. Moving to another partner reloads the state and city lists with
 * m_carregando set, so those handlers stay silent while the lists catch up. Deletion first asks
 * ParceiroVinculado, which asks the server whether services use the partner and also refuses
 * partner code 1.
 */
#include "UFMCliente.h"

#include "Field.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Dialogs.h"

#include <QScopeGuard>

using mv::data::FieldType;

namespace {
// Creates a list data set owned by the window that fetches through the window's main provider
// under the given provider name. It is not opened here; FormShow opens it.
TMvClientDataSet* lista(TFMDBMdiChild& janela, const char* nome, const char* provedor, const char* tabela)
{
    auto* cds = new TMvClientDataSet(&janela);
    cds->setObjectName(QString::fromLatin1(nome));
    cds->setNomeTabela(QString::fromLatin1(tabela));
    cds->setRemoteServer(janela.dspPrincipal);
    cds->setProviderName(QString::fromLatin1(provedor));
    return cds;
}

// Adds a lookup combo bound to campo of fonte, listing from a new DataSource over dados that the
// combo owns. chave is the list field matched against campo, and mostrado names the field or
// fields shown, as in SIGLA;DESCRICAO.
mv::DBLookupComboBox* caixaDeLista(mv::LayoutGroup* grupo, mv::data::DataSource* fonte, const char* campo, const char* titulo,
                                   const char* nome, TMvClientDataSet* dados, const char* chave, const char* mostrado)
{
    auto* caixa = AdicionarEditor<mv::DBLookupComboBox>(grupo, fonte, QString::fromLatin1(campo), QString::fromUtf8(titulo),
                                                        QString::fromLatin1(nome));
    caixa->setListSource(new mv::data::DataSource(dados, caixa));
    caixa->setKeyField(QString::fromLatin1(chave));
    caixa->setListFields(QString::fromLatin1(mostrado));
    return caixa;
}
} // namespace

TFMCliente::TFMCliente(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMCliente"));
    setWindowTitle(QStringLiteral("Parceiros de Negócio"));
    DeclararCadastro(*this, QStringLiteral("TSMCliente"), QStringLiteral("TCLIENTE"), QStringLiteral("SELECT * FROM TCLIENTE"));
    DeclararCampo(*cdsCadastro, QStringLiteral("NOME"), FieldType::String, QStringLiteral("Nome*"), 60, true);
    // References kept for the onChange handlers set further down.
    mv::data::Field& pais = DeclararCampo(*cdsCadastro, QStringLiteral("COD_PAIS"), FieldType::String, QStringLiteral("País"), 5);
    mv::data::Field& uf = DeclararCampo(*cdsCadastro, QStringLiteral("COD_UF"), FieldType::Integer, QStringLiteral("UF"));
    mv::data::Field& cidade = DeclararCampo(*cdsCadastro, QStringLiteral("COD_MUNI"), FieldType::String, QStringLiteral("Cidade"), 7);
    setMenssagemExcluir(MensagemExcluirPadrao);
    // A new partner starts as both customer and supplier.
    cdsCadastro->events.onNewRecord = [](mv::data::DataSet& ds) {
        ds.fieldByName(u"PARCEIRO_CLIENTE").setAsInteger(1);
        ds.fieldByName(u"PARCEIRO_FORNECEDOR").setAsInteger(1);
    };
    // Each move to another partner reloads the state and city lists for that partner's country and
    // state.
    cdsCadastro->events.afterScroll = [this](mv::data::DataSet&) { CarregarEstadosMunicipios(); };

    cdsPaises = lista(*this, "cdsPaises", "dspPaises", "TPAISES");
    cdsEstados2 = lista(*this, "cdsEstados2", "dspEstados", "TESTADOS");
    // Until a partner is shown, the state list holds the Brazilian states.
    cdsEstados2->setCommandText(EstadosBrasil);
    cdsMunicipios2 = lista(*this, "cdsMunicipios2", "dspMunicipios", "TMUNICIPIOS");
    // An empty SIGLA before the first open; CarregarMunicipios later sets the state's SIGLA.
    cdsMunicipios2->paramByName(QStringLiteral("SIGLA")).value = QString();

    // the names travel with the codes, so a search finds them; a new country starts the address over
    pais.onChange = [this](mv::data::Field& f) {
        // While CarregarEstadosMunicipios reloads the lists, this handler returns at once, so a
        // reload never clears the partner's address.
        if (m_carregando)
            return;
        // PAIS gets the country name only when the code is found in the list. An empty or unknown
        // code leaves PAIS null.
        const bool achou = !f.isNull() && cdsPaises->locate(QStringLiteral("CODIGO"), f.value());
        cdsCadastro->fieldByName(u"PAIS").setValue(achou ? cdsPaises->fieldByName(u"NOME").value() : QVariant());
        // The state and city belong to the old country, so both codes and both names are cleared.
        for (const char16_t* campo : {u"COD_UF", u"UF", u"COD_MUNI", u"CIDADE"})
            cdsCadastro->fieldByName(campo).clear();
        // The state list is chosen by the name just stored. BRASIL gives the Brazilian states; any
        // other name, including null, gives only the state with CODIGO '99'.
        CarregarEstados(cdsCadastro->fieldByName(u"PAIS").asString());
        CarregarMunicipios();
    };
    uf.onChange = [this](mv::data::Field& f) {
        if (m_carregando)
            return;
        // UF gets the state's SIGLA when the code is listed. The city belonged to the old state,
        // so it is cleared and the city list follows the new state.
        const bool achou = !f.isNull() && cdsEstados2->locate(QStringLiteral("CODIGO"), f.value());
        cdsCadastro->fieldByName(u"UF").setValue(achou ? cdsEstados2->fieldByName(u"SIGLA").value() : QVariant());
        cdsCadastro->fieldByName(u"COD_MUNI").clear();
        cdsCadastro->fieldByName(u"CIDADE").clear();
        CarregarMunicipios();
    };
    cidade.onChange = [this](mv::data::Field& f) {
        if (m_carregando)
            return;
        // Only the city name follows the code, since no other field depends on the city.
        const bool achou = !f.isNull() && cdsMunicipios2->locate(QStringLiteral("CODIGO_MUNICIPIO"), f.value());
        cdsCadastro->fieldByName(u"CIDADE").setValue(achou ? cdsMunicipios2->fieldByName(u"MUNICIPIO").value() : QVariant());
    };

    using mv::LayoutGroup;
    LayoutGroup* cabecalho = LayoutControlGroup_Root->addGroup(LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpCabecalho"));
    edtCodigo = AdicionarCodigo(cabecalho, dscCadastro);
    edtNome = AdicionarEditor<mv::DBEdit>(cabecalho, dscCadastro, QStringLiteral("NOME"), QStringLiteral("Nome*"), QStringLiteral("edtNome"));
    edtCodIntegracao = AdicionarEditor<mv::DBEdit>(cabecalho, dscCadastro, QStringLiteral("COD_INTEGRACAO"), QStringLiteral("Código Integração"),
                                                   QStringLiteral("edtCodIntegracao"));

    // A tabbed group: each group added to it below becomes a page.
    grpAbas = LayoutControlGroup_Root->addGroup(LayoutGroup::Direction::Tabbed, QString(), QStringLiteral("grpAbas"));
    LayoutGroup* geral = grpAbas->addGroup(LayoutGroup::Direction::Vertical, QStringLiteral("Geral"), QStringLiteral("tabGeral"));
    const struct {
        const char* campo;
        const char* titulo;
    } textosGerais[] = {{"RAZAO_SOCIAL", "Razão Social"}, {"RG_CGC", "CNPJ"}, {"IE_CPF", "I.E."},   {"IM", "I.M."},
                        {"CONTATO", "Contato"},           {"DDD", "DDD"},     {"TELEFONE1", "Telefone"}, {"E_MAIL", "E-mail"},
                        {"PAGINA_WEB", "Página Web"}};
    // Each editor is named edt plus its field; for example, RG_CGC gives edtRG_CGC.
    for (const auto& t : textosGerais)
        AdicionarEditor<mv::DBEdit>(geral, dscCadastro, QString::fromLatin1(t.campo), QString::fromUtf8(t.titulo),
                                    QStringLiteral("edt") + QString::fromLatin1(t.campo));
    LayoutGroup* caixas = geral->addGroup(LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpCaixas"));
    for (const auto& [campo, texto] : {std::pair{"PARCEIRO_CLIENTE", "Cliente"}, std::pair{"PARCEIRO_FORNECEDOR", "Fornecedor"},
                                       std::pair{"INATIVO", "Inativo"}}) {
        // The layout title is left empty because the check box shows its own caption through
        // setText.
        auto* c = AdicionarEditor<mv::DBCheckBox>(caixas, dscCadastro, QString::fromLatin1(campo), QString(),
                                                  QStringLiteral("chk") + QString::fromLatin1(campo));
        c->setText(QString::fromLatin1(texto));
    }
    geral->addStretch();

    LayoutGroup* endereco = grpAbas->addGroup(LayoutGroup::Direction::Vertical, QStringLiteral("Endereço"), QStringLiteral("tabEndereco"));
    const struct {
        const char* campo;
        const char* titulo;
    } textosEndereco[] = {{"ENDERECO", "Logradouro"}, {"NUMERO_IMOVEL", "Número"}, {"BAIRRO", "Bairro"}, {"CEP", "CEP"},
                          {"ENDERECO_COMPLEMENTO", "Complemento"}};
    for (const auto& t : textosEndereco)
        AdicionarEditor<mv::DBEdit>(endereco, dscCadastro, QString::fromLatin1(t.campo), QString::fromUtf8(t.titulo),
                                    QStringLiteral("edt") + QString::fromLatin1(t.campo));
    // These combos edit the code fields whose onChange handlers above keep the names and the
    // dependent lists in step.
    lcbPais = caixaDeLista(endereco, dscCadastro, "COD_PAIS", "País", "lcbPais", cdsPaises, "CODIGO", "NOME");
    lcbUF = caixaDeLista(endereco, dscCadastro, "COD_UF", "UF", "lcbUF", cdsEstados2, "CODIGO", "SIGLA;DESCRICAO");
    lcbCidade = caixaDeLista(endereco, dscCadastro, "COD_MUNI", "Cidade", "lcbCidade", cdsMunicipios2, "CODIGO_MUNICIPIO", "MUNICIPIO");
    endereco->addStretch();
    for (LayoutGroup* aba : {geral, endereco})
        aba->setShowBorder(false);
}

void TFMCliente::FormShow()
{
    // Each list is opened only if closed, so showing the window again keeps the lists as they are.
    if (!cdsPaises->active())
        cdsPaises->open();
    if (!cdsEstados2->active())
        cdsEstados2->open();
    if (!cdsMunicipios2->active())
        cdsMunicipios2->open();
}

void TFMCliente::CarregarEstados(const QString& pPais)
{
    // Only the name BRASIL, ignoring case and surrounding spaces, picks the Brazilian states. For
    // example, " brasil " does, but "Brasil Sul" and an empty name do not.
    const QString comando = pPais.trimmed().compare(QStringLiteral("BRASIL"), Qt::CaseInsensitive) == 0 ? EstadosBrasil : EstadosExterior;
    // The command text is changed while the set is closed, then the set is reopened to fetch with
    // it.
    cdsEstados2->close();
    cdsEstados2->setCommandText(comando);
    cdsEstados2->open();
}

void TFMCliente::CarregarMunicipios()
{
    // the state list stands on the partner's state, else on its first
    const mv::data::Field& uf = cdsCadastro->fieldByName(u"COD_UF");
    // With a state code, the state list's cursor is moved to that state. With none, it moves to
    // the first state, so the city list below is read for the state under that cursor.
    if (!uf.isNull())
        cdsEstados2->locate(QStringLiteral("CODIGO"), uf.value());
    else
        cdsEstados2->first();
    cdsMunicipios2->close();
    // An empty state list gives an empty SIGLA to the city list.
    cdsMunicipios2->paramByName(QStringLiteral("SIGLA")).value = cdsEstados2->isEmpty() ? QString() : cdsEstados2->fieldByName(u"SIGLA").asString();
    cdsMunicipios2->open();
}

void TFMCliente::CarregarEstadosMunicipios()
{
    // Nothing is reloaded for a closed set or for a partner whose name is blank.
    if (!cdsCadastro->active() || cdsCadastro->fieldByName(u"NOME").asString().trimmed().isEmpty())
        return;
    m_carregando = true;
    // The guard clears m_carregando even if a reload throws; otherwise the address handlers would
    // stay silenced for later edits.
    auto fim = qScopeGuard([this] { m_carregando = false; });
    CarregarEstados(cdsCadastro->fieldByName(u"PAIS").asString());
    CarregarMunicipios();
}

void TFMCliente::Novo()
{
    TFMDBMdiChild::Novo();
    // A new partner always starts on the first tab, with the name field focused.
    grpAbas->tabWidget()->setCurrentIndex(0);
    edtNome->setFocus();
}

bool TFMCliente::ParceiroVinculado()
{
    const QString nome = cdsCadastro->fieldByName(u"NOME").asString();
    // The server method's result is read as a number of uses of the partner's CODIGO. Any non-zero
    // value refuses the deletion.
    const qint64 uso = ChamarMetodo(*this, QStringLiteral("TSMCliente.VerificarCliente"),
                                    {{"pCliente", cdsCadastro->fieldByName(u"CODIGO").asInteger()}})
                           .toLongLong();
    if (uso != 0) {
        ExibirInformacao(QStringLiteral("Não é possível excluir o parceiro ") + nome + QStringLiteral(", pois o mesmo esta vinculado a serviços!"));
        return true;
    }
    // Code 1 is refused even when no service uses it. Because the service check runs first, a used
    // partner 1 gets the service message.
    if (cdsCadastro->fieldByName(u"CODIGO").asInteger() == 1) {
        ExibirInformacao(nome + QStringLiteral(" é um parceiro de negócios primário, portanto não é possível excluí-lo."));
        return true;
    }
    return false;
}

void TFMCliente::Excluir(const QString& pMensagem)
{
    // An empty set or a refused partner ends here, before the base class deletion runs.
    if (cdsCadastro->isEmpty() || ParceiroVinculado())
        return;
    TFMDBMdiChild::Excluir(pMensagem);
}
