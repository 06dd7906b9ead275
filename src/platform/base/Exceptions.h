#pragma once
// The program's exception family. Every failure is one of these; handlers run through
// mv::runGuarded (Guard.h), so none ever unwinds through Qt's event dispatch.

#include <QByteArray>
#include <QString>
#include <exception>

namespace mv {

/// Base of every exception the program raises: a message in the user's language.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override;

private:
    QString m_message;
    mutable QByteArray m_what;
};

#define MV_DECLARE_EXCEPTION(Name, Base)                                 \
    class Name : public Base {                                           \
    public:                                                              \
        using Base::Base;                                                \
    };

/// The silent abort: cancels the current action and is never shown.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    using Exception::Exception;
};

MV_DECLARE_EXCEPTION(EDatabaseError, Exception)
MV_DECLARE_EXCEPTION(EFieldNotFound, EDatabaseError)
MV_DECLARE_EXCEPTION(EClassNotFound, Exception)
MV_DECLARE_EXCEPTION(EFOpenError, Exception)
MV_DECLARE_EXCEPTION(EFCreateError, Exception)
MV_DECLARE_EXCEPTION(EListError, Exception)
MV_DECLARE_EXCEPTION(EInvalidCast, Exception)
MV_DECLARE_EXCEPTION(EConvertError, Exception)

/// Failures of the network path. The global handler shows none of them; the connection
/// module closes the connection on them, and the next call reconnects.
MV_DECLARE_EXCEPTION(ENetworkError, Exception)
MV_DECLARE_EXCEPTION(ESocketError, ENetworkError)          ///< refused, reset, timed out
MV_DECLARE_EXCEPTION(EConnClosedGracefully, ENetworkError) ///< orderly close by the peer
MV_DECLARE_EXCEPTION(EHTTPProtocolPeer, ENetworkError)     ///< the HTTP exchange itself failed
MV_DECLARE_EXCEPTION(EOleError, ENetworkError)             ///< kept for the handler's class table; nothing raises it here

/// An error raised by the application server; its text is "Remote error: " + the server's message.
class ERemoteError : public Exception {
public:
    static inline const QString Prefix = QStringLiteral("Remote error: ");
    explicit ERemoteError(const QString& serverMessage) : Exception(Prefix + serverMessage), m_server(serverMessage) {}
    const QString& serverMessage() const noexcept { return m_server; }

private:
    QString m_server;
};

/// A row refused by the server while applying updates.
MV_DECLARE_EXCEPTION(EReconcileError, EDatabaseError)

} // namespace mv
