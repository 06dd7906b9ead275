#pragma once
// The drawing-revision dialog: the revisions the server found for a drawing (an in-memory table
// text), one of which the user picks for the import of its process composition. The choice is
// taken by "&OK", Enter in the grid or a double click on a row; Esc cancels.

#include "UFMDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TMvGrid;
namespace mv::data {
class DataSet;
class DataSource;
} // namespace mv::data

class TFMDialogoRevisaoDesenhos : public TFMDialog {
    Q_OBJECT
public:
    explicit TFMDialogoRevisaoDesenhos(QWidget* AOwner = nullptr);

    QLabel* lblMensagem;
    mv::data::DataSet* MemoryTable;
    mv::data::DataSource* dsMemoryTable;
    TMvGrid* grdRevisoes;
    QCheckBox* chkHorasRealizadas;
    QPushButton* btnOK;

    /// Loads the revisions text; true when it holds a row. A text that cannot be read, or has
    /// fewer than seven columns, raises EInformationException "A lista de revisões recebida do
    /// servidor é inválida.".
    bool ShowRevisions(const QString& AData);
    /// Shows the dialog modally for that drawing (every "{{DESENHO}}" of the label replaced).
    int ShowModal(const QString& ANumeroDesenho);

    const QString& Revisao() const { return FRevision; }
    bool HorasRealizadasAsPrevistas() const { return FHorasRealizadasAsPrevistas; }
    const QString& CodigoOSCompleto() const { return FCodigoOSCompleto; }
    int QTDEPecas() const { return FQtdePecas; }

    /// Takes the current row as the choice (the first, third and seventh columns).
    void SelecionarRevisao();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormShow() override;

private:
    QString FRevision;
    bool FHorasRealizadasAsPrevistas = false;
    QString FNumeroDesenho;
    QString FCodigoOSCompleto;
    int FQtdePecas = 0;
    QString FMensagem;
};
