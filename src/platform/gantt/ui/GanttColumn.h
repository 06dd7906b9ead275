#pragma once
// A column of the Gantt's tree: it moves values between its cell and an event of the storage.
// Descendants say how the value is read and written; the settings tell the model and the
// delegate how it is shown and edited.

#include <QString>
#include <QVariant>

namespace mv::gantt {

class GanttEvent;
class GanttTreeModel;

enum class GanttEditor : std::uint8_t { Text, Date, Spin, ColorCombo };

struct GanttColumnSettings {
    bool readOnly = false;
    bool upperCase = false;
    bool centred = false;
    bool multiLineCaption = false;
    /// A float pattern ("0.####") for numbers shown as text.
    QString displayFormat;
    bool dateOnly = true;
    bool weekNumbers = false;
    bool listOnly = false;
    bool buttonAlwaysShown = false;
};

class GanttColumn {
public:
    virtual ~GanttColumn();

    virtual QString caption() const = 0;
    virtual int defaultWidth() const { return 50; }
    virtual GanttEditor editorKind() const { return GanttEditor::Text; }
    virtual QVariant value(GanttEvent& event) = 0;
    virtual void setValue(GanttEvent& event, const QVariant& value) = 0;

    GanttColumnSettings& settings() { return m_settings; }
    const GanttColumnSettings& settings() const { return m_settings; }
    int width() const { return m_width < 0 ? defaultWidth() : m_width; }
    void setWidth(int width);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    /// The caption changed: the header shows it now.
    void captionChanged();
    /// The column's position in its model; -1 until added.
    int columnIndex() const { return m_index; }
    GanttTreeModel* model() const { return m_model; }

    /// The text a value shows in the cell.
    QString displayText(const QVariant& value) const;

private:
    friend class GanttTreeModel;
    GanttColumnSettings m_settings;
    GanttTreeModel* m_model = nullptr;
    int m_index = -1;
    int m_width = -1;
    bool m_visible = true;
};

} // namespace mv::gantt
