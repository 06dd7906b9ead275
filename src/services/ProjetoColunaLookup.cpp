#include "ProjetoColunaLookup.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"
#include "ProjetoEtapas.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QWheelEvent>

namespace {

constexpr int kCodigoRole = Qt::UserRole + 1;

} // namespace

void ComboLookup::hidePopup()
{
    QComboBox::hidePopup();
    Q_EMIT listaFechada();
}

TColunaLookupDelegate::TColunaLookupDelegate(mv::data::DataSet& lista, const QString& campoChave, const QString& campoLista,
                                             const QString& segundaColuna, QObject* parent)
    : QStyledItemDelegate(parent), m_lista(&lista), m_chave(campoChave), m_texto(campoLista), m_segunda(segundaColuna)
{
}

QWidget* TColunaLookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    if (!m_lista || !m_lista->active() || (PodeEditar && !PodeEditar()))
        return nullptr;
    if (AoAbrir)
        AoAbrir();
    auto* combo = new ComboLookup(parent);
    auto* model = new QStandardItemModel(combo);
    // The list's rows as the filter leaves them, read through a second cursor.
    mv::data::DataSet rows;
    rows.cloneCursor(*m_lista);
    rows.setFilter(m_lista->filter());
    rows.setFiltered(m_lista->filtered());
    for (rows.first(); !rows.eof(); rows.next()) {
        QList<QStandardItem*> line;
        auto* text = new QStandardItem(rows.fieldByName(m_texto).asString());
        text->setData(rows.fieldByName(m_chave).value(), kCodigoRole);
        line << text;
        if (!m_segunda.isEmpty())
            line << new QStandardItem(rows.fieldByName(m_segunda).asString());
        model->appendRow(line);
    }
    combo->setModel(model);
    combo->setModelColumn(0);
    if (!m_segunda.isEmpty()) {
        auto* view = new QTableView(combo);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setShowGrid(false);
        combo->setView(view);
        view->resizeColumnsToContents();
    }
    combo->installEventFilter(const_cast<TColunaLookupDelegate*>(this));
    // A row picked in the open list goes into the cell at once; typing only moves the choice
    // until Enter or leaving the cell.
    auto* self = const_cast<TColunaLookupDelegate*>(this);
    connect(combo, &ComboLookup::listaFechada, self, [self, combo] {
        QMetaObject::invokeMethod(
            self,
            [self, combo = QPointer<QComboBox>(combo)] {
                if (!combo)
                    return;
                Q_EMIT self->commitData(combo);
                Q_EMIT self->closeEditor(combo, QAbstractItemDelegate::NoHint);
            },
            Qt::QueuedConnection);
    });
    return combo;
}

void TColunaLookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    const QVariant codigo = index.data(mv::data::DataSetModel::ValueRole);
    int found = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (!codigo.isNull() && combo->itemData(i, kCodigoRole).toString() == codigo.toString()) {
            found = i;
            break;
        }
    combo->setCurrentIndex(found);
}

void ConfigurarLookupsProcesso(QAbstractItemView& grade, TProjetoEtapas& regras, mv::data::DataSet& grupos,
                               mv::data::DataSet& recursos)
{
    QAbstractItemModel* model = grade.model();
    if (!model)
        return;
    auto colunaDe = [model](const QString& campo) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString().compare(campo, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    // Again after every open: the columns follow the fields.
    for (int c = 0; c < model->columnCount(); ++c)
        if (auto* antigo = qobject_cast<TColunaLookupDelegate*>(grade.itemDelegateForColumn(c))) {
            grade.setItemDelegateForColumn(c, nullptr);
            antigo->deleteLater();
        }
    if (const int c = colunaDe(QStringLiteral("COD_TP_SERVICO")); c >= 0)
        grade.setItemDelegateForColumn(
            c, new TColunaLookupDelegate(grupos, QStringLiteral("CODIGO"), QStringLiteral("TIPO"), QString(), &grade));
    if (const int c = colunaDe(QStringLiteral("COD_MAQUINA")); c >= 0) {
        auto* recurso = new TColunaLookupDelegate(recursos, QStringLiteral("CODIGO"), QStringLiteral("NOME"),
                                                  QStringLiteral("COD_TP_MAQUINA"), &grade);
        recurso->PodeEditar = [&regras] { return regras.PodeEditarRecurso(); };
        recurso->AoAbrir = [&regras] { regras.FiltrarRecursosDoProcesso(); };
        recurso->AoFechar = [&regras](const QString& nome) {
            regras.RecursoEscolhido(nome);
            regras.RestaurarFiltroRecursos();
        };
        grade.setItemDelegateForColumn(c, recurso);
    }
}

void TColunaLookupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    const QVariant codigo = combo->itemData(combo->currentIndex(), kCodigoRole);
    if (codigo.toString() == index.data(mv::data::DataSetModel::ValueRole).toString())
        return;
    model->setData(index, codigo, Qt::EditRole);
}

void TColunaLookupDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && AoFechar)
        AoFechar(combo->currentIndex() >= 0 ? combo->currentText() : QString());
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool TColunaLookupDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* editor = qobject_cast<QWidget*>(watched);
        // The cell's view is the editor's parent's parent (the editor sits in the viewport).
        QWidget* viewport = editor ? editor->parentWidget() : nullptr;
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (viewport) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            QWheelEvent copy(wheel->position(), wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                             wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
            QCoreApplication::sendEvent(viewport, &copy);
        }
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
