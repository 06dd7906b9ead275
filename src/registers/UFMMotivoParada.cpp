/*
 * Maintains stop reasons, the TTP_MAQU rows with MOTIVO_PARADA 1, as a plain single-record
 * register with a name, a card code and an inactive flag.
 */
#include "UFMMotivoParada.h"

#include "Field.h"
#include "Zarvik.Melvane.Cadastro.h"

using mv::data::FieldType;

TFMMotivoParada::TFMMotivoParada(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMMotivoParada"));
    setWindowTitle(QStringLiteral("Motivos de Parada"));
    DeclararCadastro(*this, QStringLiteral("TSMMotivoParada"), QStringLiteral("TTP_MAQU"), QStringLiteral("select * from TTP_MAQU"));
    // coalesce counts a null MOTIVO_PARADA as 0, so such rows are treated as resource groups and
    // are not shown here.
    cdsCadastro->setFilterText(QStringLiteral("(coalesce(MOTIVO_PARADA,0)=1)"));
    DeclararCampo(*cdsCadastro, QStringLiteral("TIPO"), FieldType::String, QStringLiteral("Nome*"), 50, true);
    DeclararCampo(*cdsCadastro, QStringLiteral("COD_LUMBRA_CARD"), FieldType::String, QStringLiteral("Código Cartão"), 30);
    DeclararCampo(*cdsCadastro, QStringLiteral("INATIVO"), FieldType::Integer, QStringLiteral("Inativo"));
    // A new record gets MOTIVO_PARADA 1 so that it matches the filter above.
    cdsCadastro->events.onNewRecord = [](mv::data::DataSet& ds) { ds.fieldByName(u"MOTIVO_PARADA").setAsInteger(1); };
    setMenssagemExcluir(MensagemExcluirPadrao);

    mv::LayoutGroup* dados = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpDados"));
    edtCodigo = AdicionarCodigo(dados, dscCadastro);
    edtTipo = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("TIPO"), QStringLiteral("Nome*"), QStringLiteral("edtTipo"));
    edtCodLumbraCard = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("COD_LUMBRA_CARD"), QStringLiteral("Código Cartão"),
                                                   QStringLiteral("edtCodLumbraCard"));
    chkInativo = AdicionarEditor<mv::DBCheckBox>(dados, dscCadastro, QStringLiteral("INATIVO"), QString(), QStringLiteral("chkInativo"));
    chkInativo->setText(QStringLiteral("Inativo"));
    LayoutControlGroup_Root->addStretch();
}

void TFMMotivoParada::Novo()
{
    // Focus moves to the name only after the base has created the new record.
    TFMDBMdiChild::Novo();
    edtTipo->setFocus();
}
