// zm-server: the stand-in application server. Settings from --settings <file.ini> and options;
// logs to stderr. The transport key comes from a file or the environment and is never logged.

#include "Exceptions.h"
#include "HeapTuning.h"
#include "Server.h"
#include "ServerSettings.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <csignal>
#include <cstdio>
#include <semaphore.h>

namespace {
sem_t g_stop;

void onSignal(int)
{
    sem_post(&g_stop);
}
} // namespace

int main(int argc, char** argv)
{
    mv::keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zm-server"));
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{category} %{type}: %{message}"));
    QLoggingCategory::setFilterRules(QStringLiteral("zm.*.info=true"));

    srv::ServerSettings settings;
    std::unique_ptr<srv::Server> server;
    try {
        settings.applyArguments(QCoreApplication::arguments());
        server = srv::Server::startInProcess(settings);
    } catch (const mv::Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 2;
    }
    std::fprintf(stderr, "zm-server: tcp %u, http %u, database %s\n", server->tcpPort(), server->httpPort(),
                 settings.databaseFile.toLocal8Bit().constData());

    sem_init(&g_stop, 0, 0);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (sem_wait(&g_stop) != 0) {
    }
    server->stop();
    return 0;
}
