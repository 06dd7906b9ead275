// TSMUsuario: the users' own row and password; also TSMSistema.ChangeSkin, which writes the
// user's skin into that row. Every change is for the session's user, whatever name the client
// sends, unless the session's user is an administrator (passwords only). A user who sets his own
// password keeps the session he set it in.

#include "ServerClasses.h"

#include "ConnectionPool.h"
#include "Exceptions.h"
#include "Sqlite.h"

#include <QCryptographicHash>
#include <sqlite3.h>

namespace srv::classes {

namespace {

/// CSENHA.NOME of the session's user, as stored.
QString sessionUserName(sqlite3* db, const Session& session)
{
    db::Statement name(db, QStringLiteral("SELECT NOME FROM CSENHA WHERE CODIGO = ?1"));
    name.bind(1, session.userCode);
    if (!name.step())
        throw mv::EDatabaseError(QStringLiteral("Usuário da sessão não encontrado."));
    return name.column(0).toString();
}

bool sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

void registerUsuarioProviders(ProviderRegistry& registry)
{
    // The users register as the main window's callout reads it (SelectByInc on CODIGO). Secrets
    // read as null; writes come with the users register itself.
    registry.add(readOnly("TSMUsuario", "dspCadastro", QStringLiteral("SELECT * FROM CSENHA")));
}

void registerUsuarioMethods(MethodRegistry& registry, ConnectionPool& pool)
{
    // The stored form is what the login sends: the MD5 of the upper-cased password, in hex.
    registry.add(QStringLiteral("TSMUsuario.DefinirSenha"), {in("pNomeUsuario"), in("pNovaSenha")}, [&pool](CallContext& call) {
        const QString target = call.text(QStringLiteral("pNomeUsuario")).trimmed();
        const QString password = call.text(QStringLiteral("pNovaSenha")).toUpper();
        if (target.isEmpty())
            throw mv::EDatabaseError(QStringLiteral("Informe o usuário cuja senha será alterada."));
        if (password.trimmed().isEmpty())
            throw mv::EDatabaseError(QStringLiteral("A nova senha não pode ser vazia."));

        auto lease = pool.acquire();
        db::Transaction transaction(lease.db());
        const bool own = sameName(sessionUserName(lease.db(), call.session()), target);
        if (!call.session().administrator && !own)
            throw mv::EDatabaseError(QStringLiteral("Somente administradores podem alterar a senha de outro usuário."));
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
        db::Statement update(lease.db(), QStringLiteral("UPDATE CSENHA SET SENHA = ?1 WHERE NOME = ?2"));
        update.bind(1, digest);
        update.bind(2, target);
        update.step();
        const int changed = sqlite3_changes(lease.db());
        if (changed == 0)
            throw mv::EDatabaseError(QStringLiteral("Usuário %1 não encontrado.").arg(target));
        if (changed > 1) // the transaction rolls back: never two users' passwords at once
            throw mv::EDatabaseError(QStringLiteral("Há mais de um usuário com o nome %1.").arg(target));
        transaction.commit();
        // The user goes on working in this session; his other sessions end.
        if (own)
            call.session().setPasswordDigest(digest.toLatin1());
    });

    // Only the session's own row: a name other than the session's is refused.
    registry.add(QStringLiteral("TSMSistema.ChangeSkin"), {in("pNomeUsuario"), in("pSkinName")}, [&pool](CallContext& call) {
        const QString sent = call.text(QStringLiteral("pNomeUsuario"));
        const QString skin = call.text(QStringLiteral("pSkinName")).trimmed();
        if (skin.size() > 100)
            throw mv::EDatabaseError(QStringLiteral("Nome de tema inválido."));
        auto lease = pool.acquire();
        db::Transaction transaction(lease.db());
        if (!sent.trimmed().isEmpty() && !sameName(sessionUserName(lease.db(), call.session()), sent))
            throw mv::EDatabaseError(QStringLiteral("Só é possível alterar o tema do próprio usuário."));
        db::Statement update(lease.db(), QStringLiteral("UPDATE CSENHA SET MAC = ?1 WHERE CODIGO = ?2"));
        update.bind(1, skin.isEmpty() ? QVariant() : QVariant(skin));
        update.bind(2, call.session().userCode);
        update.step();
        transaction.commit();
    });
}

} // namespace srv::classes
