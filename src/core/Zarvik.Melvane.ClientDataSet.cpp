/*
 * Extends the data engine's DataSet with the program's record rules. A dataset reaches its
 * provider through a remote server plus a provider name, and reaches a SQL connection through
 * itself or up its chain of master datasets. Hooks fill the company code and the increment key of
 * new rows, upper-case and check required fields before a post, and empty nested datasets before a
 * delete. Key navigation on a top-level dataset reloads one row at a time with SQL built from the
 * table, key field and filter, while a detail dataset only moves its cursor. Cloning and
 * order-number swapping work on the loaded rows with controls disabled while they run.
 */
#include "Zarvik.Melvane.ClientDataSet.h"

#include "Exceptions.h"
#include "Field.h"
#include "Provider.h"
#include "ProviderConnection.h"
#include "SqlConnection.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QScopeGuard>

using mv::data::DataSet;
using mv::data::Field;
using mv::data::FieldKind;
using mv::data::FieldType;

namespace {

// Used for the warning when ClonarRegistro cannot return to its source record.
Q_LOGGING_CATEGORY(lcClientDataSet, "zm.core.clientdataset")

/// The company code every new row gets.
constexpr int kCodEmpresa = 1;

/// Nested datasets first (a TMvClientDataSet through its own override), then the dataset itself.
void disableTree(DataSet& dataSet)
{
    // Recurses into nested datasets that are not TMvClientDataSet. A TMvClientDataSet runs its own
    // NestedDisableControls, which comes back here for its subtree.
    for (DataSet* nested : dataSet.nestedDataSets()) {
        if (auto* cds = qobject_cast<TMvClientDataSet*>(nested))
            cds->NestedDisableControls();
        else
            disableTree(*nested);
    }
    dataSet.disableControls();
}

/// The dataset itself first, then its nested datasets.
void enableTree(DataSet& dataSet)
{
    // Enables in the reverse order of disableTree: the parent before its nested datasets.
    dataSet.enableControls();
    for (DataSet* nested : dataSet.nestedDataSets()) {
        if (auto* cds = qobject_cast<TMvClientDataSet*>(nested))
            cds->NestedEnableControls();
        else
            enableTree(*nested);
    }
}

/// Upper-cases a plain string field's text with the user's locale. A null stays null, nothing is
/// assigned when the text is already upper case, and a text that casing lengthened ("ß" gives
/// "SS") is cut to the field's size.
void upperCaseField(Field& field, const QLocale& locale)
{
    // Invalid and null values leave the field untouched.
    const QVariant value = field.value();
    if (!value.isValid() || value.isNull())
        return;
    const QString text = value.toString();
    QString upper = locale.toUpper(text);
    // Size 0 means no cut. With size 4, "maße" upper-cases to "MASSE" and is cut to "MASS". When
    // the last kept unit is a high surrogate it is dropped too, so a surrogate pair is never
    // split.
    if (field.size() > 0 && upper.size() > field.size()) {
        qsizetype cut = field.size();
        if (upper.at(cut - 1).isHighSurrogate())
            --cut;
        upper.truncate(cut);
    }
    if (upper != text)
        field.setValue(upper);
}

// edit, set and post on the current row; swapOrderNumber uses this for each step of the swap.
void setOrderNumber(DataSet& dataSet, Field& field, int value)
{
    dataSet.edit();
    field.setAsInteger(value);
    dataSet.post();
}

} // namespace

bool EmEdicao(mv::data::DataSetState pState)
{
    return mv::data::isEditing(pState);
}

// Reconcile errors raised by the engine are routed to HandleReconcileError.
TMvClientDataSet::TMvClientDataSet(QObject* parent) : DataSet(parent), m_infoAnexo(new TMvInfoAnexo(this))
{
    events.onReconcileError = [this](DataSet&, const mv::data::ApplyError& error, mv::data::ReconcileAction& action) {
        HandleReconcileError(error, action);
    };
}

TMvClientDataSet::~TMvClientDataSet() = default;

void TMvClientDataSet::setRemoteServer(mv::net::ProviderConnection* remoteServer)
{
    // Both the server and the provider name are needed. Each setter recomputes the provider from
    // both, so they can be set in either order, and clearing either one clears the provider.
    m_remoteServer = remoteServer;
    setProvider(remoteServer && !m_providerName.isEmpty() ? remoteServer->provider(m_providerName) : nullptr);
}

