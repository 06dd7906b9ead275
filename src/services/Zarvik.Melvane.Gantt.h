#pragma once
// The planning chart of the service editor: the orders of a service as rows of a tree (thirteen
// columns bound to order fields) and bars of a Gantt chart, over a GanttStorage bound to the
// editor's mirror table. The tree edits; the bars are read-only. Task indexes stay 0..n-1.
//
// The predecessor column turns "0;2" into finish-to-start links; the text stored in the row is
// always the text of the links made, and it is rewritten after every move, delete and
// renumbering, so it names the same predecessor rows.

#include "GanttColumn.h"
#include "GanttStorage.h"
#include "GanttView.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QList>
#include <QSet>
#include <functional>

namespace mv::data {
class DataSet;
class DataSource;
} // namespace mv::data

namespace mv::gantt {
class GanttNavigator;
class GanttTreeView;
} // namespace mv::gantt

class TMvGantt;
using mv::gantt::GanttEvent;

using TOnSchedulerDataProviderFieldCustomModifierEvent = std::function<void(GanttEvent& AEvent, QVariant& AValue)>;
using TOnSchedulerDataProviderFieldCustomChangeEvent =
    std::function<void(GanttEvent& AEvent, const QString& AFieldName, const QVariant& AValue)>;
using TDataSetNotifyEvent = std::function<void(mv::data::DataSet& DataSet)>;
using TOnDeleteTaskEvent = std::function<void(mv::data::DataSet& ADataSet, bool& ACanDelete)>;
using TNavigatorButtonClickEvent = std::function<void(int AButtonIndex, bool& ADone)>;

class TMvSchedulerDataProviderFieldCustom : public mv::gantt::GanttColumn {
public:
    explicit TMvSchedulerDataProviderFieldCustom(TMvGantt& owner);

    QString FieldCaption() const { return m_caption; }
    void setFieldCaption(const QString& caption);
    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString& name) { m_fieldName = name; }
    int Width() const { return width(); }
    void setWidthValue(int value) { setWidth(value); }
    bool Visible() const { return visible(); }
    void setVisibleValue(bool value) { setVisible(value); }
    mv::gantt::GanttColumn* GetColumn() { return this; }
    TMvGantt& gantt() const { return m_owner; }

    TOnSchedulerDataProviderFieldCustomModifierEvent OnGetValue;
    TOnSchedulerDataProviderFieldCustomModifierEvent OnSetValue;

    QString caption() const override { return m_caption; }
    /// GetValue: the custom field, through OnGetValue.
    QVariant value(GanttEvent& event) override;
    /// SetValue: OnSetValue may change the copy; OnChangeColumnValue; then the custom field.
    void setValue(GanttEvent& event, const QVariant& value) override;
    virtual void InitializeProperties();

private:
    TMvGantt& m_owner;
    QString m_caption;
    QString m_fieldName;
};

class TMvSchedulerDataProviderFieldDate : public TMvSchedulerDataProviderFieldCustom {
public:
    using TMvSchedulerDataProviderFieldCustom::TMvSchedulerDataProviderFieldCustom;
    mv::gantt::GanttEditor editorKind() const override { return mv::gantt::GanttEditor::Date; }
    void InitializeProperties() override;
};

class TMvSchedulerDataProviderFieldText : public TMvSchedulerDataProviderFieldCustom {
public:
    using TMvSchedulerDataProviderFieldCustom::TMvSchedulerDataProviderFieldCustom;
};

class TMvSchedulerDataProviderFieldSpinEdit : public TMvSchedulerDataProviderFieldCustom {
public:
    using TMvSchedulerDataProviderFieldCustom::TMvSchedulerDataProviderFieldCustom;
    mv::gantt::GanttEditor editorKind() const override { return mv::gantt::GanttEditor::Spin; }
};

class TMvSchedulerDataProviderFieldColorComboBox : public TMvSchedulerDataProviderFieldCustom {
public:
    using TMvSchedulerDataProviderFieldCustom::TMvSchedulerDataProviderFieldCustom;
    mv::gantt::GanttEditor editorKind() const override { return mv::gantt::GanttEditor::ColorCombo; }
    void InitializeProperties() override;
};

class TMvSchedulerDataProviderFieldPredecessor : public TMvSchedulerDataProviderFieldText {
public:
    using TMvSchedulerDataProviderFieldText::TMvSchedulerDataProviderFieldText;
    /// The predecessor text of the event's task index (OnGetValue is not called).
    QVariant value(GanttEvent& event) override;
    /// The field, then the links rebuilt from the text; a cycle empties the row and warns once.
    void setValue(GanttEvent& event, const QVariant& value) override;
};

