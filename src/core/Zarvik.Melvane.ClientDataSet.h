#pragma once
// The program's client dataset: the dataset of every window, bound to a provider of a server
// class. It knows its server table (NomeTabela) and that table's integer key (NomeCampoInc):
// new rows get the company code and a server key, plain string fields are upper-cased and
// required fields checked before each post, detail rows are deleted before their record, and a
// master navigates one record at a time by asking the server for it. It copies a record with
// its nested rows (ClonarRegistro, Zarvik.Melvane.Clonagem.h) and carries the attachment
// sub-object (InfoAnexo, Zarvik.Melvane.InfoAnexo.h).
//
// Two kinds of moves: first()/prior()/next()/last() stay the engine's ordinary moves over the
// loaded rows (grids, navigators and generic code use them); keyFirst()/keyPrior()/keyNext()/
// keyLast() and SelectByInc() are the key navigation of record windows, which reloads a master
// with the one record wanted.

#include "DataSet.h"
#include "Zarvik.Melvane.Clonagem.h"
#include "Zarvik.Melvane.InfoAnexo.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace mv::net {
class ProviderConnection;
class SqlConnection;
} // namespace mv::net

/// Lets a window supply the key of a new row: a handler that sets Handled must set Value.
using TOnGetIncrementEvent = std::function<void(bool& Handled, int& Value)>;
/// Before and after a record is copied: the dataset copied from and the one copied into.
using TOnCloneRecordEvent = std::function<void(mv::data::DataSet& pCdsOrigem, mv::data::DataSet& pCdsDestino)>;

/// Whether a dataset in this state holds a row being edited (edit, insert or set-key).
bool EmEdicao(mv::data::DataSetState pState);

class TMvClientDataSet : public mv::data::DataSet {
    Q_OBJECT
public:
    explicit TMvClientDataSet(QObject* parent = nullptr);
    ~TMvClientDataSet() override;

    /// The provider connection (server class) and the provider the rows come from; the dataset
    /// follows the connection object and fails cleanly once it is gone.
    void setRemoteServer(mv::net::ProviderConnection* remoteServer);
    mv::net::ProviderConnection* remoteServer() const;
    void setProviderName(const QString& name);
    const QString& providerName() const { return m_providerName; }

    /// The server table; required before opening.
    const QString& NomeTabela() const { return m_nomeTabela; }
    void setNomeTabela(const QString& value) { m_nomeTabela = value; }
    /// The integer key column filled from the server for new rows and used by the key navigation.
    const QString& NomeCampoInc() const { return m_nomeCampoInc; }
    void setNomeCampoInc(const QString& value) { m_nomeCampoInc = value; }
    /// Stored upper-cased; read through TabelaSemDB.
    const QString& TableName() const { return m_tableName; }
    void setTableName(const QString& value);
    /// The select list ("SELECT A, B", without FROM) of this dataset's own queries; empty: "SELECT *".
    const QStringList& QuerySemFiltro() const { return m_querySemFiltro; }
    void setQuerySemFiltro(const QStringList& lines) { m_querySemFiltro = lines; }
    /// The condition, in the server's SQL, that the key navigation adds to its sub-selects. Never
    /// evaluated locally (the engine's filter() is the local filter). Column names unqualified.
    const QString& filterText() const { return m_filterText; }
    void setFilterText(const QString& text) { m_filterText = text; }

    /// Whether records of this dataset are copied from and into (default true).
    bool HabilitarClonagem() const { return m_habilitarClonagem; }
    void setHabilitarClonagem(bool value) { m_habilitarClonagem = value; }
    /// Field names that cloning does not copy (compared trimmed, ignoring case).
    const QStringList& CamposNaoClonaveis() const { return m_camposNaoClonaveis; }
    void setCamposNaoClonaveis(const QStringList& names) { m_camposNaoClonaveis = names; }
    /// The attachment sub-object, "InternalInfoAnexo".
    TMvInfoAnexo* InfoAnexo() const { return m_infoAnexo; }

    TOnGetIncrementEvent OnGetIncrement;
    TOnCloneRecordEvent OnBeforeClonarRegistro;
    TOnCloneRecordEvent OnAfterClonarRegistro;

