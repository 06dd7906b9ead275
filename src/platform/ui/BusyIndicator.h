#pragma once
// Small widgets of a waiting overlay: a veil that dims what lies under it, and an activity
// indicator of horizontal dots that runs while started.

#include <QColor>
#include <QWidget>

class QTimer;

namespace mv {

class Veil : public QWidget {
    Q_OBJECT
public:
    explicit Veil(QColor color, QWidget* parent = nullptr);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    void start();
    void stop();
    bool isActive() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_step = 0;
};

} // namespace mv
