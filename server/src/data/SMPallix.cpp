// The Pallix device settings: the configurations with their machines and devices, saved
// together by administrators only, and the devices and active machines of the company to pick from.

#include "Exceptions.h"
#include "ServerClasses.h"
#include "Session.h"

namespace srv::classes {

void registerPallixProviders(ProviderRegistry& registry)
{
    const auto link = [](const char* detail, const char* master) {
        return QPair<QString, QString>{QString::fromLatin1(detail), QString::fromLatin1(master)};
    };
    ProviderDef cadastro = registerOf("TSMPallix", "dspCadastro", "TCFG_PALLIX");
    DetailDef maquinas = nested("qryPallixMaquinas", "TCFG_PALLIX_MAQUINAS",
                                {link("COD_EMPRESA", "COD_EMPRESA"), link("COD_CFG_PALLIX", "CODIGO")});
    maquinas.orderBy = QStringLiteral("SEQUENCIA, CODIGO");
    DetailDef dispositivos = nested("qryPallixPallixs", "TCFG_PALLIX_PALLIXS",
                                    {link("COD_EMPRESA", "COD_EMPRESA"), link("COD_CFG_PALLIX", "CODIGO")});
    cadastro.details = {maquinas, dispositivos};
    cadastro.checkDelta = [](sqlite3*, const Session& session, const mv::data::Delta&) {
        if (!session.administrator)
            throw mv::EDatabaseError(QStringLiteral("Somente usuários administradores podem acessar esta área."));
    };
    registry.add(cadastro);

    // A device may apply several configurations: every device of the company is offered.
    ProviderDef pallixs = readOnly("TSMPallix", "dspPallixDisp",
                                   QStringLiteral("SELECT COD_EMPRESA, CODIGO, IDENTIFICACAO FROM TPALLIX "
                                                  "WHERE COD_EMPRESA = %1 ORDER BY CODIGO").arg(kCompany));
    pallixs.acceptsCommandText = false;
    registry.add(pallixs);
    ProviderDef maquinasDisp = readOnly("TSMPallix", "dspMaquinaDisp",
                                        QStringLiteral("SELECT COD_EMPRESA, CODIGO, NOME FROM TMAQUINA WHERE COD_EMPRESA = %1 "
                                                       "AND COALESCE(INATIVO, 0) = 0 ORDER BY CODIGO").arg(kCompany));
    maquinasDisp.acceptsCommandText = false;
    registry.add(maquinasDisp);
}

} // namespace srv::classes
