#pragma once
// The base of the search dialogs: the value edit with its search action, the result grid and
// the tabs of criteria; Ok and Cancel run through the actions acnOk and acnCancelar.

#include "UFMDialogOkCancel.h"
#include "Zarvik.Melvane.Dialogs.h"

class QLineEdit;
class QPushButton;
class TMvGrid;
class TMvGridDBTableView;

class TFMPesquisa : public TFMDialogOkCancel {
    Q_OBJECT
public:
    explicit TFMPesquisa(QWidget* AOwner = nullptr);

    QLineEdit* edtPesquisa;
    QPushButton* btnPesquisar;
    QAction* acnPesquisar;
    QAction* acnOk;
    QAction* acnCancelar;
    TMvGrid* grdPesquisa;
    TMvGridDBTableView* grdPesquisaDBTableView;
    mv::LayoutGroup* grpTab;
    /// The window caption given by the caller (blank: the header title).
    QString FTituloTela;

    /// Columns for the result fields (once), fitted to their content; the first one shown or not.
    virtual void ConfigurarColunas(TMvGridDBTableView* AView, bool AExibirPrimeira);

protected:
    virtual void acnPesquisarExecute() {}
    virtual void acnOkExecute() { setModalResult(mrOk); }
    virtual void acnCancelarExecute() { setModalResult(mrCancel); }
    /// Esc cancels; Enter searches from the value edit and confirms elsewhere.
    virtual void FormKeyPress(QKeyEvent* Key);
    void FormShow() override;

    void keyPressEvent(QKeyEvent* event) override;
};
