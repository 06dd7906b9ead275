#pragma once
// What a server method sees of one call: the session, its typed input parameters, its output
// parameters and return value, and the client's callbacks.

#include "MethodValue.h"
#include "Session.h"

#include <QHash>
#include <QJsonValue>
#include <QVector>
#include <functional>
#include <memory>

namespace srv {

struct MethodInfo;

/// A text value the transport writes while it sends the answer, in place of `marker` (a text
/// of the outputs): a large value is never held whole in the message and its packed frame.
struct StreamedText {
    QString marker;
    qint64 length = 0; ///< UTF-8 bytes the writer gives
    /// Hands the text to `sink` in consecutive pieces.
    std::function<void(const std::function<void(const char*, qsizetype)>& sink)> write;
};

class CallContext {
public:
    /// Runs the client's callback sent in parameter `param` with `arg`; returns the client's answer.
    using CallbackInvoker = std::function<QJsonValue(const QString& param, const QJsonValue& arg)>;

    /// `inputs` are keyed by parameter name; names compare without regard to case.
    CallContext(const Session& session, const MethodInfo& method, const QVector<QPair<QString, MethodValue>>& inputs,
                CallbackInvoker invoker = {});

    const Session& session() const { return m_session; }
    const QString& methodName() const;

    /// True when the client sent the parameter with a non-null value.
    bool has(const QString& name) const;
    /// The raw value; a null value of the signature's type when absent.
    MethodValue value(const QString& name) const;

    // Typed readers. A missing or null parameter reads as 0, 0.0, false, "", an invalid date-time,
    // empty bytes or a null JSON value; a value of another type converts or raises EConvertError.
    qint64 integer(const QString& name) const;
    double number(const QString& name) const;
    bool boolean(const QString& name) const;
    QString text(const QString& name) const;
    QDateTime dateTime(const QString& name) const;
    QByteArray stream(const QString& name) const;
    QJsonValue json(const QString& name) const;

    /// True when the client passed a callback in that parameter.
    bool hasCallback(const QString& name) const;
    /// Calls the client back; without a callback in that parameter it does nothing and returns true.
    /// A failure of the client's callback raises here.
    QJsonValue callback(const QString& name, const QJsonValue& arg);

    /// Sets an Out/InOut parameter of the signature (EConvertError for a name it does not have).
    void setOut(const QString& name, const QVariant& value);
    /// Sets "ReturnParameter" (EConvertError when the signature has none).
    void setReturn(const QVariant& value);

    /// What goes back: ReturnParameter and the outputs set, in signature order.
    QVector<QPair<MethodParam, MethodValue>> outputs() const;

    /// Keeps `held` (a share of a budget) until the answer has been sent, not only until the
    /// method returns; without a transport, as long as the context.
    void keepUntilAnswered(std::shared_ptr<void> held) { m_kept = std::move(held); }
    std::shared_ptr<void> takeKept() { return std::move(m_kept); }

    /// True when a transport sends this call's answer and can write a streamed text.
    bool canStream() const { return m_canStream; }
    void setCanStream(bool on) { m_canStream = on; }
    void streamText(std::shared_ptr<StreamedText> text) { m_streamed = std::move(text); }
    std::shared_ptr<StreamedText> takeStreamed() { return std::move(m_streamed); }

private:
    const MethodParam* findParam(const QString& name) const;

    const Session& m_session;
    const MethodInfo& m_method;
    QHash<QString, MethodValue> m_inputs;  // keyed by upper-cased name
    QHash<QString, MethodValue> m_outputs; // keyed by upper-cased name
    CallbackInvoker m_invoker;
    std::shared_ptr<void> m_kept;
    std::shared_ptr<StreamedText> m_streamed;
    bool m_canStream = false;
};

} // namespace srv
