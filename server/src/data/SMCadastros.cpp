// The simple registers (stop reasons, references, non-conformity groups, employees, the company,
// product groups): one "dspCadastro" per class, with its nested details. A detail inserted with the master takes its link from the master.

#include "ServerClasses.h"

namespace srv::classes {

namespace {
QPair<QString, QString> link(const char* detailColumn, const char* masterField = "CODIGO")
{
    return {QString::fromLatin1(detailColumn), QString::fromLatin1(masterField)};
}
} // namespace

void registerCadastroProviders(ProviderRegistry& registry)
{
    // Stop reasons and resource groups share TTP_MAQU; the window's filter keeps it to its kind.
    registry.add(registerOf("TSMMotivoParada", "dspCadastro", "TTP_MAQU"));

    ProviderDef referencias = registerOf("TSMReferencia", "dspCadastro", "TGRUPO_REFERENCIA");
    referencias.details = {nested("qryReferencia", "TREFERENCIA", {link("COD_GRUPO_REFERENCIA")})};
    registry.add(referencias);

    ProviderDef naoConformidade = registerOf("TSMNaoConformidade", "dspCadastro", "TNAO_CONFORMIDADE");
    naoConformidade.details = {nested("qryNaoConformidade", "TNAO_CONFORMIDADEDET", {link("COD_NAO_CONFORMIDADE")})};
    registry.add(naoConformidade);

    // The employee's device password is set and cleared in its register, never read back: the
    // window only shows whether there is one.
    ProviderDef funcionarios = registerOf("TSMFuncionario", "dspCadastro", "TFUNCION");
    funcionarios.details = {nested("qryTFUNCION_ANEXO", "TFUNCION_ANEXO", {link("COD_FUNCIONARIO")})};
    funcionarios.maskedSecrets = {QStringLiteral("TFUNCION.SENHA")};
    registry.add(funcionarios);
    registry.add(readOnly("TSMFuncionario", "dspPesquisaTurno", QStringLiteral("SELECT * FROM TTURNOMQ")));

    ProviderDef empresa = registerOf("TSMEmpresa", "dspCadastro", "TEMPRESA");
    empresa.administratorWrites = true;
    registry.add(empresa);

    ProviderDef grupos = registerOf("TSMGrupoProduto", "dspCadastro", "TFAMILIA");
    grupos.details = {nested("qryGrupo_Familia", "TFAMGRP", {link("COD_FAMILIA")})};
    registry.add(grupos);

}

} // namespace srv::classes
