#pragma once
// The employees: the TFUNCION record in four tabs (general data with the shift and the photo,
// the shop-floor device's profile and password, the six planned breaks, the attachments), with
// the employee-shift look-up. A copy starts without an identification, badge card or device
// password, so it cannot be saved as a second holder of the first one's.

#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBEdit.h"
#include "DBImage.h"
#include "DBTimeEdit.h"
#include "UFMDBMdiChild.h"

#include <array>

class QPushButton;
class TMvAnexo;

class TFMFuncionario : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMFuncionario(QWidget* AOwner = nullptr);

    inline static const QString FiltroImagens = QStringLiteral(
        "Todos (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.ico)|*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.ico|"
        "GIF Image (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG Image File (*.jpg)|*.jpg|"
        "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|TIFF Images (*.tif)|*.tif|TIFF Images (*.tiff)|*.tiff|"
        "Icons (*.ico)|*.ico");

    TMvClientDataSet* cdsTFUNCION_ANEXO;
    /// The employee shifts (TTURNOMQ with CONTROLETURNO 2) the look-up offers.
    TMvClientDataSet* cdsPesquisaTurno;

    mv::LayoutGroup* grpAbas;
    mv::LayoutGroup* tabGeral;
    mv::LayoutGroup* tabLumbra;
    mv::LayoutGroup* tabParadaProgramada;
    mv::LayoutGroup* tabAnexos;

    mv::DBEdit* edtCodigo;
    mv::DBEdit* edtCodIntegracao;
    mv::DBEdit* edtCodLumbraCard;
    mv::DBCheckBox* chkInativo;
    mv::DBEdit* edtNome;
    mv::DBEdit* edtIdentificacao;
    mv::DBEdit* edtApelido;
    mv::DBEdit* edtCargo;
    mv::DBButtonEdit* edtTurno;
    mv::DBImage* imgFoto;
    QPushButton* btnCarregarImagem;
    QPushButton* btnLimparImagem;

    mv::DBCheckBox* chkExibirPesquisa;
    mv::DBCheckBox* chkSupervisor;
    mv::DBCheckBox* chkCoordenador;
    mv::DBCheckBox* chkPlus;
    mv::DBCheckBox* chkPreSet;
    mv::DBCheckBox* chkAgrupado;
    mv::DBEdit* edtSenha;
    QPushButton* btnLimparSenha;

    /// PARADA1_INI, PARADA1_FIM ... PARADA6_FIM.
    std::array<mv::DBTimeEdit*, 12> tmeParadas{};

    TMvAnexo* pnlAnexos;

    QAction* actExecutarPesquisaTurno;
    QAction* actCarregarImagem;
    QAction* actLimparImagem;
    QAction* actLimparSenha;

    void Novo() override;
    void CamposPesquisa(QString& pCampos) override
    {
        pCampos = QStringLiteral("APELIDO,NOME,INDENTIFICACAO,CARGO,DESC_TURNO_FUNC");
    }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Funcionários"); }

    /// The shift look-up: true when a shift was chosen (the row is then editing and holds it).
    bool PesquisarTurno();
    /// A picture file chosen by the user into FOTO, the row put into edit first.
    void CarregarImagem();
    /// Empties FOTO after the user confirms; asks nothing when there is no photo.
    void LimparImagem();
    /// Puts the row into edit and empties the device password.
    void LimparSenha();

protected:
    /// The search of this window hides the code column.
    void FormCreate() override;

private:
    void EditarSeNecessario();
};
