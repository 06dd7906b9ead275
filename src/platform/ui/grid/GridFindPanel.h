#pragma once
// The find panel above a table view's rows: the typed text filters the rows shown (every visible
// column, case-insensitive) after a short pause, at once on Enter or "Localizar".

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace mv {

class GridFindPanel : public QWidget {
    Q_OBJECT
public:
    explicit GridFindPanel(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* editor() const { return m_edit; }
    /// The close button shows only where the panel may be closed (manual mode).
    void setClosable(bool closable);

Q_SIGNALS:
    /// The text to find now (empty: show every row).
    void findRequested(const QString& text);
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_edit;
    QPushButton* m_find;
    QPushButton* m_clear;
    QToolButton* m_close;
    QTimer* m_pause;
};

} // namespace mv
