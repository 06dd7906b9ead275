#pragma once
// The process grid's look-up columns: the group column (COD_TP_SERVICO, showing TIPO) and the
// resource column (COD_MAQUINA, showing NOME beside COD_TP_MAQUINA, editable once the row has a
// group, listing the resources of that group).

class QAbstractItemView;
class TProjetoEtapas;
namespace mv::data {
class DataSet;
}

/// The two columns found by their field names; run again after the dataset opens. The cells'
/// texts are the fields' display texts, which the rules give the lists' names.
void ConfigurarLookupsProcesso(QAbstractItemView& grade, TProjetoEtapas& regras, mv::data::DataSet& grupos,
                               mv::data::DataSet& recursos);
