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
    // The users register. An administrator reads and writes every row; anyone else only his
    // own, and never his rights, his activity or his password. The password never travels
    // back; the API key only to whoever may read the row.
    ProviderDef usuarios = registerOf("TSMUsuario", "dspCadastro", "CSENHA");
    usuarios.revealedSecrets = {QStringLiteral("CSENHA.CHAVE_API")};
    usuarios.rowCondition = [](const Session& session) {
        return session.administrator ? QString() : QStringLiteral("CODIGO = %1").arg(session.userCode);
    };
    usuarios.checkDelta = [](sqlite3*, const Session& session, const mv::data::Delta& delta) {
        if (session.administrator)
            return;
        const auto refuse = [] { return mv::EDatabaseError(QStringLiteral("Somente usuários administradores podem alterar estes dados.")); };
        const int codigo = delta.def.indexOf(u"CODIGO");
        for (const mv::data::DeltaRow& row : delta.rows) {
            if (row.op == mv::data::DeltaOp::None)
                continue;
            if (row.op != mv::data::DeltaOp::Update || codigo < 0 || size_t(codigo) >= row.oldValues.size()
                || row.oldValues[size_t(codigo)].toLongLong() != session.userCode
                || (size_t(codigo) < row.changed.size() && row.changed[size_t(codigo)]))
                throw refuse();
            for (const char16_t* guarded : {u"SUPER_USUARIO", u"INATIVO", u"ACESSO_ZARVIK_MELVANE", u"SENHA"}) {
                const int f = delta.def.indexOf(guarded);
                if (f < 0 || size_t(f) >= row.changed.size() || !row.changed[size_t(f)])
                    continue;
                const QVariant before = size_t(f) < row.oldValues.size() ? row.oldValues[size_t(f)] : QVariant();
                if (before.toString() != row.values[size_t(f)].toString())
                    throw refuse();
            }
        }
    };
    registry.add(usuarios);
    registry.add(readOnly("TSMUsuario", "dspDepartamento", QStringLiteral("SELECT * FROM TDEPARTAMENTO")));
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