class TMvSchedulerGanttView : public mv::gantt::GanttView {
    Q_OBJECT
public:
    explicit TMvSchedulerGanttView(TMvGantt& scheduler);
    TMvGantt& Scheduler() const;
};

// Predecessor routines.
QString BuildPredecessorText(const mv::gantt::GanttStorage& storage, int taskIndex);
/// The integers of a ";" list in order; pieces that are not integers and repeats are left out.
QList<int> ParseTaskIndexList(const QString& text);
void RemoveLinksToTask(mv::gantt::GanttStorage& storage, int taskIndex);
/// False when a link was refused (it would close a cycle).
bool ApplyPredecessorLinks(mv::gantt::GanttStorage& storage, GanttEvent& event, const QList<int>& indexes);
/// The last event holding the task index (as a linear scan would find it); nullptr when none.
GanttEvent* FindEventByTaskIndex(const mv::gantt::GanttStorage& storage, int taskIndex);

class TMvGantt : public mv::gantt::GanttScheduler {
    Q_OBJECT
public:
    static inline const QString MsgCircular =
        QStringLiteral("Não é possível realizar esta ação pois causaria uma referência circular!");

    explicit TMvGantt(QWidget* parent = nullptr);
    ~TMvGantt() override;

    bool CanExecTreeListBrowserKeyDown = true;
    TDataSetNotifyEvent OnBeforeInsertEvent;
    TDataSetNotifyEvent OnInsertEvent;
    TOnDeleteTaskEvent OnDeleteEvent;
    TOnSchedulerDataProviderFieldCustomChangeEvent OnChangeColumnValue;
    void setOnListBrowserNavigatorButtonClick(TNavigatorButtonClickEvent handler);
    mv::gantt::GanttNavigator* ListBrowserNavigator() const;
    TMvSchedulerDataProviderFieldPredecessor* DataProviderPredecessor() const { return m_predecessor; }
    /// The thirteen providers in screen order.
    const QList<TMvSchedulerDataProviderFieldCustom*>& providers() const { return m_providers; }

    int GetSelectedTaskIndex() const;
    GanttEvent* GetEventByTaskIndex(int ATaskIndex) const;
    GanttEvent* GetEventByID(const QString& AID) const;
    bool LocateSelectedTaskIndex();
    void InsertNewEvent();
    void DeleteSelectedEvent();
    void DeleteEventAndRecalculateIndexes(GanttEvent* AEvent);
    void MoveEventUp();
    void MoveEventDown();
    void ZoomIn();
    void ZoomOut();
    void SetYearScale();
    void SetMonthScale();
    void SetWeekScale();
    void SetDayScale();
    void SetHourScale();
    void RecalculateTaskIndexes(int pIndexDeleted);
    void GoToDate(const QDateTime& ADate);
    /// Rows appended by the tree count as stored from now on (after the editor saved them).
    void MarkAppendedTasksStored() { m_appended.clear(); }

    void setStorage(mv::gantt::GanttStorage* storage) override;
    mv::gantt::GanttTreeView* GetTreeList() const;
    /// Every row's stored predecessor text made equal to the text of its links.
    void RewritePredecessorTexts();

protected:
    mv::gantt::GanttView* createGanttView() override;
    /// The tree's key handler; sets Key to 0 when it acted.
    virtual void TreeListKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    mv::gantt::GanttStorage& GetDBStorage() const;
    mv::data::DataSource& GetDataSource() const;
    mv::data::DataSet& GetDataSet() const;
    void CreateColumns();
    void AppendTask(mv::data::DataSet& DataSet);
    void DeleteTask(mv::data::DataSet& DataSet);
    /// Deletes the row `locate` moves `ds` to (task `index`, named in the error when it finds none),
    /// unless OnDeleteEvent refuses, and renumbers the tasks after it.
    void DeleteLocatedTask(mv::data::DataSet& ds, int index, const std::function<bool()>& locate);
    void MoveTaskToIndex(int AFromIndex, int ATargetIndex);
    bool LocateTaskIndex(mv::data::DataSet& ds, int taskIndex);
    void FocusEventWithId(const QVariant& id);
    void SyncCursorToFocus();

    template <typename P>
    P* addProvider(const QString& caption, const QString& fieldName, int width);

    QList<TMvSchedulerDataProviderFieldCustom*> m_providers;
    TMvSchedulerDataProviderFieldPredecessor* m_predecessor = nullptr;
    QSet<QByteArray> m_appended;
    QMetaObject::Connection m_reopened;
    bool m_resetting = false;
};
