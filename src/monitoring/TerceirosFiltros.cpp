/*
 * Builds the filter texts and SQL used by the outsourced-service screens. Text values are quoted
 * through Citar. Times come from Agora, whose clock can be swapped with DefinirRelogio.
 */
#include "TerceirosFiltros.h"

#include "FormatSettings.h"

#include <QStringList>
#include <utility>

namespace terceiros {

namespace {
std::function<QDateTime()>& Relogio()
{
    // A function-local static holding the swappable clock; while it is empty, Agora falls back to
    // QDateTime::currentDateTime().
    static std::function<QDateTime()> relogio;
    return relogio;
}
} // namespace

QDateTime Agora()
{
    return Relogio() ? Relogio()() : QDateTime::currentDateTime();
}

std::function<QDateTime()> DefinirRelogio(std::function<QDateTime()> pRelogio)
{
    // Returns the clock it replaces, so a caller can restore it; passing an empty function
    // restores the real time.
    return std::exchange(Relogio(), std::move(pRelogio));
}

QString Citar(const QString& pTexto)
{
    // Doubles each single quote and wraps the result, so O'Neil becomes 'O''Neil'.
    QString t = pTexto;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString FiltroPendentes(int pAba, const QString& pServico, const QString& pFornecedor, const QString& pGrupo)
{
    QString f = pAba == abRecebimento ? QStringLiteral("ENVIADO = 1 and RECEBIDO <> 1 ") : QStringLiteral("ENVIADO <> 1 ");
    if (!pServico.isEmpty())
        f += QStringLiteral("and N_SERVICO =") + Citar(pServico);
    if (!pFornecedor.isEmpty())
        f += QStringLiteral(" and FORNECEDOR = ") + Citar(pFornecedor);
    if (!pGrupo.isEmpty())
        f += QStringLiteral(" and GRUPO_SERV_TER = ") + Citar(pGrupo);
    return f;
}

QString FiltroTerceiros(int pOpcao, const QString& pServico, const QDateTime& pAgora)
{
    const auto data = [](const QDateTime& d) -> QString {
        return QLatin1Char('\'') + mv::data::FormatSettings::current().dateTimeToText(d) + QLatin1Char('\'');
    };
    QString f;
    switch (pOpcao) {
    // 120 * 3600 = 432000 seconds, so the cutoff is five days after pAgora; otRetornados instead
    // looks back 720 hours, which is thirty days.
    case otPendentesEnvio: f = QStringLiteral("ENVIADO = 0 and DT_PREVISTA_ENTREGA <= ") + data(pAgora.addSecs(120 * 3600)); break;
    case otPendentesRetorno:
        f = QStringLiteral("ENVIADO = 1 and RECEBIDO = 0 and DT_PREVISTA_RECEBIMENTO <= ") + data(pAgora.addSecs(120 * 3600));
        break;
    case otRetornados:
        f = QStringLiteral("ENVIADO = 1 and RECEBIDO = 1 and DT_RECEBIMENTO >= ") + data(pAgora.addSecs(-720 * 3600));
        break;
    default: break;
    }
    if (!pServico.isEmpty())
        f += (f.isEmpty() ? QString() : QStringLiteral(" and ")) + QStringLiteral("N_SERVICO = ") + Citar(pServico);
    return f;
}

namespace {
QString CondicaoChaves(const QList<TChaveServico>& pChaves, const char* pCampoAut)
{
    // An empty key list yields a condition that matches no row, rather than an invalid WHERE
    // clause.
    if (pChaves.isEmpty())
        return QStringLiteral("1 = 0");
    QStringList partes;
    partes.reserve(pChaves.size());
    for (const TChaveServico& c : pChaves)
        partes << QStringLiteral("(COD_OS = %1 AND COD_OS_AUX = %2 AND %3 = %4)")
                      .arg(c.CodOs)
                      .arg(c.CodOsAux)
                      .arg(QLatin1String(pCampoAut))
                      .arg(c.Aut);
    // For one key (5, 2, 9) with field AUT_, this gives ((COD_OS = 5 AND COD_OS_AUX = 2 AND AUT_ =
    // 9)).
    return QLatin1Char('(') + partes.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}
} // namespace

QString SqlServicosPorChave(const QList<TChaveServico>& pChaves)
{
    return QStringLiteral("SELECT * FROM TSERV_TE WHERE COD_EMPRESA = 1 AND ") + CondicaoChaves(pChaves, "AUT_");
}

QString SqlProcessosPorChave(const QList<TChaveServico>& pChaves)
{
    // The same key matches TPRO_PRO through COD_SERV_TERCEIRO in place of AUT_.
    return QStringLiteral("SELECT * FROM TPRO_PRO WHERE COD_EMPRESA = 1 AND ") + CondicaoChaves(pChaves, "COD_SERV_TERCEIRO");
}

} // namespace terceiros
