#pragma once
// The navigator under the Gantt's tree: move buttons, an information text ("[RecordIndex] de
// [RecordCount]", 1-based) and custom buttons numbered from 16. A click goes to the click
// handler first, which may mark it handled so the button's own action does not run.

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <map>

class QAbstractItemView;
class QHBoxLayout;

namespace mv::gantt {

class GanttNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First = 0, PriorPage = 1, Prior = 2, Next = 3, NextPage = 4, Last = 5, CustomBase = 16 };

    explicit GanttNavigator(QWidget* parent = nullptr);

    /// The view whose current row the moves change and the information text tells.
    void setView(QAbstractItemView* view);
    void setInfoFormat(const QString& format);
    const QString& infoFormat() const { return m_format; }
    QString infoText() const;
    /// Adds the next custom button (16, 17, ...) and returns its index.
    int addCustomButton(const QString& hint, const QIcon& icon = {});
    QToolButton* button(int index) const;
    void setButtonVisible(int index, bool visible);

    /// Clicks the button as the user would.
    void click(int index);

    std::function<void(int index, bool& handled)> onButtonClick;

public Q_SLOTS:
    void updateInfo();

private:
    QToolButton* makeButton(int index, const QString& hint, const QIcon& icon, const QString& text);
    void moveTo(int row);

    QPointer<QAbstractItemView> m_view;
    QHBoxLayout* m_layout = nullptr;
    QLabel* m_info = nullptr;
    QString m_format = QStringLiteral("[RecordIndex] de [RecordCount]");
    std::map<int, QToolButton*> m_buttons;
    int m_nextCustom = CustomBase;
};

} // namespace mv::gantt
