/*
 * Provides item delegates for the editor's grids: a 0/1 integer column drawn and toggled as a
 * check box, and a date column typed as dd/MM/yy through a masked line edit.
 * DefinirDelegateDoCampo places either delegate on a field's column by name and must run after
 * each open. The check delegate can hand the toggle to AoAlternar or veto it through PodeAlternar.
 */
#include "ProjetoColunasGrade.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "DateTimeValue.h"
#include "Guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

bool marcado(const QModelIndex& index)
{
    // Only a value of exactly 1 counts as checked; null or any other number is drawn and toggled
    // as unchecked.
    return index.data(mv::data::DataSetModel::ValueRole).toInt() == 1;
}

QRect retanguloCaixa(const QStyleOptionViewItem& option)
{
    QStyleOptionButton caixa;
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const QRect r = style->subElementRect(QStyle::SE_CheckBoxIndicator, &caixa, option.widget);
    // Uses the style's check-box indicator size, centred in the cell.
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, r.size(), option.rect);
}

} // namespace

void DefinirDelegateDoCampo(QAbstractItemView& grade, const QString& campo, QAbstractItemDelegate* delegate)
{
    QAbstractItemModel* model = grade.model();
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString nome = model->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString();
        // Every matching column gets the delegate, and a column still holding it from an earlier
        // layout is freed, so a moved field does not leave it behind.
        if (nome.compare(campo, Qt::CaseInsensitive) == 0)
            grade.setItemDelegateForColumn(c, delegate);
        else if (grade.itemDelegateForColumn(c) == delegate)
            grade.setItemDelegateForColumn(c, nullptr);
    }
}

void TColunaCheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem fundo = option;
    initStyleOption(&fundo, index);
    // The text is cleared so the raw 0 or 1 is not drawn under the box, while the background and
    // selection still are.
    fundo.text.clear();
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &fundo, painter, option.widget);
    QStyleOptionButton caixa;
    caixa.rect = retanguloCaixa(option);
    caixa.state = QStyle::State_Enabled | (marcado(index) ? QStyle::State_On : QStyle::State_Off);
    // A read-only cell draws its box disabled.
    if (!(index.flags() & Qt::ItemIsEditable))
        caixa.state &= ~QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caixa, painter, option.widget);
}

bool TColunaCheckDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A left-button release anywhere in the cell toggles it, not only one on the box itself.
        if (e->button() != Qt::LeftButton || !option.rect.contains(e->position().toPoint()))
            return false;
        alternar(model, index);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return true; // no text editor behind the box
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space)
            return false;
        alternar(model, index);
        return true;
    default: return false;
    }
}

void TColunaCheckDelegate::alternar(QAbstractItemModel* model, const QModelIndex& index)
{
    // Nothing happens on a read-only cell or when PodeAlternar refuses. Otherwise a checked cell
    // becomes 0 and anything else becomes 1.
    if (!(index.flags() & Qt::ItemIsEditable) || (PodeAlternar && !PodeAlternar(index)))
        return;
    if (AoAlternar)
        mv::runGuarded([&] { AoAlternar(index); });
    else
        model->setData(index, marcado(index) ? 0 : 1, mv::data::DataSetModel::ValueRole);
}

QString TColunaDataMascaraDelegate::Mascara()
{
    // Day and month digits may stay blank, the year's two are required.
    return QStringLiteral("00/00/99;_");
}

QWidget* TColunaDataMascaraDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* e = new QLineEdit(parent);
    e->setInputMask(Mascara());
    e->setFrame(false);
    return e;
}

void TColunaDataMascaraDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* e = qobject_cast<QLineEdit*>(editor);
    const QDateTime valor = index.data(mv::data::DataSetModel::ValueRole).toDateTime();
    if (e)
        e->setText(valor.isValid() ? valor.date().toString(QStringLiteral("dd/MM/yy")) : QString());
}

void TColunaDataMascaraDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e)
        return;
    QString texto = e->text();
    const QStringList partes = texto.split(QLatin1Char('/'));
    // partes was split before the slashes are removed here. A text of only slashes and spaces
    // stores null.
    if (texto.remove(QLatin1Char('/')).trimmed().isEmpty()) {
        model->setData(index, QVariant(), mv::data::DataSetModel::ValueRole);
        return;
    }
    bool okD = false, okM = false, okA = false;
    // A missing part gives an empty string, whose toInt fails, so a short text falls into the
    // invalid branch below.
    const int dia = partes.value(0).trimmed().toInt(&okD);
    const int mes = partes.value(1).trimmed().toInt(&okM);
    int ano = partes.value(2).trimmed().toInt(&okA);
    if (okA) {
        // Two-digit years: 05 becomes 2005, and 99 becomes 2099, or 1999 when 2099 is more than 50
        // years past the current year.
        ano += 2000;
        if (ano > QDate::currentDate().year() + 50)
            ano -= 100;
    }
    const QDate data(ano, mes, dia);
    if (!okD || !okM || !okA || !data.isValid()) {
        // The field's own text check gives the message and keeps the old value.
        model->setData(index, e->displayText(), Qt::EditRole);
        return;
    }
    const QDateTime antigo = index.data(mv::data::DataSetModel::ValueRole).toDateTime();
    // Keeps the stored value's time of day, or midnight when the cell had no value.
    const QDateTime novo = mv::data::naiveDateTime(data, antigo.isValid() ? antigo.time() : QTime(0, 0));
    // An unchanged date is not written back.
    if (antigo.isValid() && novo == antigo)
        return;
    model->setData(index, novo, mv::data::DataSetModel::ValueRole);
}
