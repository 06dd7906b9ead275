#pragma once
// The drawing composition import of the service editor: the processes of another order that
// made the same drawing are appended to the current order. The server lists the orders that made
// the drawing (TSMImportacao.ConsultarRevisaoAtualizada), the revision dialog chooses one, and its
// processes come as TPRO_PRO transfer objects (TSMImportacao.GetProcessosByDesenho).

#include "Zarvik.Melvane.Model.h"

#include <memory>
#include <vector>

class TProjetoController;

class TProjetoComposicaoDesenho {
public:
    explicit TProjetoComposicaoDesenho(TProjetoController& pController);

    /// The whole import on the current order; messages and the question go through the screen.
    void ImportarComposicaoDesenho();
    /// Appends one process per object to the current order, in list order. With
    /// pHorasRealizadas, a source process with realised time takes it as its planned time (per
    /// piece of the source order's pQtdePecasOrigem, or per batch).
    void InserirProcessosImportados(const std::vector<std::unique_ptr<TPRO_PRO>>& pProcessos, bool pHorasRealizadas,
                                    int pQtdePecasOrigem, const QString& pOSOrigem);
    /// The source order's processes as the server sends them (an empty list for none).
    std::vector<std::unique_ptr<TPRO_PRO>> ObterProcessosPorDesenho(int pEmpresa, const QString& pCodigoOSCompleto);

    static inline const QString MsgSemDesenho = QStringLiteral("Informe antes o número do desenho!");

private:
    /// sum(TOTAL_HS)/24 of the setup logs of that process (days; 0 when none).
    double SetupRealizado(int pCodOs, int pCodigo);
    TProjetoController& m_c;
};
