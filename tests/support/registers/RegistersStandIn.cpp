#include "RegistersStandIn.h"

#include "UDMClient.h"
#include "UFMDBMdiChild.h"
#include "Zarvik.Melvane.Tipos.h"

#include <QCoreApplication>
#include <QFile>

RegistersStandIn::RegistersStandIn(const QString& rowsSql)
{
    m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMSistema"), rowsSql, StandInServer::Setup());
    TClientConfig config{QString()};
    config.SetServer(QStringLiteral("127.0.0.1"));
    config.SetProtocol(QStringLiteral("tcp/ip"));
    config.SetPort(m_stand->port());
    config.SetChaveTransporte(m_stand->transportKey());
    config.SaveToFile(QString());
    CriarDMClient(StandInServer::kCustomerKey, QStringLiteral("joao"), QStringLiteral("segredo"));
}

RegistersStandIn::~RegistersStandIn()
{
    DestruirDMClient();
    QFile::remove(TClientConfig::ArquivoConfiguracao(QCoreApplication::applicationFilePath()));
}

QString estadosAcoes(TFMDBMdiChild& f)
{
    QString s;
    for (QAction* a : {f.acnNovo, f.acnEditar, f.acnExcluir, f.acnDuplicar, f.acnGravar, f.acnCancelar, f.acnAnterior,
                       f.acnPosterior, f.acnUltimo, f.acnAtualizar, f.acnPesquisar, f.acnSair})
        s += !a->isVisible() ? QLatin1Char('h') : a->isEnabled() ? QLatin1Char('E') : QLatin1Char('d');
    return s;
}
