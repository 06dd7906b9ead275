#pragma once
// The exception days: sets of dated periods in which a shift's plan does not hold (the shop is
// unavailable, or available outside it). Lines are numbered within their set. A set or a line
// the indicator engine has already used is neither changed nor deleted: only the refused change
// is undone, the other pending lines stay as typed. "Duplicar" copies the set on the server.

#include "DBCheckBox.h"
#include "DBEdit.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "DBRadioGroup.h"
#include "UFMDBMdiChild.h"

#include <optional>

class TMvGrid;

class TFMDiasExcecao : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMDiasExcecao(QWidget* AOwner = nullptr);

    inline static const QString MensagemDatas = QStringLiteral("A data de inicio não pode ser maior que a data fim!");

    TMvClientDataSet* cdsDiaExcecaoDet;
    mv::data::DataSource* dscDiaExcecaoDet;
    /// The shifts of the look-up box.
    TMvClientDataSet* cdsTurno;
    mv::data::DataSource* dscTurno;

    mv::DBEdit* edtCodigo;
    mv::DBEdit* edtDescricao;
    mv::DBLookupComboBox* lcbTurno;
    mv::DBRadioGroup* rgpTipoExcecao;
    mv::DBCheckBox* chkInativo;
    mv::DBMemo* mmoObs;
    TMvGrid* grdDiaExcecaoDet;

    /// Uses of the set in OEE calculations; nullopt when the server could not tell (shown).
    std::optional<qint64> ContarUsoOEE();
    /// Uses of the current line.
    std::optional<qint64> ContarUsoOEELinha();
    void DuplicarDiaExcecao();

    void Novo() override;
    void Editar() override;
    void Excluir(const QString& pMensagem) override;
    void Duplicar() override { DuplicarDiaExcecao(); }
    void CamposPesquisa(QString& pCampos) override { pCampos = QStringLiteral(" CODIGO, DESCRICAO, TIPO_EXCECAO, INATIVO"); }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Dia de Exceção"); }

protected:
    void FormShow() override;

private:
    /// The line's code: one above every line of the set, those deleted in this edit included.
    int ProximaLinha() const;
    void VerificarDatas(const mv::data::DataSet& pLinhas, int pLinha) const;
    bool LinhaNoServidor() const;

    int FMaiorLinhaExcluida = 0;
};
