#pragma once
// A message presenter for tests: installs itself while it lives, records every dialog asked for
// and answers from a queue (unscripted dialogs get the default answer or their first button).

#include "Zarvik.Melvane.Dialogs.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

class ScriptedPresenter : public MessagePresenter {
public:
    ScriptedPresenter();
    ~ScriptedPresenter() override;
    ScriptedPresenter(const ScriptedPresenter&) = delete;
    ScriptedPresenter& operator=(const ScriptedPresenter&) = delete;

    int show(const MessageRequest& request) override;

    /// The next dialogs answer these modal results, in order (mrCancel stands for the close box).
    void enqueue(int modalResult);
    void enqueue(std::initializer_list<int> modalResults);
    /// The answer of unscripted dialogs; unset (the default) means their first button.
    void setDefaultAnswer(std::optional<int> modalResult);
    /// Computes answers instead of the queue; called after recording, while the queue is empty.
    void setResponder(std::function<int(const MessageRequest&)> responder);

    const QList<MessageRequest>& requests() const { return m_requests; }
    qsizetype count() const { return m_requests.size(); }
    const MessageRequest& last() const; ///< fails the current test when nothing was shown
    QStringList captions() const;
    QStringList texts() const;
    static QStringList buttonTexts(const MessageRequest& request);
    void clear(); ///< forgets the recorded dialogs and the pending answers

private:
    MessagePresenter* m_previous = nullptr;
    QList<MessageRequest> m_requests;
    QList<int> m_answers;
    std::optional<int> m_default;
    std::function<int(const MessageRequest&)> m_responder;
};
