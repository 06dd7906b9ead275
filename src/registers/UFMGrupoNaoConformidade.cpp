/*
 * Builds the non-conformity group window: the TNAO_CONFORMIDADE register, and below it a grid of
 * its TNAO_CONFORMIDADEDET rows linked by COD_NAO_CONFORMIDADE. DeclararDetalheNomes returns the
 * detail's data set, source and grid together, and the constructor copies them into members before
 * placing the grid.
 */
#include "UFMGrupoNaoConformidade.h"

#include "Field.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Grid.h"

using mv::data::FieldType;

TFMGrupoNaoConformidade::TFMGrupoNaoConformidade(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMGrupoNaoConformidade"));
    setWindowTitle(QStringLiteral("Grupo não conformidade"));
    DeclararCadastro(*this, QStringLiteral("TSMNaoConformidade"), QStringLiteral("TNAO_CONFORMIDADE"),
                     QStringLiteral("SELECT * FROM TNAO_CONFORMIDADE"));
    DeclararCampo(*cdsCadastro, QStringLiteral("NOME"), FieldType::String, QStringLiteral("Nome do gurpo"), 150, true);
    setMenssagemExcluir(MensagemExcluirPadrao);
    const TDetalheNomes conformidades = DeclararDetalheNomes(*this, QStringLiteral("cdsNaoConformidade"), QStringLiteral("qryNaoConformidade"),
                                                           QStringLiteral("TNAO_CONFORMIDADEDET"), QStringLiteral("COD_NAO_CONFORMIDADE"),
                                                           QStringLiteral("grdConformidade"));
    cdsNaoConformidade = conformidades.Dados;
    dscNaoConformidade = conformidades.Fonte;
    grdConformidade = conformidades.Grade;

    mv::LayoutGroup* dados = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpDados"));
    edtCodigo = AdicionarCodigo(dados, dscCadastro);
    edtNome = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("NOME"), QStringLiteral("Nome do gurpo"), QStringLiteral("edtNome"));
    // The grid is added to the root after the data group, so it sits under the code and the name.
    AdicionarGrade(LayoutControlGroup_Root, QStringLiteral("Não conformidades"), grdConformidade, QStringLiteral("lyiConformidade"));
}

void TFMGrupoNaoConformidade::Novo()
{
    TFMDBMdiChild::Novo();
    // After the base class starts the new row, focus moves to the name, the only typed field above
    // the grid.
    edtNome->setFocus();
}
