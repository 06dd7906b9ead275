#pragma once
// The Gantt's storage: one event per row of a dataset, in the dataset's row order, bound through
// a DataSource with a field map and a list of custom fields. It follows the dataset's
// notifications row by row (a deleted row's event is dropped at once, inside the delete); while
// the dataset's controls are disabled it hears nothing, and the final enableControls reloads it.
//
// Links are finish-to-start, kept acyclic by GanttLinks, and stored in the predecessor's row
// (field map `taskLinks`) as UTF-8 JSON: [{"id":"<successor id>","type":"FS"}] (docs/formats.md).
// Changes made through the storage (task index, custom fields, links) are written back to the
// rows with edit/post: at once, or at the end of an update (beginUpdate/endUpdate).

#include "GanttLinks.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "DataSet.h"
#include "DataSource.h"

namespace mv::data {
class DataSet;
class Field;
} // namespace mv::data

namespace mv::gantt {

class GanttStorage;

struct GanttFieldMap {
    QString id, caption, start, finish, taskIndex, taskLinks, taskComplete, labelColor, message, eventType, options,
        groupId, parentId;
};

class GanttEvent {
public:
    GanttStorage& storage() const { return *m_storage; }
    /// Position in the storage (the row in the dataset's order).
    int index() const { return m_index; }
    /// Its node in the storage's constraint model.
    GanttLinks::Node node() const { return m_node; }

    const QVariant& id() const { return m_id; }
    int taskIndex() const { return m_taskIndex; }
    void setTaskIndex(int taskIndex);
    const QDateTime& start() const { return m_start; }
    const QDateTime& finish() const { return m_finish; }
    const QString& caption() const { return m_caption; }
    /// Shown until the row is read again (the caption may be a calculated field).
    void setCaption(const QString& caption);
    /// 0x00BBGGRR; -1 when the row has none.
    int labelColor() const { return m_labelColor; }
    /// Percent complete, 0..100.
    double complete() const { return m_complete; }
    const QString& message() const { return m_message; }

    /// A declared custom field (names case-insensitive); null for an unknown name.
    QVariant customValue(QStringView name) const;
    void setCustomValue(QStringView name, const QVariant& value);

    /// Successors (finish-to-start), in the order the links were made.
    std::vector<GanttEvent*> links() const;
    /// Predecessors: the events linking to this one, in the order the links were made.
    std::vector<GanttEvent*> linkOwners() const;
    int linkCount() const;

private:
    friend class GanttStorage;
    GanttStorage* m_storage = nullptr;
    int m_index = -1;
    mutable int m_orderRow = -1;
    GanttLinks::Node m_node = -1;
    QVariant m_id;
    int m_taskIndex = -1;
    QDateTime m_start, m_finish;
    QString m_caption;
    int m_labelColor = -1;
    double m_complete = 0;
    QString m_message;
    std::vector<QVariant> m_custom;
    std::vector<bool> m_customDirty;
    QByteArray m_linksBlob;
    bool m_indexDirty = false;
    bool m_linksDirty = false;
    bool m_dirty = false;
};

class GanttStorage : public QObject {
    Q_OBJECT
public:
    explicit GanttStorage(QObject* parent = nullptr);
    ~GanttStorage() override;

    void setDataSource(data::DataSource* source);
    data::DataSource* dataSource() const { return m_source.data(); }
    data::DataSet* dataSet() const;
    void setFieldMap(const GanttFieldMap& map);
    const GanttFieldMap& fieldMap() const { return m_map; }
    void setCustomFields(const QStringList& names);
    const QStringList& customFields() const { return m_customNames; }
    int customFieldIndex(QStringView name) const;
    /// Row by row (true) or a reload on every notification (false).
    void setSmartRefresh(bool on) { m_smart = on; }
    bool smartRefresh() const { return m_smart; }

    int eventCount() const { return int(m_events.size()); }
    /// The event of a dataset row.
    GanttEvent* event(int index) const { return m_events[std::size_t(index)].get(); }
    /// The events in task order (by task index, then row): the order the tree and chart show.
    GanttEvent* ordered(int row) const;
    int orderedRow(const GanttEvent* event) const;
    /// The events holding that task index, as a range of ordered rows [first, last).
    std::pair<int, int> taskIndexRange(int taskIndex) const;
    /// Grows whenever the task order changes.
    quint64 orderVersion() const;

    /// False when refused: a link to itself, a second link between the two, or one closing a cycle.
    bool addLink(GanttEvent* predecessor, GanttEvent* successor);
    bool deleteLink(GanttEvent* predecessor, GanttEvent* successor);
    int totalLinkCount() const { return m_links.linkCount(); }

    /// Nested; the outermost endUpdate writes the changed events and tells the views once.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updating > 0; }
    /// Writes every changed event back to its row (edit, set, post); the cursor returns to its row.
    void postEvents();
    /// Reads every row again.
    void fullRefresh();

    /// The link format of the links field.
    static QByteArray encodeLinks(const QStringList& successorIds);
    static QStringList decodeLinks(const QByteArray& bytes);

    const GanttLinks& constraints() const { return m_links; }
    /// The event of a node of the constraint model (GanttEvent::node()).
    GanttEvent* eventOfNode(GanttLinks::Node node) const { return m_byNode[std::size_t(node)]; }

Q_SIGNALS:
    /// Every event was read again: views re-read everything.
    void eventsReset();
    void eventsInserted(int first, int count);
    void eventsRemoved(int first, int count);
    /// Values or links of events changed (views repaint, the structure is the same).
    void eventsChanged();
    /// The dataset was opened or closed (its rows are others now).
    void dataSetReopened();

private:
    friend class GanttEvent;
    struct Fields;

    void resolveFields();
    void readRow(int row, GanttEvent& event, bool withLinks);
    void loadLinksOf(GanttEvent& event);
    void markDirty(GanttEvent& event);
    void changed();
    void sortIfNeeded() const;
    void renumberFrom(int first);
    void writeEvent(GanttEvent& event);
    int findRowById(const QVariant& id) const;

    void onRowsInserted(int first, int count);
    void onRowsRemoved(int first, int count);
    void onRowChanged(int row);
    void onRecordChanged();
    void onDataSetChanged();

    QPointer<data::DataSource> m_source;
    GanttFieldMap m_map;
    QStringList m_customNames;
    std::unique_ptr<Fields> m_fields;
    std::vector<std::unique_ptr<GanttEvent>> m_events;
    std::vector<GanttEvent*> m_byNode;
    mutable std::vector<GanttEvent*> m_ordered;
    mutable bool m_orderDirty = true;
    mutable quint64 m_orderVersion = 0;
    GanttLinks m_links;
    bool m_smart = true;
    int m_updating = 0;
    bool m_pendingChange = false;
    int m_writing = 0;
    bool m_refreshAfterWrite = false;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace mv::gantt
