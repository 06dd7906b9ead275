#pragma once
// A filter builder over a fixed list of fields: rows of field, operator and value joined by
// "e" or "ou", written as a condition of the server's SQL. Field names come only from the list
// given; every value enters as a quoted literal with its single quotes doubled.

#include <QWidget>

class QComboBox;
class QVBoxLayout;

namespace mv {

class FilterControl : public QWidget {
    Q_OBJECT
public:
    enum class Operator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, Contains, BeginsWith, IsNull, IsNotNull };

    explicit FilterControl(QWidget* parent = nullptr);

    /// Offers a field; criteria name only offered fields.
    void addField(const QString& caption, const QString& fieldName);
    QStringList fieldNames() const;

    /// A criterion on an offered field (false when the field is not offered).
    bool addCriterion(const QString& fieldName, Operator op, const QString& value = {});
    void clear();
    int criterionCount() const;
    /// Criteria joined by "or" instead of "and".
    void setMatchAny(bool any);
    bool matchAny() const;

    /// The condition as one group ("((A = 'x') or (B like 'y%'))"); empty without criteria.
    QString filterText() const;

    static QString operatorCaption(Operator op);

Q_SIGNALS:
    void changed();

private:
    QWidget* addRow();
    struct Field {
        QString caption;
        QString name;
    };
    QList<Field> m_fields;
    QComboBox* m_join;
    QVBoxLayout* m_rows;
};

} // namespace mv
