#pragma once
// The navigator's local filter dialog: one condition (field, operator, value) in the dataset's
// filter language, handed to `apply` (which may refuse it by throwing: the dialog stays open with
// the message). Typed values enter the text as quoted literals or checked numbers, never as raw
// text. "Limpar filtro" applies the empty condition.

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QLabel;

namespace mv::data {
class DataSet;
}

namespace mv {

class GridFilterDialog : public QDialog {
    Q_OBJECT
public:
    enum Operator { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Contains, BeginsWith, IsNull, IsNotNull };

    using Apply = std::function<void(const QString& condition)>;
    GridFilterDialog(const data::DataSet& dataSet, Apply apply, QWidget* parent = nullptr);

    /// The filter text of a condition; throws EConvertError for a value the field cannot take.
    static QString conditionText(const data::DataSet& dataSet, const QString& fieldName, Operator op,
                                 const QString& value);

    /// Shows the dialog modally; the choice becomes the dataset's own filter.
    static void edit(data::DataSet& dataSet, QWidget* parent);

    QComboBox* fieldBox() const { return m_field; }
    QComboBox* operatorBox() const { return m_operator; }
    QLineEdit* valueEdit() const { return m_value; }

    void accept() override;

private:
    void clearFilter();
    bool tryApply(const QString& condition);

    const data::DataSet& m_dataSet;
    Apply m_apply;
    QComboBox* m_field;
    QComboBox* m_operator;
    QLineEdit* m_value;
    QLabel* m_error;
};

} // namespace mv
