#pragma once
// A look-up column of the process grid: the cell shows the list's text for the stored code (the
// field's display text, see ConfigurarLookupsProcesso), and its editor is a drop-down of the
// list's visible rows (a second list column beside the first) that writes the code back. Turning the mouse wheel over an open editor closes it and scrolls
// the grid instead of changing the value.

#include <QComboBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;
class TProjetoEtapas;
namespace mv::data {
class DataSet;
}

/// The editor: tells when its list closes (on a pick, Escape or a click outside).
class ComboLookup : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
Q_SIGNALS:
    void listaFechada();
};

class TColunaLookupDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    /// `lista` holds `campoChave` (the stored code), `campoLista` (shown) and, when not empty,
    /// `segundaColuna` (shown beside it in the list).
    TColunaLookupDelegate(mv::data::DataSet& lista, const QString& campoChave, const QString& campoLista,
                          const QString& segundaColuna = QString(), QObject* parent = nullptr);

    /// Editing is allowed for the current row; empty: always.
    std::function<bool()> PodeEditar;
    /// Before the list is filled (the rules filter it here) and after the editor closes with the
    /// text of the chosen row (empty when none).
    std::function<void()> AoAbrir;
    std::function<void(const QString& texto)> AoFechar;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<mv::data::DataSet> m_lista;
    QString m_chave, m_texto, m_segunda;
};

/// The process grid's group column (COD_TP_SERVICO, showing TIPO) and resource column
/// (COD_MAQUINA, showing NOME beside COD_TP_MAQUINA, editable once the row has a group, listing
/// the resources of that group), found by their field names; run again after the dataset opens.
/// The cells' texts are the fields' display texts, which the rules give the lists' names.
void ConfigurarLookupsProcesso(QAbstractItemView& grade, TProjetoEtapas& regras, mv::data::DataSet& grupos,
                               mv::data::DataSet& recursos);
