#pragma once
// A bound line edit with an ellipsis button inside its right edge. The button raises
// buttonClicked (and triggers the action set on it) whenever the dataset is open, editing or
// not: the handler decides whether to put the row into edit (a look-up usually does).

#include "DBEdit.h"

#include <QPointer>

class QToolButton;

namespace mv {

class DBButtonEdit : public DBEdit {
    Q_OBJECT
public:
    explicit DBButtonEdit(QWidget* parent = nullptr);

    /// Triggered by the button; not owned.
    void setButtonAction(QAction* action);
    QAction* buttonAction() const { return m_action; }
    QToolButton* button() const { return m_button; }

Q_SIGNALS:
    void buttonClicked();

protected:
    void refreshFromField() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_button;
    QPointer<QAction> m_action;
};

} // namespace mv
