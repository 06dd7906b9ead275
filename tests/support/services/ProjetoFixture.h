#pragma once
// The service editor's controller against the stand-in: a fresh database with the test's rows,
// the real server classes with every TSMProjeto method (and GetIncremento) logged with its
// arguments, a scripted screen port, and the controller on a service dataset of its own.

#include "ProjetoController.h"
#include "StandInServer.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

/// The screen as a test drives it: dialogs recorded, questions answered from a queue (Yes when
/// empty), pages and focused Gantt rows remembered.
class PortaTeste : public TProjetoUI {
public:
    bool Confirmar(const QString& pMensagem) override;
    void Informar(const QString& pMensagem) override { mensagens << QStringLiteral("I:") + pMensagem; }
    void Avisar(const QString& pMensagem) override { mensagens << QStringLiteral("A:") + pMensagem; }
    void Erro(const QString& pMensagem) override { mensagens << QStringLiteral("E:") + pMensagem; }
    void Bloquear(const QString& pMensagem) override
    {
        bloqueios << pMensagem;
        bloqueado = true;
    }
    void Desbloquear() override { bloqueado = false; }
    void ProcessarEventos() override
    {
        if (aoProcessarEventos)
            aoProcessarEventos();
    }
    void SelecionarPagina(TPaginaProjeto p) override { pagina = p; }
    void FocarLinhaGantt(int linha) override { linhaGantt = linha; }
    /// The input box answered from `entradas` ("\x1b" or none left: Cancel); each prompt's starting text noted.
    bool InputBox(const QString& pTitulo, const QString& pTexto, QString& pValor) override;
    TResultadoRevisao EscolherRevisaoDesenho(const QString& pRevisoes, const QString& pDesenho,
                                             TEscolhaRevisao& pEscolha) override;
    std::optional<int> QuantidadeNovaEtapa(TMvClientDataSet&) override { return novaEtapa; }
    int ExecutarModal(QDialog& pDialogo) override { return aoExecutarModal ? aoExecutarModal(pDialogo) : 0; }

    QStringList mensagens;
    QStringList perguntas;
    QList<bool> respostas;
    TPaginaProjeto pagina = TPaginaProjeto::Oss;
    int linhaGantt = -1;
    QStringList bloqueios;
    bool bloqueado = false;
    std::function<void()> aoProcessarEventos;
    QStringList entradas;
    QStringList caixas; ///< "title|prompt|starting text" of each input box shown
    /// The revision dialog: its outcome and choice; the texts it was shown.
    TResultadoRevisao resultadoRevisao = TResultadoRevisao::NadaAEscolher;
    TEscolhaRevisao escolhaRevisao;
    QStringList revisoesMostradas;
    std::optional<int> novaEtapa;
    std::function<int(QDialog&)> aoExecutarModal;
};

/// The server methods called, as "Class.Method(a,b,c)", in order.
class RegistroChamadas {
public:
    void add(const QString& chamada);
    QStringList chamadas() const;
    /// Only those whose text starts with `prefixo`.
    QStringList chamadas(const QString& prefixo) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QStringList m_chamadas;
};

class ProjetoFixture {
public:
    /// `sql` fills the tables; `setup` may replace server methods (after the logging is in place).
    explicit ProjetoFixture(const QString& sql, const StandInServer::Setup& setup = {});
    ~ProjetoFixture();

    StandInServer& stand() { return *m_stand; }
    TProjetoController& c() { return *m_controller; }
    PortaTeste& ui() { return m_ui; }
    RegistroChamadas& log() { return *m_log; }
    /// Applies the client sent to the service tree since the last clear().
    int aplicacoes() const;
    void limparRegistros();
    QVariant scalar(const QString& sql) const { return m_stand->scalar(sql); }

    /// FormCreate (the first time) and FormShow with the parameter.
    void abrir(const QString& parametro);

private:
    std::shared_ptr<RegistroChamadas> m_log;
    std::unique_ptr<StandInServer> m_stand;
    PortaTeste m_ui;
    std::unique_ptr<TMvClientDataSet> m_cadastro;
    std::unique_ptr<TProjetoController> m_controller;
    bool m_criado = false;
};
