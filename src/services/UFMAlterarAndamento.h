#pragma once
// The time-log correction dialog: the start, end and machine of the focused row of the editor's
// time logs. Ok checks the boxes, stores the log's total hours on the server at once, has the
// server recompute the process's realized hours and posts the log once more, so that the
// editor's own apply sees it; a failure shows its message and keeps the dialog open. Cancel
// drops every pending change of the logs.

#include "UFMDialogOkCancel.h"

#include <QDate>
#include <QTime>

class QKeyEvent;
class QLineEdit;
class TMvClientDataSet;
namespace mv {
class DBDateEdit;
class DBEdit;
class DBTimeEdit;
namespace data {
class DataSet;
class DataSource;
} // namespace data
} // namespace mv

/// Total hours of a log: the hours between the dates plus the span of the times, or less the span
/// when the start time is after the end on a later day; the span in hours rounded to 4 places.
double TotalHorasApontamento(const QDate& pData, const QTime& pInicio, const QDate& pDataFim, const QTime& pFim);

class TFMAlterarAndamento : public TFMDialogOkCancel {
    Q_OBJECT
public:
    TFMAlterarAndamento(TMvClientDataSet* pCdsAndamento, mv::data::DataSet* pCdsHsRealizadas, TMvClientDataSet* pCdsRecurso,
                        QWidget* AOwner = nullptr);

    TMvClientDataSet* cdsAndamento;
    mv::data::DataSet* cdsHsRealizadas;
    TMvClientDataSet* cdsRecurso;
    mv::data::DataSource* dsAndamento;

    mv::DBEdit* edtOS;
    mv::DBDateEdit* edtDataInicio;
    mv::DBTimeEdit* edtHoraInicio;
    mv::DBDateEdit* edtDataFim;
    mv::DBTimeEdit* edtHoraFim;
    mv::DBEdit* edtFuncionario;
    QLineEdit* edtCodMaquina;
    mv::DBEdit* edtMaquina;
    mv::DBEdit* edtTipoMaquina;

    /// The machine search "Máquinas"; on a choice the log takes the machine.
    void PesquisarMaquina();
    /// Enter in the code box: looks the typed code up.
    void LocalizarMaquina();

    void accept() override;
    void reject() override;

    /// The look-ups and the search go through this dataset, on the machines' provider, so that
    /// the editor's own machines list keeps its rows.
    TMvClientDataSet* cdsMaquina;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Enter outside the code box confirms.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Validar();
    void AtribuirMaquina(const QVariant& codigo, const QVariant& nome, const QVariant& codTipo, const QVariant& tipo);
    void LimparMaquina();
    void AtualizarHorasRealizadas();

    QString FCodBarr;
    int FCodEmpresa = 0;
};
