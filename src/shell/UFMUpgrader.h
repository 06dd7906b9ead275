#pragma once
// The update dialog of the start-up: it runs the upgrader against the installation's upgrade
// site and shows its phases; it closes when the upgrader finishes or fails, never on Esc. After a
// hand-over to the replacement script it ends with mrEntregue, and the program must end.

#include "UFMThemed.h"

class QLabel;
class QProgressBar;
class TMvAutoUpgrader;

namespace mv {
class BusyIndicator;
}

class TFMUpgrader : public TFMThemed {
    Q_OBJECT
public:
    /// The dialog's result after a hand-over.
    static constexpr int mrEntregue = 100;

    explicit TFMUpgrader(QWidget* AOwner = nullptr);
    ~TFMUpgrader() override;

    QLabel* imgWait;
    QLabel* Details;
    mv::BusyIndicator* ActivityIndicator;
    QProgressBar* ProgressBar;
    TMvAutoUpgrader* AutoUpgrader;

    void AutoUpgraderWork(int AWorkAction, int pProgressPos, int pProgressCount);
    void AutoUpgraderError();

    /// Esc and the window's close do nothing: only the upgrader ends the dialog.
    void reject() override {}

protected:
    void FormShow() override;
    bool EscFecha() const override { return false; }

private:
    void MostrarProcessando();
    void MostrarMensagem(const QString& pTexto);
    void MostrarProgresso(const QString& pTexto, int pPosicao, int pTotal);
    void AtualizarTela();
    void Encerrar();
};
