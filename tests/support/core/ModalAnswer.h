#pragma once
// Answering the modal dialog that the code under test is about to open: the answer is queued
// before the call and runs once the dialog's own loop shows it.

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QFileDialog;

namespace testing {

/// Answers the next modal dialog of type T (polled every 10 ms until one shows): `step` looks at
/// it and accepts (true) or rejects it.
template <class T>
void answerModal(std::function<bool(T&)> step)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [step, poll] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!d) {
            QTimer::singleShot(10, *poll);
            return;
        }
        // through the public base: some dialogs hide their own accept and reject
        if (step(*d))
            static_cast<QDialog*>(d)->accept();
        else
            static_cast<QDialog*>(d)->reject();
    };
    QTimer::singleShot(0, *poll);
}

/// Answers the next file dialog with the name `step` picks; an empty name cancels it.
void answerFileDialog(std::function<QString(QFileDialog&)> step);
/// Answers the next file dialog with `name`; an empty name cancels it.
void answerFileDialog(const QString& name);

} // namespace testing
