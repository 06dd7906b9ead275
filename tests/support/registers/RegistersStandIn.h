#pragma once
// The register windows' fixture: the stand-in server with the whole schema and its own register
// providers, the test's rows, and a logged-in connection module that the windows use.

#include "Form.h"
#include "StandInServer.h"

#include <QVariant>
#include <memory>

class RegistersStandIn {
public:
    /// Runs `rowsSql` on the fresh database before the server starts.
    explicit RegistersStandIn(const QString& rowsSql = QString());
    ~RegistersStandIn();

    StandInServer& stand() { return *m_stand; }
    QVariant scalar(const QString& sql) const { return m_stand->scalar(sql); }
    void exec(const QString& sql) const { m_stand->exec(sql); }

private:
    std::unique_ptr<StandInServer> m_stand;
};

/// Opens a window of class T in both construction phases, shown, not freed on close.
template <class T>
std::unique_ptr<T> abrirJanela()
{
    std::unique_ptr<T> f(mv::createForm<T>());
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    return f;
}

class TFMDBMdiChild;
/// The enabled (E), disabled (d) or hidden (h) state of the record actions, in the order Novo,
/// Editar, Excluir, Duplicar, Gravar, Cancelar, Anterior, Posterior, Último, Atualizar,
/// Pesquisar, Sair.
QString estadosAcoes(TFMDBMdiChild& f);
