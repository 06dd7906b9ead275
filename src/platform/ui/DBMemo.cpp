/*
 * Binds a QPlainTextEdit to a string field, using the document's modified flag as the mark of a
 * pending edit: writeToField stores the text only while it is set and the dataset edits, and
 * refreshFromField leaves a pending edit alone.
 */
#include "DBMemo.h"

#include "Field.h"
#include "Guard.h"

namespace mv {

DBMemo::DBMemo(QWidget* parent) : DBControl<QPlainTextEdit>(parent)
{
    m_link.onRefresh = [this] { refreshFromField(); };
    m_link.onUpdateData = [this] { writeToField(); };
    m_link.refresh();
}

void DBMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    runGuarded([this] { updateRecord(); });
}

void DBMemo::writeToField()
{
    data::Field* f = field();
    if (!f || !document()->isModified() || !m_link.editing())
        return;
    // The flag is cleared before setAsString, so a refused text is not written again at the next
    // focus out.
    document()->setModified(false);
    if (f->asString() != toPlainText())
        f->setAsString(toPlainText());
}

void DBMemo::refreshFromField()
{
    const bool editing = m_link.editing();
    if (!(editing && document()->isModified())) {
        const QString text = m_link.hasRecord() ? field()->asString() : QString();
        // Comparing first keeps the cursor and undo history when the text has not changed.
        if (text != toPlainText())
            setPlainText(text);
        document()->setModified(false);
    }
    setReadOnly(!m_link.canModify());
}

} // namespace mv
