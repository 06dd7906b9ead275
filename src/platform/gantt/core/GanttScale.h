#pragma once
// The time scale of a Gantt chart: a major and a minor unit, the width of one minor unit in
// pixels and a time step. The x mapping follows the calendar: a date-time lies at the number of
// whole minor units from the origin plus its fraction of the unit it falls in, times the width,
// so months and quarters of unequal length line up with their header cells. Every day is a
// work day. Date-times are naive wall-clock values.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

namespace mv::gantt {

enum class ScaleUnit : std::uint8_t { Hour, Day, Week, Month, Quarter, Year };

class GanttScale : public QObject {
    Q_OBJECT
public:
    explicit GanttScale(QObject* parent = nullptr);

    ScaleUnit majorUnit() const { return m_major; }
    ScaleUnit minorUnit() const { return m_minor; }
    int minorWidth() const { return m_minorWidth; }
    int timeStep() const { return m_timeStep; }
    void set(ScaleUnit major, ScaleUnit minor, int minorWidth, int timeStep);
    void setMinorWidth(int width);

    void setYearScale() { set(ScaleUnit::Year, ScaleUnit::Quarter, 20, 60); }
    void setMonthScale() { set(ScaleUnit::Year, ScaleUnit::Month, 20, 60); }
    void setWeekScale() { set(ScaleUnit::Week, ScaleUnit::Day, 20, 60); }
    void setDayScale() { set(ScaleUnit::Month, ScaleUnit::Day, 15, 60); }
    void setHourScale() { set(ScaleUnit::Day, ScaleUnit::Hour, 15, 60); }
    /// Five pixels more or less per minor unit (never below 5).
    void zoomIn() { setMinorWidth(m_minorWidth + 5); }
    void zoomOut() { setMinorWidth(m_minorWidth - 5); }

    /// The date-time at x = 0 (moved to the start of its major unit).
    QDateTime origin() const { return m_origin; }
    void setOrigin(const QDateTime& origin);

    double xOf(const QDateTime& at) const;
    QDateTime dateAt(double x) const;

    /// Start of the unit holding `at`; the unit `count` units later.
    static QDateTime unitStart(const QDateTime& at, ScaleUnit unit);
    static QDateTime addUnits(const QDateTime& at, ScaleUnit unit, long long count);
    /// Whole units from the unit of `from` to the unit of `to` (negative when `to` is before).
    static long long unitsBetween(const QDateTime& from, const QDateTime& to, ScaleUnit unit);
    /// The header texts of the unit starting at `start` (Portuguese), longest first.
    static QStringList unitLabels(const QDateTime& start, ScaleUnit unit, bool major);
    /// Where cells are too narrow for their text, every k-th cell is labelled: the k that keep
    /// the labels on round values, smallest first.
    static QList<int> labelSteps(ScaleUnit unit);
    /// Whether the unit starting at `start` carries a label when every `step`-th one does.
    static bool labelled(const QDateTime& start, ScaleUnit unit, int step);

Q_SIGNALS:
    /// Before the unit, the width or the presets change (the view keeps its date in place).
    void aboutToChange();

    void changed();

private:
    ScaleUnit m_major = ScaleUnit::Week;
    ScaleUnit m_minor = ScaleUnit::Day;
    int m_minorWidth = 20;
    int m_timeStep = 60;
    QDateTime m_origin;
};

} // namespace mv::gantt
