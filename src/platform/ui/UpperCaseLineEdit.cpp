/*
 * Upper-cases the text after each user edit and puts the cursor back where it was, since replacing
 * the text would move it.
 */
#include "UpperCaseLineEdit.h"

namespace mv {

UpperCaseLineEdit::UpperCaseLineEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = cursorPosition();
            setText(upper);
            setCursorPosition(pos);
        }
    });
}

} // namespace mv
