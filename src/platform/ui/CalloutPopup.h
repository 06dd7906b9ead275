#pragma once
// A small popup panel anchored below a widget (a user's card under the user box): it closes when
// the pointer clicks elsewhere, and a click anywhere on it is reported once.

#include <QFrame>

namespace mv {

class CalloutPopup : public QFrame {
    Q_OBJECT
public:
    explicit CalloutPopup(QWidget* parent = nullptr);

    /// Shows the popup with its top-right corner under `anchor`'s bottom-right corner, kept on the screen.
    void popup(QWidget* anchor);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
};

} // namespace mv
