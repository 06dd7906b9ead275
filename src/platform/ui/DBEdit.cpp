#include "DBEdit.h"

#include "Field.h"
#include "Guard.h"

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

} // namespace

DBEdit::DBEdit(QWidget* parent) : DBControl<QLineEdit>(parent)
{
    m_link.onRefresh = [this] { refreshFromField(); };
    m_link.onUpdateData = [this] { writeToField(); };
    // typed text is tracked here: QLineEdit forgets its modified flag when a validator rewrites the text
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(this, &QLineEdit::editingFinished, this, [this] { runGuarded([this] { updateRecord(); }); });
    m_link.refresh();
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
    m_typed = false;
    if (f->text() != text())
        f->setText(text());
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
    if (!editing)
        m_typed = false;
}

} // namespace mv
