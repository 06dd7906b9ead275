#pragma once
// The company's general settings (TCFG_SER) with its planning queues and relevant-event settings:
// the planning engine, the outsourced services' lead times, the shop-floor terminals and their
// fourth task line, and the additional fields of services and time logs. Administrators only.
// The outsourced sub-groups are saved by their own apply, after the settings row.

#include "UFMDBMdiChildConfig.h"

#include <QList>

class TMvGrid;
class QTabWidget;

namespace mv {
class DBButtonEdit;
class DBComboBox;
class DBEdit;
class DBMemo;
} // namespace mv

class TFMConfiguracao : public TFMDBMdiChildConfig {
    Q_OBJECT
public:
    explicit TFMConfiguracao(QWidget* AOwner = nullptr);
    ~TFMConfiguracao() override;

    inline static const QString MensagemAtencao =
        QStringLiteral("ATENÇÃO!\r\rTodas as configurações atuais serão perdidas. Deseja realmente continuar?");
    inline static const QString MensagemImportar = QStringLiteral("Deseja importar tipos de serviços?");
    inline static const QString MensagemLinhaTarefa =
        QStringLiteral("Erro ao ler o Grid dos Campos Adicionais do ZarvikLumbra. Detalhes: ");

    TMvClientDataSet* cdsFilasDDO = nullptr;
    TMvClientDataSet* cdsFatosRelevantes = nullptr;
    TMvClientDataSet* cdsServicoTerceiros = nullptr;
    TMvClientDataSet* cdsGrupoRecurso = nullptr;
    TMvClientDataSet* cdsReferencia = nullptr;
    mv::data::DataSet* MemTbCamposAdicOS = nullptr;
    mv::data::DataSet* MemTbGridCamposAdic = nullptr;
    mv::data::DataSource* dsFilasDDO = nullptr;
    mv::data::DataSource* dsFatosRelevantes = nullptr;
    mv::data::DataSource* dsServicoTerceiros = nullptr;
    mv::data::DataSource* dsGridCamposAdic = nullptr;

    mv::LayoutGroup* grpAbas = nullptr;
    TMvGrid* grdFilasDDO = nullptr;
    TMvGrid* grdServicoTerceiros = nullptr;
    TMvGrid* grdFatosRelevantes = nullptr;
    TMvGrid* grdLinhaTarefa = nullptr;
    mv::DBButtonEdit* edtMotParSetup = nullptr;
    mv::DBButtonEdit* edtMotParSemJust = nullptr;

    QAction* acnConfigServicos = nullptr;
    QAction* acnConfigPallix = nullptr;
    QAction* acnFilasDDO_ImportarTiposServico = nullptr;
    QAction* acnFilasDDO_ApagarConfiguracoesAtuais = nullptr;
    QAction* acnFilasDDO_Sobe = nullptr;
    QAction* acnFilasDDO_Desce = nullptr;
    QAction* acnFatosRelevantes_InserirPadroes = nullptr;
    QAction* acnRecursoSetupPesquisa = nullptr;
    QAction* acnRecursoMotParSemJust = nullptr;

    void Gravar() override;
    void Cancelar() override;
    /// The base refresh, then the task-line grid and the fields' visibility again.
    void Atualizar() override;
    void AtualizarEstadoAcoes() override;

    void CarregarCamposOS();
    void CarregarGridLinhaTarefa();
    /// Builds LUMBRA_TAREFA_LINHA4 from the task-line grid; validated, a bad row or line shows
    /// its message and leaves the stored line as it is (false).
    bool MontarLinhaTarefa(bool pValidar);
    /// Field N (1 to 15) after its name or type changed, while editing.
    void cbTipoCampoFocusChanged(int N);
    /// Shows the list or group item of each field 1 to 15 by its type.
    void AtualizarVisibilidadeCampos();

    bool PesquisarMotivoSetup(const QString& pCondicao);
    bool PesquisarMotivoSemJustificativa(const QString& pCondicao);
    bool PesquisarGrupoReferencia(int N);

protected:
    void afterConstruction() override;
    void FormShow() override;
    bool FormCloseQuery() override;
    void dscCadastroDataChange() override;

private:
    void CriarAbaConfiguracao(mv::LayoutGroup* pAba);
    void CriarAbaFilas(mv::LayoutGroup* pAba);
    void CriarAbaFatos(mv::LayoutGroup* pAba);
    void CriarAbaLumbra(mv::LayoutGroup* pAba);
    void CriarCamposAdicionais(mv::LayoutGroup* pAba, int pPrimeiro, int pUltimo);
    void ExecutarMetodoConfiguracao(const QString& pMetodo);
    void ServidorApagarOuImportar(const QString& pPergunta, const QString& pMetodo);
    void TextoMotivoDigitado(mv::DBButtonEdit* pEditor, bool pSetup);
    bool PesquisarMotivo(const QString& pCondicao, const QString& pTitulo, const char16_t* pCodigo, const char16_t* pDescricao);
    bool ServicoTerceirosPendente() const;
    void AbrirServicoTerceiros();

    bool FCarregandoLinha = false;
    bool FServicoTerceirosAberto = false;
};
