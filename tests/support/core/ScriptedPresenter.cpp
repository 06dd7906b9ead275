/*
 * Installs itself as the message presenter on construction and puts the previous one back on
 * destruction, so instances nest. show records each request first, then answers from the queue,
 * the responder, the default answer or the first button, in that order; the accessors read the
 * recorded list.
 */
#include "ScriptedPresenter.h"

#include <QTest>

ScriptedPresenter::ScriptedPresenter() : m_previous(setMessagePresenter(this)) {}

ScriptedPresenter::~ScriptedPresenter()
{
    setMessagePresenter(m_previous);
}

int ScriptedPresenter::show(const MessageRequest& request)
{
    m_requests.append(request);
    // The queue wins over the responder, so enqueued answers still apply while a responder is set.
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    if (m_responder)
        return m_responder(request);
    if (m_default)
        return *m_default;
    // A request with no buttons gets mrCancel, as if its close box were used.
    return request.buttons.isEmpty() ? int(mrCancel) : request.buttons.first().modalResult;
}

void ScriptedPresenter::enqueue(int modalResult)
{
    m_answers.append(modalResult);
}

void ScriptedPresenter::enqueue(std::initializer_list<int> modalResults)
{
    for (int r : modalResults)
        m_answers.append(r);
}

void ScriptedPresenter::setDefaultAnswer(std::optional<int> modalResult)
{
    m_default = modalResult;
}

void ScriptedPresenter::setResponder(std::function<int(const MessageRequest&)> responder)
{
    m_responder = std::move(responder);
}

const MessageRequest& ScriptedPresenter::last() const
{
    if (m_requests.isEmpty()) {
        static const MessageRequest none;
        // qFail marks the test failed but returns, so an empty static request is handed back to
        // keep the caller's reference valid.
        QTest::qFail("ScriptedPresenter: no dialog was shown", __FILE__, __LINE__);
        return none;
    }
    return m_requests.last();
}

QStringList ScriptedPresenter::captions() const
{
    QStringList out;
    for (const MessageRequest& r : m_requests)
        out << r.caption;
    return out;
}

QStringList ScriptedPresenter::texts() const
{
    QStringList out;
    for (const MessageRequest& r : m_requests)
        out << r.text;
    return out;
}

QStringList ScriptedPresenter::buttonTexts(const MessageRequest& request)
{
    QStringList out;
    for (const MessageButton& b : request.buttons)
        out << b.text;
    return out;
}

void ScriptedPresenter::clear()
{
    m_requests.clear();
    m_answers.clear();
}
