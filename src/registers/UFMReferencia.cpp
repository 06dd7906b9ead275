/*
 * Builds the reference-group register. A master dataset over TGRUPO_REFERENCIA has a required NOME
 * of up to 150 characters. A detail dataset of TREFERENCIA rows is tied to it through
 * COD_GRUPO_REFERENCIA and edited in a grid under the group's code and name editors.
 */
#include "UFMReferencia.h"

#include "Field.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Grid.h"

using mv::data::FieldType;

TFMReferencia::TFMReferencia(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMReferencia"));
    setWindowTitle(QStringLiteral("Referências"));
    DeclararCadastro(*this, QStringLiteral("TSMReferencia"), QStringLiteral("TGRUPO_REFERENCIA"),
                     QStringLiteral("SELECT * FROM TGRUPO_REFERENCIA"));
    DeclararCampo(*cdsCadastro, QStringLiteral("NOME"), FieldType::String, QStringLiteral("Nome do grupo"), 150, true);
    setMenssagemExcluir(MensagemExcluirPadrao);
    const TDetalheNomes referencias = DeclararDetalheNomes(*this, QStringLiteral("cdsReferencia"), QStringLiteral("qryReferencia"),
                                                           QStringLiteral("TREFERENCIA"), QStringLiteral("COD_GRUPO_REFERENCIA"),
                                                           QStringLiteral("grdReferencia"));
    cdsReferencia = referencias.Dados;
    // The detail rows are indexed by the same group key that links them to the master row.
    cdsReferencia->setIndexFieldNames(QStringLiteral("COD_GRUPO_REFERENCIA"));
    dscReferencia = referencias.Fonte;
    grdReferencia = referencias.Grade;

    mv::LayoutGroup* dados = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpDados"));
    edtCodigo = AdicionarCodigo(dados, dscCadastro);
    edtNome = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("NOME"), QStringLiteral("Nome do grupo"), QStringLiteral("edtNome"));
    AdicionarGrade(LayoutControlGroup_Root, QStringLiteral("Referências"), grdReferencia, QStringLiteral("lyiReferencia"));
}

void TFMReferencia::Novo()
{
    TFMDBMdiChild::Novo();
    // This runs after the inherited new record has started, so the cursor lands on the empty name
    // of the new group.
    edtNome->setFocus();
}
