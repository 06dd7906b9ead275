/*
 * validate() checks each character against the current number format. installNumericInput() pairs
 * the validator with a guarded handler that turns a rejected keystroke into an EConvertError
 * carrying a Portuguese message.
 */
#include "NumericInput.h"

#include "Exceptions.h"
#include "FormatSettings.h"
#include "Guard.h"

#include <QLineEdit>

namespace mv {

NumericValidator::NumericValidator(bool integer, QObject* parent) : QValidator(parent), m_integer(integer) {}

QValidator::State NumericValidator::validate(QString& input, int&) const
{
    // The format is read on each call, so changed separators apply from the next keystroke on.
    const data::FormatSettings fs = data::FormatSettings::current();
    bool decimal = false;
    bool digit = false;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        // Only ASCII digits count; a thousand separator after the decimal one, a second decimal
        // one or a sign past the first place all fall to Invalid.
        if (c.isDigit() && c.unicode() < 128) {
            digit = true;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i == 0) {
        } else if (c == fs.thousandSeparator && !decimal) {
        } else if (!m_integer && c == fs.decimalSeparator && !decimal) {
            decimal = true;
        } else if (c.isSpace() && (i == 0 || i == input.size() - 1)) {
        } else {
            return Invalid;
        }
    }
    // Any digit or a blank text makes it Acceptable; a lone sign or separator, e.g. "-", is
    // Intermediate, which QLineEdit keeps but does not treat as acceptable.
    return digit || input.trimmed().isEmpty() ? Acceptable : Intermediate;
}

QString numericInputRefusal(const QString& caption, bool integer)
{
    const QString campo = caption.isEmpty() ? QStringLiteral("Este campo") : QStringLiteral("O campo '%1'").arg(caption);
    return integer ? QStringLiteral("%1 aceita apenas números inteiros.").arg(campo)
                   : QStringLiteral("%1 aceita apenas números.").arg(campo);
}

void installNumericInput(QLineEdit* edit, bool integer, std::function<QString()> caption)
{
    edit->setValidator(new NumericValidator(integer, edit));
    connectGuarded(edit, &QLineEdit::inputRejected, edit, [edit, caption = std::move(caption)] {
        const auto* v = qobject_cast<const NumericValidator*>(edit->validator());
        if (!v)
            return;
        throw EConvertError(numericInputRefusal(caption ? caption() : QString(), v->integer()));
    });
}

} // namespace mv
