/*
 * Builds the company window entirely in the constructor. It declares the TEMPRESA register, then
 * fills one vertical group with text editors bound to the register's data source. A table drives a
 * single loop that creates each editor and stores it in its member, so the table's order is the
 * on-screen order.
 */
#include "UFMEmpresa.h"

#include "Zarvik.Melvane.Cadastro.h"

#include <array>

TFMEmpresa::TFMEmpresa(QWidget* AOwner) : TFMDBMdiChildConfig(AOwner)
{
    setObjectName(QStringLiteral("FMEmpresa"));
    setWindowTitle(QStringLiteral("Empresa"));
    DeclararCadastro(*this, QStringLiteral("TSMEmpresa"), QStringLiteral("TEMPRESA"), QString());
    cdsCadastro->setPacketRecords(-1);

    mv::LayoutGroup* dados = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpDados"));
    // Each entry pairs the member that receives the editor with three strings: the column, the
    // caption and the object name. Adding a field means adding one entry here plus its member.
    const std::pair<mv::DBEdit**, std::array<const char*, 3>> campos[] = {
        {&edtCodigo, {"CODIGO", "Código", "edtCodigo"}},
        {&edtNome, {"NOME", "Nome", "edtNome"}},
        {&edtRazaoSocial, {"RAZAO_SOCIAL", "Razão social", "edtRazaoSocial"}},
        {&edtEndereco, {"ENDERECO", "Endereço", "edtEndereco"}},
        {&edtNumero, {"NUMERO", "Nº", "edtNumero"}},
        {&edtComplemento, {"COMPLEMENTO", "Complemento", "edtComplemento"}},
        {&edtBairro, {"BAIRRO", "Bairro", "edtBairro"}},
        {&edtCidade, {"CIDADE", "Cidade", "edtCidade"}},
        {&edtEstado, {"ESTADO", "Estado", "edtEstado"}},
        {&edtCgc, {"CGC", "CNPJ", "edtCgc"}},
        {&edtIe, {"IE", "IE", "edtIe"}},
    };
    // Only captions go through fromUtf8, because some carry accented letters such as "Código" or
    // "Nº". Columns and object names are plain ASCII and are read as Latin-1.
    for (const auto& [editor, c] : campos)
        *editor = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QString::fromLatin1(c[0]), QString::fromUtf8(c[1]),
                                              QString::fromLatin1(c[2]));
    // the company's code is the key every other table refers to
    edtCodigo->setDataReadOnly(true);
    LayoutControlGroup_Root->addStretch();
}
