#pragma once
// Copying records between datasets with their nested rows and attachment files: the record
// duplication (TMvClientDataSet::ClonarRegistro) and the imports stand on these routines. What
// they skip and ask depends on whether each dataset is a TMvClientDataSet (HabilitarClonagem,
// CamposNaoClonaveis, NomeCampoInc, InfoAnexo and the clone events).

#include <QObject>
#include <QString>
#include <exception>
#include <functional>

namespace mv::data {
class DataSet;
}
class TMvClientDataSet;

/// Copies every record of pOrigem, first to last (pTodos), or its current one into pDestino;
/// nothing when either is missing.
void CopiarRegistros(mv::data::DataSet* pOrigem, mv::data::DataSet* pDestino, bool pTodos);
/// Appends a copy of pOrigem's current record to pDestino (new-row defaults and key, the fields,
/// a server copy of its attachment), posts it, then copies its nested rows. A copy that fails is
/// taken out again, so none of its rows stays in the change log, and the failure propagates.
void CopiarRegistro(mv::data::DataSet& pOrigem, mv::data::DataSet& pDestino);
/// The field values of pOrigem's current record into pDestino's current record, but for nested,
/// read-only and key fields, the key columns (NomeCampoInc), CamposNaoClonaveis, and the fields a
/// new nested row took from its master. EFieldNotFound for a field pOrigem lacks.
void CopiarCampos(mv::data::DataSet& pOrigem, mv::data::DataSet& pDestino);
/// The nested TMvClientDataSet of pDataSet's current record whose NomeTabela is that one, or nullptr.
TMvClientDataSet* ObterDetalhePorTabela(mv::data::DataSet& pDataSet, const QString& pNomeTabela);

/// The record duplication off the UI thread: disables the controls of pDataSet and its nested
/// datasets, runs pDataSet.ClonarRegistro() on a task of the global thread pool, then calls
/// pFinal on pContexto's thread with the copy's failure (null when it worked), and enables the
/// controls again. Until pFinal runs, nothing else may use the datasets; the connection
/// serialises the calls the copy makes with any other.
void ClonarRegistroEmTarefa(TMvClientDataSet& pDataSet, QObject* pContexto,
                            std::function<void(std::exception_ptr pFalha)> pFinal);
