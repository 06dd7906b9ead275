#pragma once
// The orders-and-processes part of the service editor's "Composição" page: the outsourced panel
// beside the process grid, the "Andamento" group under it, the process grid's look-up columns,
// its own buttons ("MoverCima", "MoverBaixo", a hidden "InfoDDO") and popup items.

class TFMProjeto;

/// At construction, before the grids are loaded (their own buttons come first).
void MontarComposicaoEtapas(TFMProjeto& pJanela);
/// In FormCreate, once the grids are loaded: "Mover para cima", "Mover para baixo" and
/// "Informação DDO" in the process grid's popup menu.
void AdicionarItensPopupProcessos(TFMProjeto& pJanela);