    /// Appends a copy of the current record, with its nested rows and attachment files, and stays
    /// on it, posted but not applied; the controls are disabled meanwhile. A copy that fails leaves
    /// none of its rows behind, the cursor goes back to the source record and the failure propagates.
    /// May run on a worker only while the caller holds the controls of the tree disabled, so that
    /// nothing is announced from the worker (ClonarRegistroEmTarefa does that).
    void ClonarRegistro();
    /// True only while ClonarRegistro runs, so new-record handlers can skip defaults the copy sets.
    bool IsClonando() const { return m_clonando.load(std::memory_order_acquire); }
    /// False when pFieldName is one of CamposNaoClonaveis.
    bool IsCampoClonavel(const QString& pFieldName) const;

    bool IsDetailDataSet() const { return isNested(); }
    /// Itself when bound to a provider connection; else the highest TMvClientDataSet up the chain of masters.
    TMvClientDataSet* GetMasterDataSet();
    /// The server connection of the provider connection, or of the TMvClientDataSet masters; nullptr when none.
    mv::net::SqlConnection* GetSQLConnection() const;
    /// TableName without its last three characters when it holds ".DB"; else unchanged.
    QString TabelaSemDB() const;

    /// Shows the server's refusal of a row with the warning dialog and keeps the proposed action;
    /// installed as the reconcile-error event by the constructor.
    virtual void HandleReconcileError(const mv::data::ApplyError& error, mv::data::ReconcileAction& action);
    /// Disables the controls of every nested dataset (deepest first), then of this one.
    virtual void NestedDisableControls();
    /// Enables this dataset's controls, then those of every nested dataset.
    virtual void NestedEnableControls();
    /// Opens with the structure and no rows (packet records 0).
    virtual void OpenEmpty();

    /// Key navigation. A master reloads itself with the one record before, after, first or last by
    /// key (filterText applied); a nested dataset makes the ordinary move. A master with pending
    /// edits or unapplied changes refuses to navigate (EDatabaseError) rather than drop them.
    void keyFirst();
    void keyPrior();
    void keyNext();
    void keyLast();
    /// A master reloads itself with the record of that key; a nested dataset locates it. True when found.
    bool SelectByInc(int pIncremento);
    /// As SelectByInc, but a master reads the record in one request (no read of a key that never
    /// exists first): for windows that reload the record they show.
    bool RecarregarPorInc(int pIncremento);

    /// Swap the order number in `pSequenceFieldName` with the previous or next row; only when that
    /// field orders the rows and there is more than one. The moved row stays current.
    void MoveRecordToPreviousPosition(const QString& pSequenceFieldName);
    void MoveRecordToNextPosition(const QString& pSequenceFieldName);

protected:
    /// The NomeTabela check, after the before-open event.
    void doBeforeOpen() override;
    /// Company code and key, before the new-record event.
    void doOnNewRecord() override;
    /// Upper-casing and the required-field check, after the before-post event.
    void doBeforePost() override;
    /// Deletes the nested rows (deepest first), after the before-delete event; a nested dataset
    /// then puts its top master into edit state.
    void doBeforeDelete() override;

private:
    friend void CopiarCampos(mv::data::DataSet& pOrigem, mv::data::DataSet& pDestino);

    enum class KeyMove { First, Prior, Next, Last };
    void keyMove(KeyMove move);
    void reopenWith(const QString& commandText, int packetRecords);
    void reopenByInc(int pIncremento);
    QString selectPart() const;
    int nextKey();
    bool isOrderingField(const QString& fieldName) const;
    void swapOrderNumber(const QString& fieldName, bool toNext);

    QPointer<mv::net::ProviderConnection> m_remoteServer;
    QString m_providerName;
    QString m_nomeTabela;
    QString m_nomeCampoInc;
    QString m_tableName;
    QStringList m_querySemFiltro;
    QString m_filterText;
    bool m_habilitarClonagem = true;
    QStringList m_camposNaoClonaveis;
    TMvInfoAnexo* m_infoAnexo = nullptr;
    std::atomic<bool> m_clonando{false};
    /// Fields the row being inserted took from the master's row (its link), which a copy keeps.
    QStringList m_camposDoMestre;
};
