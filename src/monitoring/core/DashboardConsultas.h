#pragma once
// Every statement the production dashboard sends, built from the filter state alone: pure
// functions, no widgets, no server. What the tests run against the stand-in is what the window
// sends. Values composed into the text are integers or fixed column names, never user text.

#include <QString>

namespace dashboard {

/// The four service-status boxes of a list's filter panel.
struct TStatusServico {
    bool EmAberto = false;
    bool Producao = true; ///< the panels' default: only "Em produção"
    bool Concluido = false;
    bool Cancelado = false;
};

/// Items of the due-date combos, by index.
enum TFiltroPrazo { fpTodos = 0, fpAtrasados = 1, fpRiscoDeAtraso = 2, fpNoPrazo = 3 };

struct TFiltroProjetos {
    TStatusServico Status;
    int Prazo = fpTodos; ///< cbxFiltroTempoServico
};

struct TFiltroEtapas {
    TStatusServico Status;
    int PrazoServico = fpTodos; ///< cbxFiltroTempoServicoOS
    int PrazoOS = fpTodos;      ///< cbxFiltroTempoOS
};

struct TFiltroProcessos {
    TStatusServico Status;
    int PrazoServico = fpTodos;  ///< cbxFiltroTempoPorServicoProcesso
    int PrazoOS = fpTodos;       ///< cbxFiltroTempoOSProcessos
    int PrazoProcesso = fpTodos; ///< cbxFiltroTempoProcessos
    bool EmAberto = true;        ///< "Apontamentos": "Em Aberto"
    bool Finalizados = false;    ///< "Apontamentos": "Finalizados"
};

/// TOS.COD_STATUS codes of the checked boxes in the order 1, 4, 5, 3; "1, 2, 4, 5" when none is.
QString ListaStatusServico(const TStatusServico& pStatus);
/// "0", "1" or "0,1"; "0" when neither is checked.
QString ListaFinalizado(bool pEmAberto, bool pFinalizados);
/// The due-date condition of a combo item over date D and forecast F; empty for "Todos".
QString MontarFiltroPrazo(int pItem, const QString& pData, const QString& pPrevisao);

QString SqlListaProjetos(const TFiltroProjetos& pFiltro);
QString SqlListaEtapas(const TFiltroEtapas& pFiltro);
QString SqlListaProcesso(const TFiltroProcessos& pFiltro);
QString SqlListaTarefas();
QString SqlListaMaioresEsperas();

/// The machine board: every active machine of a group not outsourced, with sensor and work state.
QString SqlListaMaquinas();
/// The queue of machine `pCodMaquina` (0 when the board is empty), current task included.
QString SqlFila(int pCodMaquina);

/// The resource groups of the stop Pareto's combo.
QString SqlGruposRecursoPareto();
/// The captions of the additional service fields.
QString SqlCamposAdicionais();

} // namespace dashboard
