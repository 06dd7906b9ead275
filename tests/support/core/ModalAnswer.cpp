/*
 * Answers the next file dialog by writing the chosen name into its file-name edit and accepting;
 * an empty name rejects it untouched.
 */
#include "ModalAnswer.h"

#include <QFileDialog>
#include <QLineEdit>

namespace testing {

void answerFileDialog(std::function<QString(QFileDialog&)> step)
{
    answerModal<QFileDialog>([step](QFileDialog& d) {
        const QString name = step(d);
        if (name.isEmpty())
            return false;
        d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        return true;
    });
}

void answerFileDialog(const QString& name)
{
    answerFileDialog([name](QFileDialog&) { return name; });
}

} // namespace testing
