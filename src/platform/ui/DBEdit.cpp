#include "DBEdit.h"

#include "Exceptions.h"
#include "Field.h"
#include "FieldValue.h"
#include "Guard.h"
#include "NumericInput.h"

#include <QValidator>

namespace mv {

namespace {

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

bool isTextType(data::FieldType type)
{
    using data::FieldType;
    return type == FieldType::String || type == FieldType::WideString || type == FieldType::FixedChar;
}

bool isIntegerType(data::FieldType type)
{
    using data::FieldType;
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::LargeInt;
}

} // namespace

DBEdit::DBEdit(QWidget* parent) : DBControl<QLineEdit>(parent)
{
    m_link.onRefresh = [this] { refreshFromField(); };
    m_link.onUpdateData = [this] { writeToField(); };
    // typed text is tracked here: QLineEdit forgets its modified flag when a validator rewrites the text
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(this, &QLineEdit::editingFinished, this, [this] { runGuarded([this] { updateRecord(); }); });
    connectGuarded(this, &QLineEdit::inputRejected, this, [this] {
        const auto* v = qobject_cast<const NumericValidator*>(validator());
        if (v && field())
            throw EConvertError(numericInputRefusal(field()->displayName(), v->integer()));
    });
    m_link.refresh();
}

void DBEdit::followFieldType(const data::Field* f)
{
    // a number field refuses letters as they are typed; the upper-case switch serves text fields.
    // A field that reads its own text (hours as "hh:mm") or an edit under a mask is left to them.
    const bool numeric = f && data::fieldvalue::isNumericType(f->dataType()) && !f->onSetText && inputMask().isEmpty();
    const bool integer = f && isIntegerType(f->dataType());
    const auto* atual = qobject_cast<const NumericValidator*>(validator());
    if (numeric && (!atual || atual->integer() != integer))
        setValidator(new NumericValidator(integer, this));
    else if (!numeric && atual)
        setValidator(m_upper ? new UpperCaseValidator(this) : nullptr);
}

void DBEdit::setMaxLengthOverride(int length)
{
    m_maxLength = qMax(0, length);
    m_link.refresh();
}

void DBEdit::setUpperCase(bool upper)
{
    m_upper = upper;
    setValidator(upper ? new UpperCaseValidator(this) : nullptr);
    followFieldType(field());
}

void DBEdit::setPasswordChar(QChar c)
{
    m_passwordChar = c;
    setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    setStyleSheet(c.isNull() ? QString() : QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(c.unicode()));
}

void DBEdit::writeToField()
{
    data::Field* f = field();
    if (!f || !m_typed || !m_link.editing())
        return;
    // a text the field refuses stays in the editor, and is refused again at the post
    if (f->text() != text())
        f->setText(text());
    m_typed = false;
    // a field that reads its own text (a look-up taking the row chosen) may hold another one
    if (f->text() != text())
        refreshFromField();
}

void DBEdit::refreshFromField()
{
    data::Field* f = field();
    const bool editing = m_link.editing();
    // a field being typed into keeps the typed text until it is written
    if (!(editing && m_typed))
        setText(m_link.hasRecord() ? f->text() : QString());
    const int fieldSize = f && isTextType(f->dataType()) ? f->size() : 0;
    setMaxLength(m_maxLength > 0 ? m_maxLength : fieldSize > 0 ? fieldSize : 32767);
    setReadOnly(!m_link.canModify());
    followFieldType(f);
    if (!editing)
        m_typed = false;
}

} // namespace mv