mv::net::ProviderConnection* TMvClientDataSet::remoteServer() const
{
    return m_remoteServer.data();
}

void TMvClientDataSet::setProviderName(const QString& name)
{
    m_providerName = name;
    setProvider(m_remoteServer && !name.isEmpty() ? m_remoteServer->provider(name) : nullptr);
}

void TMvClientDataSet::setTableName(const QString& value)
{
    // Stored upper case: "clientes.db" becomes "CLIENTES.DB".
    m_tableName = value.toUpper();
}

QString TMvClientDataSet::TabelaSemDB() const
{
    // When the name contains ".DB", its last three characters are dropped: "CLIENTES.DB" gives
    // "CLIENTES".
    if (m_tableName.toUpper().contains(QLatin1String(".DB")))
        return m_tableName.left(m_tableName.size() - 3);
    return m_tableName;
}

TMvClientDataSet* TMvClientDataSet::GetMasterDataSet()
{
    // A dataset with its own remote server is the top. Otherwise the master chain is walked up
    // while each master is a TMvClientDataSet, ending at the last such one.
    if (m_remoteServer)
        return this;
    TMvClientDataSet* top = this;
    while (auto* master = qobject_cast<TMvClientDataSet*>(top->masterDataSet()))
        top = master;
    return top;
}

mv::net::SqlConnection* TMvClientDataSet::GetSQLConnection() const
{
    // Walks the same master chain: the first dataset with a remote server gives its connection,
    // and the result is nullptr when none has one.
    if (m_remoteServer)
        return m_remoteServer->connection();
    if (auto* master = qobject_cast<const TMvClientDataSet*>(masterDataSet()))
        return master->GetSQLConnection();
    return nullptr;
}

// ---------------------------------------------------------------- hooks

void TMvClientDataSet::doBeforeOpen()
{
    DataSet::doBeforeOpen();
    // Opening without m_nomeTabela throws EDatabaseError, prefixed with the object name, after the
    // base hook has run.
    if (m_nomeTabela.trimmed().isEmpty())
        throw mv::EDatabaseError(objectName() + QStringLiteral(": necessário definir o nome da tabela!"));
}

void TMvClientDataSet::doOnNewRecord()
{
    // Here the new row holds only what the engine took from the master's row.
    m_camposDoMestre.clear();
    // Only detail datasets record these: the names of non-null data fields other than nested
    // datasets, taken before COD_EMPRESA and the key are set below.
    if (IsDetailDataSet())
        for (const Field* field : fields())
            if (field->fieldKind() == FieldKind::Data && field->dataType() != FieldType::DataSet && !field->isNull())
                m_camposDoMestre << field->fieldName();
    // Every new row that has a COD_EMPRESA field gets company 1.
    if (Field* empresa = findField(u"COD_EMPRESA"))
        empresa->setAsInteger(kCodEmpresa);
    // Applies only when the increment field name is set and the field exists. OnGetIncrement may
    // supply the value by setting handled; otherwise nextKey asks the server, and it gives -1 when
    // no connection is reachable.
    if (Field* key = m_nomeCampoInc.isEmpty() ? nullptr : findField(m_nomeCampoInc)) {
        bool handled = false;
        int value = 0;
        if (OnGetIncrement)
            OnGetIncrement(handled, value);
        if (!handled)
            value = nextKey();
        key->setAsInteger(value);
    }
    // The base hook runs only after these values are in the row.
    DataSet::doOnNewRecord();
}

int TMvClientDataSet::nextKey()
{
    mv::net::SqlConnection* connection = GetSQLConnection();
    if (!connection)
        return -1;
    // Calls the server method TSMSistema.GetIncremento with the table name and field name, and
    // returns its integer result.
    TMvServerMethod method;
    method.setConnection(connection);
    method.setMethodName(QStringLiteral("TSMSistema.GetIncremento"));
    method.paramByName(QStringLiteral("pNomeTabela")).setAsString(m_nomeTabela);
    method.paramByName(QStringLiteral("pNomeCampoInc")).setAsString(m_nomeCampoInc);
    method.execute();
    return int(method.GetReturnParamAsInteger());
}

