#pragma once
// A multi-line text bound to one field: read-only outside editing; what is typed goes into the
// field when the focus leaves or the dataset is about to post.

#include "DBFieldLink.h"

#include <QPlainTextEdit>

namespace mv {

class DBMemo : public DBControl<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refreshFromField();
    void writeToField();
};

} // namespace mv
