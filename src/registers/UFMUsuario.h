#pragma once
// The users: an administrator keeps every account; anyone else sees and edits only his own row
// and never his rights. A new account gets its first password here (only its digest is
// written); later passwords change through the password dialog. The window always opens on the
// logged user's own row.

#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBEdit.h"
#include "DBImage.h"
#include "UFMDBMdiChild.h"

#include <functional>

class QPushButton;
namespace mv {
class UpperCaseLineEdit;
}

class TFMUsuario : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMUsuario(QWidget* AOwner = nullptr);

    /// Opens the password dialog (owner, whose password, who is logged in, the stored digest);
    /// the program sets it, the dialog living in the shell.
    inline static std::function<void(QWidget*, const QString&, const QString&, const QString&)> AbrirAlterarSenha;

    TMvClientDataSet* cdsDepartamento;

    mv::DBEdit* edtCodigo;
    mv::DBEdit* edtNome;
    mv::DBEdit* edtNomeCompleto;
    mv::DBEdit* edtEmail;
    mv::DBCheckBox* chkInativo;
    mv::DBCheckBox* chkAdministrador = nullptr;
    mv::DBCheckBox* chkAcesso;
    mv::DBButtonEdit* edtDepartamento;
    mv::DBButtonEdit* edtChaveApi;
    mv::DBImage* imgFoto;
    mv::UpperCaseLineEdit* edtSenha = nullptr;
    mv::UpperCaseLineEdit* edtConfirmacao;
    mv::LayoutItem* lyiSenha;
    mv::LayoutItem* lyiConfirmacao;
    mv::RibbonBar* barUtilidades;

    QAction* acnAlterarSenha;
    QAction* actPesquisarDepartamento;
    QAction* actGerarChaveApi;
    QAction* actCarregarImagem;
    QAction* actLimparImagem;

    bool Adm() const { return FAdm; }
    void HabilitarSenha(bool pHabilitar);
    bool SenhaHabilitada() const;
    bool TemAcesso() const;

    void Novo() override;
    void Editar() override;
    void Cancelar() override;
    void Gravar() override;
    void AtualizarEstadoAcoes() override;
    void CamposPesquisa(QString& pCampos) override { pCampos = QStringLiteral("NOME,NOME_COMPLETO,EMAIL,DEPARTAMENTO, ACESSO_ZARVIK_MELVANE"); }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Usuários"); }

    bool PesquisarDepartamento(const QString& pPredicado);
    void GerarChaveApi();
    void AlterarSenha();

protected:
    void afterConstruction() override;
    void dscCadastroDataChange() override;
    void FormCreate() override { ExibirCampoCodigoPesquisa = false; }

private:
    void ValidarAcesso();
    void ValidarAcessoNovoUsuario();
    void Aviso(const QString& pTexto);
    void OcultarAcoesRestritas();

    bool FAdm = false;
    QString FNomeLogado;
    bool xVerifica_Novo_Registro = false;
    QVariant FDepartamentoEscolhido;
    bool FSenhaHabilitada = false;
    mv::data::DataSetState FUltimoEstado = mv::data::DataSetState::Inactive;
};
