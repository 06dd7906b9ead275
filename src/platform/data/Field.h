#pragma once
// A field of a dataset: its definition (name, type, flags, label, ...) and typed access to the
// value of the dataset's active row. Fields are made by the dataset: persistent ones declared
// by a window before opening (they keep their settings and bind by name to the packet's
// columns), dynamic ones made from the packet at open and dropped at close.

#include "DataPacket.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace mv::data {

class DataSet;

enum class FieldKind : std::uint8_t {
    Data,          ///< a column of the rows
    Calculated,    ///< filled by the dataset's calc-fields event when a row is read
    Lookup,        ///< the result field of a lookup dataset, found by this dataset's key fields
    InternalCalc,  ///< calculated, kept like Calculated
};

class Field {
public:
    Field(DataSet& dataSet, QString name, FieldType type, FieldKind kind, int size);
    ~Field();
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    DataSet& dataSet() const { return m_dataSet; }
    const QString& fieldName() const { return m_name; }
    const QString& fullName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    FieldKind fieldKind() const { return m_kind; }
    bool isPersistent() const { return m_persistent; }
    /// Position among the dataset's fields (data fields in packet order, then the others).
    int index() const { return m_index; }
    /// Column in the rows, -1 for calculated and lookup fields.
    int columnIndex() const { return m_column; }

    /// Text fields (String, WideString, FixedChar): the most characters (code points) a value may
    /// hold; a longer value is refused at assignment. 0: no limit.
    int size() const { return m_size; }
    void setSize(int size);
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    QString displayName() const { return displayLabel(); }
    void setDisplayLabel(const QString& label);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    bool required() const { return m_required; }
    void setRequired(bool required);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    ProviderFlags providerFlags() const { return m_flags; }
    void setProviderFlags(ProviderFlags flags);
    const QString& origin() const { return m_origin; }
    /// Display format: a float pattern ("0.####", "#,##0.00", other characters literal as in
    /// "R$ #,##0.00") or a date/time format ("dd/mm/yyyy hh:nn").
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format);
    /// Boolean fields: the texts of true and false ("Sim;Não"), used for asString, text and
    /// display text and accepted case-insensitively by setAsString and setText (besides
    /// true/false/1/0). Empty: "True" and "False".
    const QString& displayValues() const { return m_displayValues; }
    void setDisplayValues(const QString& values);

    /// Lookup fields: this dataset's key fields ("A;B"), the dataset looked in, its key fields
    /// and the result field.
    void setLookup(const QString& keyFields, DataSet* lookupDataSet, const QString& lookupKeyFields,
                   const QString& lookupResultField);
    const QString& keyFields() const { return m_keyFields; }
    DataSet* lookupDataSet() const { return m_lookupDataSet.data(); }
    const QString& lookupKeyFields() const { return m_lookupKeyFields; }
    const QString& lookupResultField() const { return m_lookupResultField; }

    /// DataSet fields: the dataset of the nested rows of the master's current row (the one
    /// bound with DataSet::setDataSetField, or one made on first use).
    DataSet* nestedDataSet();

    // Value of the active row. Setting needs the dataset in edit or insert state and runs
    // onValidate, then onChange, unless the value (converted to the field's type) equals the
    // current one: then nothing fires and modified() stays as it was. Calculated and lookup
    // fields are set only in the calc-fields event, and fire no field events.
    QVariant value() const;
    void setValue(const QVariant& value);
    bool isNull() const { return !value().isValid(); }
    void clear() { setValue(QVariant()); }
    /// The value before the row's first change (the current value of an unchanged row); null for
    /// a row inserted since the last merge of the change log, before and after its post.
    QVariant oldValue() const;

    QString asString() const;
    /// Text as a user types it: numbers, dates and times follow the program-wide FormatSettings
    /// strictly ("1.234,5" with the Brazilian settings); anything else raises mv::EConvertError
    /// and leaves the value as it was. Blank text clears a non-text field.
    void setAsString(const QString& text);
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    void setAsInteger(int value) { setValue(value); }
    void setAsLargeInt(qint64 value) { setValue(qlonglong(value)); }
    void setAsFloat(double value) { setValue(value); }
    void setAsBoolean(bool value) { setValue(value); }
    void setAsDateTime(const QDateTime& value) { setValue(value); }

    /// Text for editing and for display (display uses the display format); both go through onGetText.
    QString text() const;
    QString displayText() const;
    /// Sets the value from typed text, through onSetText when it is assigned.
    void setText(const QString& text);

    /// Value-level text conversions with the current format settings; no events.
    QString valueToText(const QVariant& value, bool forDisplay) const;

    std::function<void(Field&)> onChange;
    /// Sees the new value (already converted) before it is stored; throw to refuse it.
    std::function<void(Field&, const QVariant&)> onValidate;
    std::function<void(Field&, QString& text, bool displayText)> onGetText;
    std::function<void(Field&, const QString& text)> onSetText;

private:
    friend class DataSet;
    enum Declared : std::uint8_t { DeclSize = 1, DeclRequired = 2, DeclReadOnly = 4, DeclFlags = 8 };

    /// Takes the packet's definition, keeping what the window declared.
    void bindDef(const FieldDef& def, int column);

    DataSet& m_dataSet;
    QString m_name;
    FieldType m_type;
    FieldKind m_kind;
    int m_size = 0;
    int m_index = -1;
    int m_column = -1;
    int m_calcIndex = -1;
    bool m_persistent = false;
    bool m_visible = true;
    bool m_required = false;
    bool m_readOnly = false;
    std::uint8_t m_declared = 0;
    ProviderFlags m_flags = pfInUpdate | pfInWhere;
    QString m_displayLabel;
    QString m_displayFormat;
    QString m_displayValues;
    QString m_origin;
    QString m_keyFields;
    QPointer<DataSet> m_lookupDataSet;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
    std::unique_ptr<DataSet> m_ownNested;
};

} // namespace mv::data
