#pragma once
// A progress bar that shows a number field of a data source: the position is the field's value
// (rounded, held between the minimum and the maximum, 0 to 100 unless set); a null field, or no
// row, shows the minimum. It never writes the field.

#include "DBFieldLink.h"

#include <QProgressBar>

namespace mv {

class DBProgressBar : public DBControl<QProgressBar> {
    Q_OBJECT
public:
    explicit DBProgressBar(QWidget* parent = nullptr);

private:
    void refreshFromField();
};

} // namespace mv
