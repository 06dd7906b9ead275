#pragma once
// The resource groups (TTP_MAQU rows that are not stop reasons) with the list of their
// resources, own and alternative. While a group is edited, resources are added to it through
// the "Novo" dialog and taken out with "Excluir"; the outsourced-service group is left alone.
// A group that processes use, or that still has resources, is not deleted.

#include "DBCheckBox.h"
#include "DBEdit.h"
#include "UFMDBMdiChild.h"

#include <functional>
#include <optional>

class TMvGrid;

class TFMGrupoRecurso : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMGrupoRecurso(QWidget* AOwner = nullptr);

    inline static const QString NomeTerceiros = QStringLiteral("SERVIÇO DE TERCEIROS");

    /// The group's resources: COD_EMPRESA, COD_TP_MAQUINA (the listed group), CODIGO, NOME.
    TMvClientDataSet* cdsRecurso;
    mv::data::DataSource* dscRecurso;

    mv::DBEdit* edtCodigo;
    mv::DBEdit* edtTipo;
    mv::DBCheckBox* chkInativo;
    mv::DBCheckBox* chkFatoRelevante;
    mv::DBCheckBox* chkApontamentoPorPeca;
    mv::DBEdit* edtCodIntegracao;
    TMvGrid* grdRecurso;

    /// In place of the add dialog for group (code, name), when set: true stands for Ok.
    std::function<bool(int pCodigo, const QString& pNome)> AbrirRecursoNovo;

    /// The list's "Novo" or "Excluir", by the button's hint.
    void ExecutarBotaoRecursos(const QString& pHint);
    /// False, after the warning, for the outsourced-service group.
    bool VerificarServicoTerceiros();
    std::optional<qint64> ContarRecursosAssociados();
    /// Reopens the list on the current group.
    void AtualizarRecursos();

    void Excluir(const QString& pMensagem) override;
    void AtualizarEstadoAcoes() override;
    void CamposPesquisa(QString& pCampos) override { pCampos = QStringLiteral(" CODIGO,TIPO,INATIVO,COD_INTEGRACAO"); }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Grupo de Recurso"); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void NovoRecurso();
    void ExcluirRecurso();
};