void TMvClientDataSet::doBeforePost()
{
    DataSet::doBeforePost();
    // The system locale is read once for all fields of the row.
    const QLocale locale = QLocale::system();
    QString missing;
    // Upper-casing comes before the required check, so the check sees the final text. Required
    // fields whose text trims to empty are listed by display name, one per CRLF line, in a single
    // EInformationException.
    for (Field* field : fields()) {
        if (field->fieldKind() == FieldKind::Data && field->dataType() == FieldType::String && !field->readOnly())
            upperCaseField(*field, locale);
        if (field->required() && field->dataType() != FieldType::DataSet && field->asString().trimmed().isEmpty())
            missing += field->displayName() + QStringLiteral("\r\n");
    }
    if (!missing.isEmpty())
        throw EInformationException(QStringLiteral("Preencha os campo(s) obrigatório(s) abaixo para prosseguir:\r\n\r\n")
                                    + missing);
}

void TMvClientDataSet::doBeforeDelete()
{
    DataSet::doBeforeDelete();
    // Each active nested dataset is emptied from its last row before the row itself goes. Its
    // controls stay disabled meanwhile, and the guard re-enables them even when a deletion throws.
    for (Field* field : fields()) {
        if (field->dataType() != FieldType::DataSet)
            continue;
        DataSet* nested = field->nestedDataSet();
        if (!nested || !nested->active())
            continue;
        nested->disableControls();
        auto enable = qScopeGuard([nested] { nested->enableControls(); });
        // Each deletion runs the nested dataset's own cascade first, so deeper rows go before their parents.
        while (!nested->isEmpty()) {
            nested->last();
            nested->remove();
        }
    }
    // On a detail dataset, the top master is put into edit when it is another dataset and is
    // active.
    if (IsDetailDataSet()) {
        TMvClientDataSet* top = GetMasterDataSet();
        if (top && top != this && top->active())
            top->edit();
    }
}

void TMvClientDataSet::HandleReconcileError(const mv::data::ApplyError& error, mv::data::ReconcileAction&)
{
    // Shows the message and leaves the reconcile action as the engine set it.
    ExibirAviso(error.message);
}

// ---------------------------------------------------------------- cloning

bool TMvClientDataSet::IsCampoClonavel(const QString& pFieldName) const
{
    // A field is clonable unless its name matches an entry of m_camposNaoClonaveis according to
    // MesmoTexto.
    for (const QString& name : m_camposNaoClonaveis)
        if (MesmoTexto(name, pFieldName))
            return false;
    return true;
}

void TMvClientDataSet::ClonarRegistro()
{
    // Controls are disabled on this dataset and its nested ones, and m_clonando is set. The guard
    // undoes both, in reverse order, on every exit.
    disableControls();
    NestedDisableControls();
    m_clonando.store(true, std::memory_order_release);
    auto restore = qScopeGuard([this] {
        m_clonando.store(false, std::memory_order_release);
        NestedEnableControls();
        enableControls();
    });
    // The current key and bookmark are taken before cloning; the bookmark is used only to return
    // after a failure.
    const QVariant key = fieldByName(m_nomeCampoInc).value();
    const QByteArray source = bookmark();
    try {
        // A cursor of our own over the same rows, without this one's filter and index.
        DataSet clone;
        clone.setObjectName(objectName() + QStringLiteral("Clone"));
        clone.cloneCursor(*this);
        // When the key is not found in the clone, nothing is copied and no error is raised.
        if (clone.locate(m_nomeCampoInc, key, mv::data::LocateOptions{.caseInsensitive = true}))
            CopiarRegistros(&clone, this, false);
    } catch (...) {
        // Back to the record copied from; the copy's failure is the one that propagates.
        try {
            // Returns only from browse state and with a still valid bookmark. A failure here is
            // logged, so the copy's exception is the one that keeps propagating.
            if (!source.isEmpty() && state() == mv::data::DataSetState::Browse && bookmarkValid(source))
                gotoBookmark(source);
        } catch (const mv::Exception& e) {
            qCWarning(lcClientDataSet) << objectName() << "stays off the record copied from:" << e.message();
        }
        throw;
    }
}

// ---------------------------------------------------------------- controls

void TMvClientDataSet::NestedDisableControls()
{
    disableTree(*this);
}

void TMvClientDataSet::NestedEnableControls()
{
    enableTree(*this);
}

// ---------------------------------------------------------------- queries

QString TMvClientDataSet::selectPart() const
{
    // The lines of m_querySemFiltro joined by newlines. Empty gives "SELECT *", which every query
    // below extends with FROM and WHERE.
    const QString select = m_querySemFiltro.join(QLatin1Char('\n')).trimmed();
    return select.isEmpty() ? QStringLiteral("SELECT *") : select;
}

