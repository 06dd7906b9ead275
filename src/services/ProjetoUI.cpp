/*
 * Gives the editor's screen interface its headless behaviour. Messages go to the program's dialog
 * functions. Input, file, modal, revision and split requests return their cancel or empty result,
 * and the lock overlay does nothing.
 */
#include "ProjetoUI.h"

#include "Zarvik.Melvane.Dialogs.h"

#include <QDialog>

TProjetoUI::~TProjetoUI() = default;

bool TProjetoUI::Confirmar(const QString& pMensagem)
{
    // The global qualifier reaches the free Confirmar function, which the member of the same name
    // would otherwise hide.
    return ::Confirmar(pMensagem);
}

void TProjetoUI::Informar(const QString& pMensagem)
{
    ExibirInformacao(pMensagem);
}

void TProjetoUI::Avisar(const QString& pMensagem)
{
    ExibirAviso(pMensagem);
}

void TProjetoUI::Erro(const QString& pMensagem)
{
    ExibirErro(pMensagem);
}

bool TProjetoUI::InputBox(const QString&, const QString&, QString&)
{
    return false;
}

QString TProjetoUI::AbrirArquivo(const QString&, const QString&)
{
    return {};
}

QString TProjetoUI::SalvarArquivo(const QString&, const QString&, const QString&)
{
    return {};
}

int TProjetoUI::ExecutarModal(QDialog&)
{
    return QDialog::Rejected;
}

void TProjetoUI::Bloquear(const QString&) {}

void TProjetoUI::Desbloquear() {}

TResultadoRevisao TProjetoUI::EscolherRevisaoDesenho(const QString&, const QString&, TEscolhaRevisao&)
{
    return TResultadoRevisao::NadaAEscolher;
}

std::optional<int> TProjetoUI::QuantidadeNovaEtapa(TMvClientDataSet&)
{
    return std::nullopt;
}
