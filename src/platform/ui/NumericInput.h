#pragma once
// Number editors refuse, as it is typed or pasted, what no number can be made of, and say so:
// a keystroke that is dropped without a word looks like a broken keyboard.

#include <QValidator>
#include <functional>

class QLineEdit;

namespace mv {

/// Accepts the texts a number is typed through: a sign, digits, the thousand separator and, for a
/// decimal number, one decimal separator (the program's number format).
class NumericValidator : public QValidator {
    Q_OBJECT
public:
    NumericValidator(bool integer, QObject* parent = nullptr);
    bool integer() const { return m_integer; }
    State validate(QString& input, int& pos) const override;

private:
    bool m_integer;
};

/// The message of a refused keystroke ("O campo 'Quantidade' aceita apenas números.").
QString numericInputRefusal(const QString& caption, bool integer);

/// Puts a NumericValidator on `edit`; a refused keystroke raises, through the guard, the refusal
/// naming `caption()`. What was typed before stays.
void installNumericInput(QLineEdit* edit, bool integer, std::function<QString()> caption);

} // namespace mv
