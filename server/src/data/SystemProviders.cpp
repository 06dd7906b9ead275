#include "ProviderRegistry.h"

#include "Exceptions.h"

namespace srv {

namespace {

bool isViewSection(const QVariant& sessao)
{
    const QString s = sessao.toString();
    return s.startsWith(QLatin1String("LG_"), Qt::CaseInsensitive) || s.startsWith(QLatin1String("GRID;"), Qt::CaseInsensitive);
}

// Every row of the delta, as loaded and as sent, must be a saved view's.
void checkViewRows(const mv::data::Delta& delta)
{
    int at = -1;
    for (int i = 0; i < int(delta.def.fields.size()); ++i)
        if (delta.def.fields[i].name.compare(QLatin1String("SESSAO"), Qt::CaseInsensitive) == 0)
            at = i;
    const auto refuse = [] {
        throw mv::EDatabaseError(QStringLiteral("Somente visões salvas das grades podem ser gravadas por este provedor."));
    };
    if (at < 0 && !delta.rows.empty())
        refuse();
    for (const mv::data::DeltaRow& r : delta.rows) {
        const bool hasNew = r.op == mv::data::DeltaOp::Insert || r.op == mv::data::DeltaOp::Update;
        const bool hasOld = r.op != mv::data::DeltaOp::Insert;
        if (hasNew && (size_t(at) >= r.values.size() || !isViewSection(r.values[size_t(at)])))
            refuse();
        if (hasOld && (size_t(at) >= r.oldValues.size() || !isViewSection(r.oldValues[size_t(at)])))
            refuse();
    }
}

} // namespace

void registerSystemProviders(ProviderRegistry& registry)
{
    using mv::data::FieldType;

    // The generic query provider: runs the client's SELECT over any table, and the few commands
    // the client executes through it (the time-log correction of processes).
    registry.add(ProviderDef{
        .serverClass = QStringLiteral("TSMSistema"),
        .name = QStringLiteral("dspPesquisa"),
        .commands = {QStringLiteral("UPDATE TPRO_PRO.HS_REALIZADAS")},
    });

    // The grids' saved views in TINI: only their own sections ("LG_..." per view, "GRID;..." per
    // table), never another's such as the services' settings; the default mark and the delete
    // run as parameterised commands on SESSAO.
    const QString viewRows = QStringLiteral("(%1SESSAO LIKE 'LG\\_%' ESCAPE '\\' OR %1SESSAO LIKE 'GRID;%')");
    registry.add(ProviderDef{
        .serverClass = QStringLiteral("TSMSistema"),
        .name = QStringLiteral("dspVisoes"),
        .sql = QStringLiteral("SELECT SESSAO, CHAVE, VALOR FROM TINI"),
        .table = QStringLiteral("TINI"),
        .commands = {QStringLiteral("UPDATE TINI.SESSAO"), QStringLiteral("DELETE TINI")},
        .executeRows = viewRows.arg(QStringLiteral("ROW.")),
        .requireParamValues = true,
        .checkDelta = [](sqlite3*, const Session&, const mv::data::Delta& delta) { checkViewRows(delta); },
        .rowCondition = [viewRows](const Session&) { return viewRows.arg(QString()); },
    });

    // The logged-in user's own row, whatever NOME the client sends: the session decides.
    registry.add(ProviderDef{
        .serverClass = QStringLiteral("TSMUsuario"),
        .name = QStringLiteral("dspCSENHA_LOGADO"),
        .sql = QStringLiteral("SELECT * FROM CSENHA WHERE CODIGO = :ZM_SESSION_USER"),
        .params = {mv::data::Param{QStringLiteral("NOME"), FieldType::String, {}}},
        .acceptsCommandText = false,
        .revealedSecrets = {QStringLiteral("CSENHA.SENHA")},
        .allowRestricted = true,
    });
}

} // namespace srv
