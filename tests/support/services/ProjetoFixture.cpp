#include "ProjetoFixture.h"

#include "CallContext.h"
#include "MethodRegistry.h"
#include "ProviderConnection.h"

bool PortaTeste::Confirmar(const QString& pMensagem)
{
    perguntas << pMensagem;
    return respostas.isEmpty() ? true : respostas.takeFirst();
}

bool PortaTeste::InputBox(const QString& pTitulo, const QString& pTexto, QString& pValor)
{
    caixas << pTitulo + QLatin1Char('|') + pTexto + QLatin1Char('|') + pValor;
    // An ESC entry is consumed and cancels; an empty queue cancels without consuming anything.
    // With entradas {"12", ESC}, the first box returns "12", and the second and every later one
    // cancel and leave pValor unchanged.
    if (entradas.isEmpty() || entradas.first() == QLatin1String("\x1b")) {
        if (!entradas.isEmpty())
            entradas.removeFirst();
        return false;
    }
    pValor = entradas.takeFirst();
    return true;
}

TResultadoRevisao PortaTeste::EscolherRevisaoDesenho(const QString& pRevisoes, const QString& pDesenho,
                                                     TEscolhaRevisao& pEscolha)
{
    revisoesMostradas << pDesenho + QLatin1Char('|') + pRevisoes;
    // pEscolha is written only when the scripted outcome is Escolhida.
    if (resultadoRevisao == TResultadoRevisao::Escolhida)
        pEscolha = escolhaRevisao;
    return resultadoRevisao;
}

void RegistroChamadas::add(const QString& chamada)
{
    std::lock_guard lock(m_mutex);
    m_chamadas << chamada;
}

QStringList RegistroChamadas::chamadas() const
{
    std::lock_guard lock(m_mutex);
    return m_chamadas;
}

QStringList RegistroChamadas::chamadas(const QString& prefixo) const
{
    QStringList out;
    // Filters a copy taken under the lock, so the lock is not held while matching.
    for (const QString& c : chamadas())
        if (c.startsWith(prefixo))
            out << c;
    return out;
}

void RegistroChamadas::clear()
{
    std::lock_guard lock(m_mutex);
    m_chamadas.clear();
}

ProjetoFixture::ProjetoFixture(const QString& sql, const StandInServer::Setup& setup)
    : m_log(std::make_shared<RegistroChamadas>())
{
    auto log = m_log;
    m_stand = std::make_unique<StandInServer>(
        QStringLiteral("TSMProjeto"), sql, [log, setup](srv::ProviderRegistry& providers, srv::MethodRegistry& methods) {
            for (const QString& nome : methods.names()) {
                if (!nome.startsWith(QLatin1String("TSMProjeto.")) && nome != QLatin1String("TSMSistema.GetIncremento"))
                    continue;
                // The entry is copied before add replaces it, so the wrapper still calls the
                // original handler. The wrapper joins the In parameters as text in declared order,
                // such as "Class.Method(109,3)", and logs the call before the handler runs, so a
                // throwing call still appears.
                const srv::MethodRegistry::Entry entry = *methods.find(nome);
                methods.add(entry.info, [log, entry](srv::CallContext& call) {
                    QStringList args;
                    for (const srv::MethodParam& p : entry.info.params)
                        if (p.dir == srv::ParamDir::In)
                            args << call.value(p.name).value.toString();
                    log->add(entry.info.name + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')'));
                    entry.handler(call);
                });
            }
            // Runs after the wrapping loop, so a method that setup adds under the same name
            // replaces the logging wrapper.
            if (setup)
                setup(providers, methods);
        });
    m_cadastro = std::make_unique<TMvClientDataSet>();
    m_controller = std::make_unique<TProjetoController>(*m_cadastro, m_stand->serverClass(), m_ui);
    m_cadastro->OpenEmpty();
}

ProjetoFixture::~ProjetoFixture()
{
    m_controller.reset();
    m_cadastro.reset();
    m_stand.reset();
}

int ProjetoFixture::aplicacoes() const
{
    return m_stand->server().log().count(QStringLiteral("applyUpdates"), QStringLiteral("TSMProjeto.dspCadastro"));
}

void ProjetoFixture::limparRegistros()
{
    m_log->clear();
    m_stand->server().log().clear();
}

void ProjetoFixture::abrir(const QString& parametro)
{
    // FormCreate runs once per fixture; each later abrir only calls FormShow again.
    if (!m_criado)
        m_controller->FormCreate();
    m_criado = true;
    m_controller->FormShow(parametro);
}
