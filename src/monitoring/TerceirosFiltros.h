#pragma once
// The local filters and statements of the outsourced-service lists (the dashboard's "Serviço de
// terceiros" and "Gerenciamento de ST"): pure functions of the filter state and the clock. Typed
// texts enter as quoted literals with their quotes doubled; keys enter as the integers they are.

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace terceiros {

/// The clock of the outsourced windows (dates of a send, the list's limits); tests fix it.
QDateTime Agora();
/// Replaces the clock (an empty function restores the system's); gives the previous one.
std::function<QDateTime()> DefinirRelogio(std::function<QDateTime()> pRelogio);

/// `pTexto` in single quotes, each quote inside doubled.
QString Citar(const QString& pTexto);

/// The tabs of "Gerenciamento de ST".
enum TAbaST { abEnvio = 0, abRecebimento = 1 };
/// The pending list's filter of a tab: "ENVIADO <> 1 " or "ENVIADO = 1 and RECEBIDO <> 1 ", then
/// the service number, supplier and group conditions of the fields not empty.
QString FiltroPendentes(int pAba, const QString& pServico = QString(), const QString& pFornecedor = QString(),
                        const QString& pGrupo = QString());

/// The options of rdPendentes on the dashboard.
enum TOpcaoTerceiros { otPendentesEnvio = 0, otPendentesRetorno = 1, otRetornados = 2, otTodos = 3 };
/// The dashboard list's filter of an option at `pAgora` (dates in the program's format), with the
/// service number condition when `pServico` is not empty.
QString FiltroTerceiros(int pOpcao, const QString& pServico, const QDateTime& pAgora);

/// A request's key within company 1.
struct TChaveServico {
    qint64 CodOs = 0;
    qint64 CodOsAux = 0;
    qint64 Aut = 0;
    bool operator==(const TChaveServico&) const = default;
};
/// The requests of these keys, every column.
QString SqlServicosPorChave(const QList<TChaveServico>& pChaves);
/// The processes the requests of these keys serve, every column.
QString SqlProcessosPorChave(const QList<TChaveServico>& pChaves);

} // namespace terceiros
