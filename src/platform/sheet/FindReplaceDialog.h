#pragma once
// "Procurar e substituir": finds texts in the active sheet of a spreadsheet and replaces them
// there, one at a time or all at once; the spreadsheet does the work, the dialog only asks.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace mv::sheet {

class SpreadsheetWidget;

class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindReplaceDialog(SpreadsheetWidget* sheet);

    QLineEdit* findEdit() const { return m_find; }
    QLineEdit* replaceEdit() const { return m_replace; }
    /// What the last action found or did ("Nenhuma ocorrência encontrada", ...).
    QString status() const;

private:
    void findNext();
    void replaceOne();
    void replaceEvery();

    SpreadsheetWidget* m_sheet;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeCell;
    QLabel* m_status;
};

} // namespace mv::sheet
