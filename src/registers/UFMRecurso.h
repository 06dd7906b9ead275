#pragma once
// The resources (machines and work centres): a new one starts from the choice of its group;
// group and machine shift are chosen by their ellipsis or by typing part of the name. A
// sensorised resource needs its shift and serial, and the sensor is bound only when the row will
// save. A copy must get a new name; a resource that production processes use is not deleted.

#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBDateEdit.h"
#include "DBEdit.h"
#include "DBMemo.h"
#include "DBSpinEdit.h"
#include "DBTimeEdit.h"
#include "UFMDBMdiChild.h"

class TFMRecurso : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMRecurso(QWidget* AOwner = nullptr);

    inline static const QString MensagemTerceiros = QStringLiteral("Não é possivel excluir o SERVIÇO DE TERCEIROS");

    /// Active resource groups other than the outsourced-service group.
    TMvClientDataSet* cdsGrupoRecurso;
    /// Machine shifts.
    TMvClientDataSet* cdsTurnoMaquina;

    mv::DBEdit* edtCodigo;
    mv::DBEdit* edtNome;
    mv::DBCheckBox* chkInativo;
    mv::DBEdit* edtCodIntegracao;
    mv::DBEdit* edtCodLeitor;
    mv::DBEdit* edtAnoFabricacao;
    mv::DBDateEdit* dteUltimaManutencao;
    mv::DBButtonEdit* edtGrupoRecurso;
    mv::LayoutGroup* grpGrupo;
    mv::DBCheckBox* chkExecutaVariosServicos;
    mv::DBCheckBox* chkInformarGrupo;
    mv::DBCheckBox* chkNaoFecharApontamentos;
    mv::DBCheckBox* chkSensorizada;
    mv::DBEdit* edtSerialSensor;
    mv::DBButtonEdit* edtTurno;
    mv::DBCheckBox* chkDesassistida = nullptr;
    mv::DBTimeEdit* tmeNaoContaParada;
    mv::DBTimeEdit* tmeMinimoPergParada;
    mv::DBCheckBox* chkAguardarOpAnterior;
    mv::DBCheckBox* chkDependenciaOrdens;
    mv::DBCheckBox* chkInicioMaisCedo;
    mv::DBCheckBox* chkFatoRelevante;
    mv::DBSpinEdit* speLimiteOperacoes;
    mv::DBMemo* mmoObs;

    QAction* actPesquisarGrupo;
    QAction* actPesquisarTurno;

    /// Set after a duplication, cleared on every save: the copy must get a new name.
    bool xDuplicar = false;

    void Novo() override;
    void Editar() override;
    void Duplicar() override;
    void Gravar() override;
    void Excluir(const QString& pMensagem) override;
    void AtualizarEstadoAcoes() override;
    void CamposPesquisa(QString& pCampos) override
    {
        pCampos = QStringLiteral(" CODIGO, NOME,COD_TP_MAQUINA,TIPO_MAQUINA ,  COD_INTEGRACAO ");
    }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Recursos"); }
    void DescricaoPesquisa(QString& pDescricao) override
    {
        pDescricao = QStringLiteral("Selecione o Grupo de Recursos ao qual pertencerá o novo Recurso");
    }

    bool PesquisarGrupoRecurso(const QString& pPredicado);
    bool PesquisarTurno(const QString& pPredicado);
    /// True when processes use the resource (the refusal already shown).
    bool SituacaoRecurso();
    /// False when another resource has the name (shown).
    bool ValidarNomeRecurso();

protected:
    void dscCadastroDataChange() override;

private:
    void VincularSensor();
    bool PassaraNasVerificacoes() const;
};