void TMvClientDataSet::reopenWith(const QString& commandText, int packetRecords)
{
    // Closed first, so the packet size and command text apply to the next open.
    close();
    setPacketRecords(packetRecords);
    setCommandText(commandText);
    open();
}

void TMvClientDataSet::OpenEmpty()
{
    // The query over the whole table, opened with a packet size of 0.
    reopenWith(selectPart() + QStringLiteral(" FROM ") + m_nomeTabela, 0);
}

void TMvClientDataSet::keyFirst()
{
    keyMove(KeyMove::First);
}

void TMvClientDataSet::keyPrior()
{
    keyMove(KeyMove::Prior);
}

void TMvClientDataSet::keyNext()
{
    keyMove(KeyMove::Next);
}

void TMvClientDataSet::keyLast()
{
    keyMove(KeyMove::Last);
}

void TMvClientDataSet::keyMove(KeyMove move)
{
    // A detail dataset only moves through the rows it has already loaded.
    if (IsDetailDataSet()) {
        switch (move) {
        case KeyMove::First: first(); break;
        case KeyMove::Prior: prior(); break;
        case KeyMove::Next: next(); break;
        case KeyMove::Last: last(); break;
        }
        return;
    }
    // Reloading drops the loaded rows: refuse rather than lose what was not applied.
    if (active() && (EmEdicao(state()) || changeCount() > 0))
        throw mv::EDatabaseError(
            objectName() + QStringLiteral(": grave ou cancele as alterações pendentes antes de mudar de registro."));

    // A closed dataset has no current key; it starts from the beginning.
    qint64 current = 0;
    if (active()) {
        // The key of the current row, or 0 when the dataset is empty.
        Field& key = fieldByName(m_nomeCampoInc);
        current = isEmpty() ? 0 : key.asLargeInt();
    }
    const QString s = selectPart();
    const QString& t = m_nomeTabela;
    const QString& k = m_nomeCampoInc;
    // The key is sent as a quoted literal: 10 becomes '10'.
    const QString v = QLatin1Char('\'') + QString::number(current) + QLatin1Char('\'');
    const QString f = m_filterText.trimmed();
    // The filter goes in parentheses so that a top-level "or" in it cannot widen the sub-select.
    const QString andF = f.isEmpty() ? QString() : QStringLiteral(" and (") + f + QLatin1Char(')');
    const QString whereF = f.isEmpty() ? QString() : QStringLiteral(" where (") + f + QLatin1Char(')');

    // With table CLIENTES, key ID, current 10 and filter ATIVO=1, Next gives "SELECT * FROM
    // CLIENTES WHERE CLIENTES.ID = ( SELECT TOP 1 CLIENTES.ID FROM CLIENTES WHERE (CLIENTES.ID >
    // '10') and (ATIVO=1) ORDER BY CLIENTES.ID)". Prior takes the top key below in descending
    // order; Last and First take the max and min of the filtered table. When no row qualifies, the
    // sub-select is empty and so is the dataset.
    QString sql;
    switch (move) {
    case KeyMove::Next:
        sql = s + QStringLiteral(" FROM ") + t + QStringLiteral(" WHERE ") + t + QLatin1Char('.') + k
              + QStringLiteral(" = ( SELECT TOP 1 ") + t + QLatin1Char('.') + k + QStringLiteral(" FROM ") + t
              + QStringLiteral(" WHERE (") + t + QLatin1Char('.') + k + QStringLiteral(" > ") + v + QLatin1Char(')')
              + andF + QStringLiteral(" ORDER BY ") + t + QLatin1Char('.') + k + QLatin1Char(')');
        break;
    case KeyMove::Prior:
        sql = s + QStringLiteral(" FROM ") + t + QStringLiteral(" WHERE ") + t + QLatin1Char('.') + k
              + QStringLiteral(" = ( select top 1 ") + k + QStringLiteral(" from ") + t + QStringLiteral(" where (") + k
              + QStringLiteral(" < ") + v + QLatin1Char(')') + andF + QStringLiteral(" order by ") + k
              + QStringLiteral(" desc)");
        break;
    case KeyMove::Last:
        sql = s + QStringLiteral(" from ") + t + QStringLiteral(" where ") + t + QLatin1Char('.') + k
              + QStringLiteral(" = (select max(T1.") + k + QStringLiteral(") from ") + t + QStringLiteral(" as T1")
              + whereF + QLatin1Char(')');
        break;
    case KeyMove::First:
        sql = s + QStringLiteral(" FROM ") + t + QStringLiteral(" WHERE ") + t + QLatin1Char('.') + k
              + QStringLiteral(" = ( select min(T1.") + k + QStringLiteral(") from ") + t + QStringLiteral(" as T1")
              + whereF + QStringLiteral(" )");
        break;
    }
    // One row per packet: the row the sub-select chose.
    reopenWith(sql, 1);
}

