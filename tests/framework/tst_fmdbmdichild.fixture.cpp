#include "tst_fmdbmdichild.h"

#include "Field.h"
#include "Zarvik.Melvane.Grid.h"

namespace {

// The leading deletes reset both tables, so every run starts from keys 3, 5, 7, 9 and 12, and the
// doubled quote stores a single apostrophe. The two triggers abort any insert or update whose
// description is 'RECUSAR', raising a server message instead.
const char* const kTables = R"(
    DELETE FROM TTURNOMQ; DELETE FROM TTURNOMQDET;
    INSERT INTO TTURNOMQ (COD_EMPRESA, CODIGO, DESCRICAO, CONTROLETURNO) VALUES
      (1, 3, 'MANHÃ', 1), (1, 5, 'FORA DO FILTRO', 0), (1, 7, 'TARDE D''OURO', 1), (1, 9, 'OUTRO FORA', NULL),
      (1, 12, 'NOITE', 1);
    INSERT INTO TTURNOMQDET (COD_EMPRESA, COD_TURNOMQ, CODIGO, DIA_SEMANA) VALUES (1, 3, 31, 2), (1, 3, 32, 3), (1, 7, 71, 4);
    CREATE TRIGGER recusar_turno BEFORE INSERT ON TTURNOMQ WHEN NEW.DESCRICAO = 'RECUSAR'
      BEGIN SELECT RAISE(ABORT, 'Turno recusado pelo servidor'); END;
    CREATE TRIGGER recusar_turno_upd BEFORE UPDATE ON TTURNOMQ WHEN NEW.DESCRICAO = 'RECUSAR'
      BEGIN SELECT RAISE(ABORT, 'Turno recusado pelo servidor'); END;
)";

const QString kClass = QStringLiteral("TSMTurnoMaquina");

} // namespace

TFMTurnoTeste::TFMTurnoTeste() : cdsDias(new TMvClientDataSet(this)), edtDescricao(new mv::DBEdit), edtControle(new mv::DBEdit)
{
    dspPrincipal->setServerClassName(kClass);
    cdsCadastro->setProviderName(QStringLiteral("dspCadastro"));
    cdsCadastro->setNomeTabela(QStringLiteral("TTURNOMQ"));
    cdsCadastro->setNomeCampoInc(QStringLiteral("CODIGO"));
    // coalesce turns a NULL CONTROLETURNO into 0, so key 9 is filtered out along with key 5, and
    // only keys 3, 7 and 12 pass.
    cdsCadastro->setFilterText(QStringLiteral("(coalesce(CONTROLETURNO,0)=1)"));
    // DESCRICAO is a 40-character required string whose label carries the asterisk that the layout
    // caption below repeats.
    auto& descricao = cdsCadastro->addField(QStringLiteral("DESCRICAO"), mv::data::FieldType::String, 40);
    descricao.setDisplayLabel(QStringLiteral("Descrição*"));
    descricao.setRequired(true);
    cdsCadastro->addField(QStringLiteral("CONTROLETURNO"), mv::data::FieldType::Integer).setDisplayLabel(QStringLiteral("Controle"));
    // Links cdsDias to the current shift through the detail name; with the seeded rows, key 3 has
    // two days, key 7 one and key 12 none.
    StandInServer::bindNested(*cdsDias, QStringLiteral("cdsDias"), *cdsCadastro, QStringLiteral("qryTTURNOMQDET"),
                              QStringLiteral("TTURNOMQDET"));
    setMenssagemExcluir(QString()); // the base falls back to its own question

    edtDescricao->setObjectName(QStringLiteral("edtDescricao"));
    edtDescricao->setDataSource(dscCadastro);
    edtDescricao->setDataField(QStringLiteral("DESCRICAO"));
    edtControle->setObjectName(QStringLiteral("edtControle"));
    edtControle->setDataSource(dscCadastro);
    edtControle->setDataField(QStringLiteral("CONTROLETURNO"));
    mv::LayoutGroup* dados = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Turno"),
                                                               QStringLiteral("grpDados"));
    dados->addItem(QStringLiteral("Descrição*"), edtDescricao, QStringLiteral("lyiDescricao"));
    dados->addItem(QStringLiteral("Controle"), edtControle, QStringLiteral("lyiControle"));
    grdDias = new TMvGrid;
    grdDias->setObjectName(QStringLiteral("grdDias"));
    // The data source is parented to the window, so it lives as long as the window and the grid
    // that reads from it.
    grdDias->addTableView()->setDataSource(new mv::data::DataSource(cdsDias, this));
    auto* itemDias = LayoutControlGroup_Root->addItem(QStringLiteral("Dias da semana"), grdDias, QStringLiteral("lyiDias"));
    itemDias->setCaptionPosition(mv::LayoutItem::CaptionPosition::Top);
    itemDias->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setWindowTitle(QStringLiteral("Turnos de máquina"));
}

RecordStandIn::RecordStandIn()
{
    m_stand = std::make_unique<StandInServer>(kClass, QString::fromUtf8(kTables), [](srv::ProviderRegistry& providers,
                                                                                   srv::MethodRegistry&) {
        srv::ProviderDef def = StandInServer::provider(kClass, QStringLiteral("dspCadastro"), QStringLiteral("TTURNOMQ"));
        // COD_TURNOMQ is the detail column holding the master's CODIGO, which is what ties day 31
        // and 32 to shift 3.
        def.details = {StandInServer::detail(QStringLiteral("qryTTURNOMQDET"), QStringLiteral("TTURNOMQDET"),
                                             QStringLiteral("COD_TURNOMQ"))};
        providers.add(def);
    });
    // Logs in only after the server and its providers exist, so the client sees dspCadastro from
    // the start.
    m_stand->logInClient();
}

RecordStandIn::~RecordStandIn()
{
    StandInServer::logOutClient();
}

ErrorCatcher::ErrorCatcher()
{
    // m_owner, a member destroyed with the catcher, is passed as the subscription's owner; the
    // callback captures this in order to append to messages.
    mv::ApplicationEvents::instance().subscribe(&m_owner, [this](const std::exception_ptr& e) {
        messages << mv::ApplicationEvents::describe(e);
    });
}

ErrorCatcher::~ErrorCatcher() = default;
