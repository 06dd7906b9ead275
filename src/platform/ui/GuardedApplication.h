#pragma once
// The application object: its notify() is the last net under the guard, so that an exception
// that escaped a handler reaches ApplicationEvents instead of unwinding through Qt.

#include <QApplication>

namespace mv {

class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace mv
