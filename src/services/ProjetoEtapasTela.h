#pragma once
// The orders-and-processes part of the service editor's "Composição" page: the "Processo" and
// outsourced panels beside the process grid, the "Andamento" group under it, the process grid's
// look-up and check-box columns, its own buttons ("MoverCima", "MoverBaixo", a hidden "InfoDDO")
// and popup items, and the order grid's masked start date, post on edit and its own button.

class TFMProjeto;

/// At construction, before the grids are loaded (their own buttons come first).
void MontarComposicaoEtapas(TFMProjeto& pJanela);
/// The order grid's part (called by MontarComposicaoEtapas).
void MontarGradeEtapas(TFMProjeto& pJanela);
/// In FormCreate, once the grids are loaded: "Mover para cima", "Mover para baixo" and
/// "Informação DDO" in the process grid's popup menu.
void AdicionarItensPopupProcessos(TFMProjeto& pJanela);
