#pragma once
// The program's in-memory table: the engine's dataset with a link to a mirror client dataset and
// the copies of one row, or of all rows, between the two. A mode says on which side a change
// started, so a row copied across is never copied back.
//
// Rows are matched on the whole order code (COD_OS_COMPLETO), never on a prefix. The fields of
// the table are walked by position and paired by name; calculated fields are never copied, a
// blob always is, any other field only when its value differs. Values between a text and a number
// field cross with one fixed convention (a point or a comma on the way in, the shortest exact
// decimal with a point on the way out), never through the locale. A failed copy cancels the row it
// was editing and enables again the controls it disabled.

#include "DataSet.h"

#include <QString>
#include <vector>

class TMvClientDataSet;

enum TTypeOP { tpInsert, tpEdit, tpDelete, tpInsertAll, tpNone };

enum TTypeModoAtual {
    tpNormalMode,
    tpLoadingMode,
    tpInsertModeDataSet,
    tpEditModeDataset,
    tpDeleteModeDataSet,
    tpInsertModeMemTable,
    tpEditModeMemTable,
    tpDeleteModeMemTable
};

class TFDMemTable : public mv::data::DataSet {
    Q_OBJECT
public:
    static inline const QString KeyField = QStringLiteral("cod_os_completo");

    explicit TFDMemTable(QObject* parent = nullptr);

    bool MirrorMode() const { return m_mirrorMode; }
    void setMirrorMode(bool value) { m_mirrorMode = value; }
    TTypeModoAtual ModoAtual() const { return m_modoAtual; }
    void setModoAtual(TTypeModoAtual value) { m_modoAtual = value; }
    const QString& CodigoEtapaParaDeletar() const { return m_codigoEtapaParaDeletar; }
    void setCodigoEtapaParaDeletar(const QString& value) { m_codigoEtapaParaDeletar = value; }
    TMvClientDataSet* MirrorTable() const { return m_mirror; }

    /// Links the mirror (nullptr is ignored).
    void SetMirrorTable(TMvClientDataSet* pDataSet);
    /// Copies from DataSet (the mirror) into this table.
    void AtualizarDadosMemTable(TMvClientDataSet* DataSet, TTypeOP pTypeOp);
    /// Copies into this table only the rows of DataSet whose values differ, when both hold the
    /// same orders in the same order; the table ends on its first row, as after tpInsertAll. False,
    /// with nothing changed, when the orders are not the same (the caller reloads them all).
    bool AtualizarAlteradas(TMvClientDataSet* DataSet);
    /// Copies from this table into the mirror.
    void AtualizarDadosDataSet(TTypeOP pTypeOp);
    void MirrorDataSetEnableControls(bool pEnableControls);
    void MirrorTableSetEnableControls(bool pEnableControls) { MirrorDataSetEnableControls(pEnableControls); }
    void MemTableEnableControls(bool pEnableControls);
    /// Empties the table (close, create, open); only with a mirror linked.
    void LimparRegistros();

    /// A batch of appends: the table's views hear of it once, at the end.
    void BeginBatch();
    void EndBatch();

    /// The value of `source` as `target` keeps it (text and numbers by the fixed convention).
    static QVariant convertForField(const QVariant& value, const mv::data::Field& source, const mv::data::Field& target);
    /// The fields copied between `from` and `to`: this table's data fields, paired by name
    /// (throws mv::EFieldNotFound when either lacks one).
    struct FieldPair {
        mv::data::Field* source;
        mv::data::Field* target;
    };
    static std::vector<FieldPair> pairFields(const mv::data::DataSet& table, mv::data::DataSet& from,
                                             mv::data::DataSet& to);
    /// Copies the current row of each pair's source into its target's (by the rule above).
    static void copyFields(const std::vector<FieldPair>& pairs);

private:
    /// Exact, whole-value match; an empty code finds nothing.
    static bool locateCode(mv::data::DataSet& dataSet, const QString& code);

    bool m_mirrorMode = false;
    TMvClientDataSet* m_mirror = nullptr;
    TTypeModoAtual m_modoAtual = tpNormalMode;
    QString m_codigoEtapaParaDeletar;
    int m_batch = 0;
};