bool TMvClientDataSet::SelectByInc(int pIncremento)
{
    // A detail dataset searches its loaded rows instead of reloading.
    if (IsDetailDataSet())
        return locate(m_nomeCampoInc, pIncremento, mv::data::LocateOptions{.caseInsensitive = true});
    // Once with a key that never exists, then with the one wanted.
    for (const int key : {-1, pIncremento})
        reopenByInc(key);
    // True when the second query returned a row.
    return !isEmpty();
}

bool TMvClientDataSet::RecarregarPorInc(int pIncremento)
{
    // A detail dataset locates its row as SelectByInc does; the top level reloads once, without
    // the -1 query.
    if (IsDetailDataSet())
        return SelectByInc(pIncremento);
    reopenByInc(pIncremento);
    return !isEmpty();
}

void TMvClientDataSet::reopenByInc(int pIncremento)
{
    const QString sql = selectPart() + QStringLiteral(" from ") + m_nomeTabela + QStringLiteral(" where (")
                        + m_nomeTabela + QLatin1Char('.') + m_nomeCampoInc + QStringLiteral(" = :Incremento)");
    // The value is bound as an integer parameter to :Incremento, not written into the SQL text.
    mv::data::Param& p = paramByName(QStringLiteral("Incremento"));
    p.type = FieldType::Integer;
    p.value = pIncremento;
    reopenWith(sql, 1);
}

// ---------------------------------------------------------------- order numbers

bool TMvClientDataSet::isOrderingField(const QString& fieldName) const
{
    // The engine keeps no master-field range, so the ordering field is the last index field.
    const QStringList index = mv::data::splitFieldNames(indexFieldNames());
    // When ORDEM is the last of the index field names, only ORDEM qualifies, compared
    // case-insensitively after trimming.
    return !index.isEmpty() && index.last().compare(fieldName.trimmed(), Qt::CaseInsensitive) == 0;
}

void TMvClientDataSet::MoveRecordToPreviousPosition(const QString& pSequenceFieldName)
{
    swapOrderNumber(pSequenceFieldName, false);
}

void TMvClientDataSet::MoveRecordToNextPosition(const QString& pSequenceFieldName)
{
    swapOrderNumber(pSequenceFieldName, true);
}

void TMvClientDataSet::swapOrderNumber(const QString& fieldName, bool toNext)
{
    // Nothing happens on a closed dataset, for a field that is not the ordering field, or with
    // fewer than two rows.
    if (!active() || !isOrderingField(fieldName) || recordCount() <= 1)
        return;
    Field& field = fieldByName(fieldName);
    const int a = field.asInteger();
    // Only a disable made here is undone here, so a caller's own disable stays balanced.
    const bool disabledHere = !controlsDisabled();
    if (disabledHere)
        disableControls();
    auto enable = qScopeGuard([this, disabledHere] {
        if (disabledHere)
            enableControls();
    });
    // If next or prior leaves recNo unchanged, there is no neighbour to swap with; the guard still
    // restores controls on that return.
    const int from = recNo();
    toNext ? next() : prior();
    if (recNo() == from)
        return; // already the last (or first) row: no neighbour to swap with
    // Trace with the current row at a=3 and its next neighbour at b=4: the neighbour becomes -3,
    // the row at 3 becomes 4, the row at -3 becomes 3, and locating 4 puts the cursor back on the
    // row that moved.
    const int b = field.asInteger();
    // -A is a value no row uses, so the two rows never hold the same number in between.
    setOrderNumber(*this, field, -a);
    if (locate(fieldName, a))
        setOrderNumber(*this, field, b);
    if (locate(fieldName, -a))
        setOrderNumber(*this, field, a);
    locate(fieldName, b);
}
