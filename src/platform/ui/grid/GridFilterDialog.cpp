/*
 * Builds a one-condition filter dialog over a dataset: the user picks a field, an operator and a
 * value, and conditionText turns them into filter text that the Apply callback installs. An error
 * from building or applying the text shows in a label and the dialog stays open; only a successful
 * apply closes it. edit() binds the callback to the dataset's own filter and runs the dialog
 * modally.
 */
#include "GridFilterDialog.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "FieldValue.h"
#include "FormatSettings.h"
#include "Guard.h"
#include "Localizer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mv {

namespace {
struct OperatorText {
    const char16_t* key;
    const char16_t* fallback;
};
// Kept in the same order as GridFilterDialog::Operator, because the combo's current index is cast
// straight to that enum.
const OperatorText kOperators[] = {
    {u"cxSFilterOperatorEqual", u"equals"},
    {u"cxSFilterOperatorNotEqual", u"does not equal"},
    {u"cxSFilterOperatorLess", u"is less than"},
    {u"cxSFilterOperatorLessEqual", u"is less than or equal to"},
    {u"cxSFilterOperatorGreater", u"is greater than"},
    {u"cxSFilterOperatorGreaterEqual", u"is greater than or equal to"},
    {u"cxSFilterOperatorContains", u"contains"},
    {u"cxSFilterOperatorBeginsWith", u"begins with"},
    {u"cxSFilterOperatorIsNull", u"is blank"},
    {u"cxSFilterOperatorIsNotNull", u"is not blank"},
};

QString quoted(QString text)
{
    // Doubles every single quote inside: O'Brien becomes 'O''Brien', so the value cannot end the
    // literal early.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// Like patterns have no escape in the filter language: a typed % or _ would act as a wildcard,
// so values holding them cannot be searched with contains/begins with.
void checkLikeValue(const QString& value)
{
    if (value.contains(QLatin1Char('%')) || value.contains(QLatin1Char('_')))
        throw EConvertError(tr_builtin(u"cxSFilterDialogInvalidValue", u"Invalid value"));
}
} // namespace

GridFilterDialog::GridFilterDialog(const data::DataSet& dataSet, Apply apply, QWidget* parent)
    : QDialog(parent), m_dataSet(dataSet), m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("GridFilterDialog"));
    setWindowTitle(tr_builtin(u"cxSFilterDialogCaption", u"Custom Filter"));
    auto* box = new QVBoxLayout(this);
    box->addWidget(new QLabel(tr_builtin(u"cxSFilterDialogRows", u"Show rows where:"), this));
    auto* form = new QHBoxLayout;
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("cbField"));
    // Only visible fields that are neither nested datasets nor blobs are offered; the label is
    // shown and the field name is kept as item data for accept().
    for (const data::Field* f : dataSet.fields())
        if (f->visible() && f->dataType() != data::FieldType::DataSet && f->dataType() != data::FieldType::Blob)
            m_field->addItem(f->displayLabel(), f->fieldName());
    m_operator = new QComboBox(this);
    m_operator->setObjectName(QStringLiteral("cbOperator"));
    for (const auto& o : kOperators)
        m_operator->addItem(tr_builtin(o.key, o.fallback));
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("edValue"));
    form->addWidget(m_field);
    form->addWidget(m_operator);
    form->addWidget(m_value, 1);
    box->addLayout(form);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("lblErro"));
    m_error->hide();
    box->addWidget(m_error);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(tr_builtin(u"cxSFilterBoxOkButtonCaption", u"&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* clear = buttons->addButton(tr_builtin(u"cxSFilterBoxClearFilterCaption", u"Clear Filter"),
                                     QDialogButtonBox::ResetRole);
    clear->setObjectName(QStringLiteral("btnLimpar"));
    auto* cancel = buttons->addButton(tr_builtin(u"cxSFilterBoxCancelButtonCaption", u"&Cancel"),
                                      QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &GridFilterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GridFilterDialog::reject);
    connectGuarded(clear, &QPushButton::clicked, this, [this] { clearFilter(); });
    box->addWidget(buttons);
    connect(m_operator, &QComboBox::currentIndexChanged, this, [this](int op) {
        // The null tests take no value, so the edit is disabled for them.
        m_value->setEnabled(op != IsNull && op != IsNotNull);
    });
}

QString GridFilterDialog::conditionText(const data::DataSet& dataSet, const QString& fieldName, Operator op,
                                        const QString& value)
{
    const data::Field& f = dataSet.fieldByName(fieldName);
    // The field's own name is used, so the case in the text follows the dataset rather than the
    // caller's argument.
    const QString name = QLatin1Char('[') + f.fieldName() + QLatin1Char(']');
    switch (op) {
    case IsNull: return name + QLatin1String(" is null");
    case IsNotNull: return name + QLatin1String(" is not null");
    // For the value ab this yields [NAME] like '%ab%'; begins with gives [NAME] like 'ab%'.
    case Contains: checkLikeValue(value); return name + QLatin1String(" like ") + quoted(QLatin1Char('%') + value + QLatin1Char('%'));
    case BeginsWith: checkLikeValue(value); return name + QLatin1String(" like ") + quoted(value + QLatin1Char('%'));
    default: break;
    }
    // Indexed by op: only Equal through GreaterEqual, 0 to 5, reach this point, matching these six
    // signs in order.
    static const char* const kSigns[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
    QString literal;
    if (data::fieldvalue::isNumericType(f.dataType())) {
        // Read with the program's number format, so "1,5" reads as the user typed it.
        double number = 0;
        try {
            number = data::FormatSettings::current().textToFloat(value.trimmed());
        } catch (const Exception&) {
            throw EConvertError(tr_builtin(u"cxSFilterDialogInvalidValue", u"Invalid value"));
        }
        // Seventeen significant digits write the double back exactly; under a comma separator
        // "1,5" reads as 1.5 and gives the literal 1.5.
        literal = QString::number(number, 'g', 17);
    } else {
        literal = quoted(value);
    }
    return name + QLatin1String(kSigns[op]) + literal;
}

// Shared by OK and Clear Filter; a thrown Exception shows its message and returns false so the
// caller keeps the dialog open.
bool GridFilterDialog::tryApply(const QString& condition)
{
    try {
        // A null callback counts as a successful apply.
        if (m_apply)
            m_apply(condition);
    } catch (const Exception& e) {
        // The typed condition stays for the user to mend.
        m_error->setText(e.message());
        m_error->show();
        return false;
    }
    return true;
}

void GridFilterDialog::accept()
{
    const QString field = m_field->currentData().toString();
    // With no eligible field the combo is empty and the dialog simply stays open.
    if (field.isEmpty())
        return;
    QString text;
    try {
        text = conditionText(m_dataSet, field, Operator(m_operator->currentIndex()), m_value->text());
    } catch (const Exception& e) {
        m_error->setText(e.message());
        m_error->show();
        return;
    }
    if (tryApply(text))
        QDialog::accept();
}

void GridFilterDialog::clearFilter()
{
    if (tryApply(QString()))
        QDialog::accept();
}

void GridFilterDialog::edit(data::DataSet& dataSet, QWidget* parent)
{
    // An empty condition also turns filtering off, and any other condition turns it on. The lambda
    // holds dataSet by reference, and dataSet lives past exec().
    GridFilterDialog dialog(dataSet, [&dataSet](const QString& condition) {
        dataSet.setFilter(condition);
        dataSet.setFiltered(!condition.isEmpty());
    }, parent);
    dialog.exec();
}

} // namespace mv
