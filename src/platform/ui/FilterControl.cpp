/*
 * Builds a filter expression from rows of widgets. Each row is a child widget named "criterio"
 * holding field and operator combos and a value edit, and is found again by object name rather
 * than kept in a list. addRow creates and wires a row, addCriterion fills one, clear removes them,
 * and filterText reads the rows back into parenthesized conditions joined by and or or. Every edit
 * in a row, and a change of the join, emits changed().
 */
#include "FilterControl.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace mv {

namespace {

// The order the operator combo lists; each item's data is the enum's integer, which filterText
// casts back.
constexpr FilterControl::Operator kOperators[] = {
    FilterControl::Operator::Equal,      FilterControl::Operator::NotEqual, FilterControl::Operator::Less,
    FilterControl::Operator::LessOrEqual, FilterControl::Operator::Greater, FilterControl::Operator::GreaterOrEqual,
    FilterControl::Operator::Contains,   FilterControl::Operator::BeginsWith, FilterControl::Operator::IsNull,
    FilterControl::Operator::IsNotNull};

// Doubles every single quote inside, so it's becomes 'it''s'.
QString quoted(QString v)
{
    return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace

QString FilterControl::operatorCaption(Operator op)
{
    // The first six captions are also the SQL operators that filterText's default case writes as
    // they are.
    switch (op) {
    case Operator::Equal: return QStringLiteral("=");
    case Operator::NotEqual: return QStringLiteral("<>");
    case Operator::Less: return QStringLiteral("<");
    case Operator::LessOrEqual: return QStringLiteral("<=");
    case Operator::Greater: return QStringLiteral(">");
    case Operator::GreaterOrEqual: return QStringLiteral(">=");
    case Operator::Contains: return QStringLiteral("contém");
    case Operator::BeginsWith: return QStringLiteral("começa com");
    case Operator::IsNull: return QStringLiteral("é nulo");
    case Operator::IsNotNull: return QStringLiteral("não é nulo");
    }
    // Reached only for a value outside the enum.
    return {};
}

FilterControl::FilterControl(QWidget* parent) : QWidget(parent), m_join(new QComboBox(this)), m_rows(new QVBoxLayout)
{
    m_join->setObjectName(QStringLiteral("cmbJuncao"));
    // Item 0 means and and item 1 means or; setMatchAny and matchAny rely on this order.
    m_join->addItem(QStringLiteral("todas as condições (e)"));
    m_join->addItem(QStringLiteral("qualquer condição (ou)"));
    auto* add = new QToolButton(this);
    add->setObjectName(QStringLiteral("btnAdicionarCondicao"));
    add->setText(QStringLiteral("Adicionar condição"));
    add->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Registros que atendem a"), this));
    top->addWidget(m_join);
    top->addStretch();
    top->addWidget(add);
    auto* box = new QVBoxLayout(this);
    box->addLayout(top);
    box->addLayout(m_rows);
    box->addStretch();
    connect(m_join, &QComboBox::currentIndexChanged, this, &FilterControl::changed);
    // No row is added until a field has been offered.
    connect(add, &QToolButton::clicked, this, [this] {
        if (!m_fields.isEmpty())
            addRow();
    });
}

void FilterControl::addField(const QString& caption, const QString& fieldName)
{
    m_fields.append(Field{caption, fieldName});
    // Rows already made get the new field too, found by their combo's object name.
    for (auto* combo : findChildren<QComboBox*>(QStringLiteral("cmbCampo")))
        combo->addItem(caption, fieldName);
}

QStringList FilterControl::fieldNames() const
{
    QStringList out;
    for (const Field& f : m_fields)
        out << f.name;
    return out;
}

QWidget* FilterControl::addRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("criterio"));
    auto* field = new QComboBox(row);
    field->setObjectName(QStringLiteral("cmbCampo"));
    for (const Field& f : m_fields)
        field->addItem(f.caption, f.name);
    auto* op = new QComboBox(row);
    op->setObjectName(QStringLiteral("cmbOperador"));
    for (Operator o : kOperators)
        op->addItem(operatorCaption(o), int(o));
    auto* value = new QLineEdit(row);
    value->setObjectName(QStringLiteral("edtValor"));
    auto* remove = new QToolButton(row);
    remove->setText(QStringLiteral("×"));
    remove->setToolTip(QStringLiteral("Remover condição"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(field, 1);
    line->addWidget(op);
    line->addWidget(value, 2);
    line->addWidget(remove);
    m_rows->addWidget(row);
    // Operators that take no value disable the value edit; its text stays, but filterText does not
    // use it for them.
    connect(op, &QComboBox::currentIndexChanged, value, [op, value] {
        const auto o = Operator(op->currentData().toInt());
        value->setEnabled(o != Operator::IsNull && o != Operator::IsNotNull);
    });
    connect(remove, &QToolButton::clicked, this, [this, row] {
        // The rename takes effect at once, while deletion waits for the event loop; without it the
        // row would still count as a criterion until then.
        row->deleteLater();
        row->setObjectName(QString());
        Q_EMIT changed();
    });
    connect(field, &QComboBox::currentIndexChanged, this, &FilterControl::changed);
    connect(op, &QComboBox::currentIndexChanged, this, &FilterControl::changed);
    connect(value, &QLineEdit::textChanged, this, &FilterControl::changed);
    Q_EMIT changed();
    return row;
}

bool FilterControl::addCriterion(const QString& fieldName, Operator op, const QString& value)
{
    if (!fieldNames().contains(fieldName))
        return false;
    QWidget* row = addRow();
    auto* field = row->findChild<QComboBox*>(QStringLiteral("cmbCampo"));
    // findData looks up the field name stored as item data, not the caption shown.
    field->setCurrentIndex(field->findData(fieldName));
    auto* ops = row->findChild<QComboBox*>(QStringLiteral("cmbOperador"));
    ops->setCurrentIndex(ops->findData(int(op)));
    row->findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(value);
    return true;
}

void FilterControl::clear()
{
    // FindDirectChildrenOnly keeps the search to the rows, which are direct children of the
    // control.
    for (QWidget* row : findChildren<QWidget*>(QStringLiteral("criterio"), Qt::FindDirectChildrenOnly)) {
        // Renamed first, so criterionCount and filterText stop seeing the row before deleteLater
        // frees it.
        row->setObjectName(QString());
        row->deleteLater();
    }
    Q_EMIT changed();
}

int FilterControl::criterionCount() const
{
    return int(findChildren<QWidget*>(QStringLiteral("criterio"), Qt::FindDirectChildrenOnly).size());
}

void FilterControl::setMatchAny(bool any)
{
    m_join->setCurrentIndex(any ? 1 : 0);
}

bool FilterControl::matchAny() const
{
    return m_join->currentIndex() == 1;
}

QString FilterControl::filterText() const
{
    QStringList parts;
    const QStringList allowed = fieldNames();
    for (QWidget* row : findChildren<QWidget*>(QStringLiteral("criterio"), Qt::FindDirectChildrenOnly)) {
        const QString field = row->findChild<QComboBox*>(QStringLiteral("cmbCampo"))->currentData().toString();
        // A row whose selected field is not among the offered names adds nothing.
        if (!allowed.contains(field))
            continue;
        const auto op = Operator(row->findChild<QComboBox*>(QStringLiteral("cmbOperador"))->currentData().toInt());
        const QString v = row->findChild<QLineEdit*>(QStringLiteral("edtValor"))->text();
        QString c;
        switch (op) {
        // The value is wrapped in %: abc gives field like '%abc%'.
        case Operator::Contains: c = field + QStringLiteral(" like ") + quoted(QLatin1Char('%') + v + QLatin1Char('%')); break;
        case Operator::BeginsWith: c = field + QStringLiteral(" like ") + quoted(v + QLatin1Char('%')); break;
        case Operator::IsNull: c = field + QStringLiteral(" is null"); break;
        case Operator::IsNotNull: c = field + QStringLiteral(" is not null"); break;
        // Equal with x on field A gives A = 'x', since the caption serves as the operator.
        default: c = field + QLatin1Char(' ') + operatorCaption(op) + QLatin1Char(' ') + quoted(v); break;
        }
        parts << QLatin1Char('(') + c + QLatin1Char(')');
    }
    // No criteria give an empty string, and one criterion gives its own group, such as (A = 'x'),
    // without an outer pair.
    if (parts.size() <= 1)
        return parts.value(0);
    // One group whatever the join: conditions the caller adds with "and" hold for every row.
    return QLatin1Char('(') + parts.join(matchAny() ? QStringLiteral(" or ") : QStringLiteral(" and ")) + QLatin1Char(')');
}

} // namespace mv
