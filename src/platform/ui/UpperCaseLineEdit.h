#pragma once
// A line edit that upper-cases what is typed, keeping the cursor where it was.

#include <QLineEdit>

namespace mv {

class UpperCaseLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit UpperCaseLineEdit(QWidget* parent = nullptr);
};

} // namespace mv
