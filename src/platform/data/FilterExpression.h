#pragma once
// A dataset's local filter: the text is parsed once, its field names bound to field indexes once,
// then the compiled expression is tested per row through a RowAccessor.
//
// Grammar (keywords and field names case-insensitive):
//   expr       := and { "or" and }
//   and        := not { "and" not }
//   not        := "not" not | comparison
//   comparison := operand [ ("=" | "<>" | "!=" | "<" | ">" | "<=" | ">=") operand
//                          | "is" ["not"] "null" | "like" operand | "in" "(" operand {"," operand} ")" ]
//   operand    := field | [field name] | 'text' ('' is a quote) | number | null
//               | coalesce(operand, ...) | upper(operand) | lower(operand) | "(" expr ")"
// Null: every comparison with a null value is false ("x = null" and "x <> null" mean
// "x is null" and "x is not null"). Comparisons are typed by the fields: a text literal compared
// with a date, time or date-time field is read with FormatSettings (falling back to ISO), numbers
// compare numerically, strings case-sensitively unless FilterOptions::caseInsensitive.

#include "DataPacket.h"
#include "FormatSettings.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace mv::data {

class TypedColumn;

/// The filter's view of one row: the value of a bound field (a null QVariant for null).
class RowAccessor {
public:
    virtual ~RowAccessor() = default;
    virtual QVariant value(int fieldIndex) const = 0;
    /// The typed column that holds the field's value for this row and the row's slot in it, when
    /// the value is a stored one: the filter then reads it there without making a QVariant.
    virtual const TypedColumn* storedColumn(int fieldIndex, std::uint32_t& slot) const
    {
        (void)fieldIndex, (void)slot;
        return nullptr;
    }
};

struct FilterOptions {
    bool caseInsensitive = false; ///< for =, <>, <, >, in and like on texts
};

class FilterExpression {
public:
    struct BoundField {
        int index = -1;
        FieldType type = FieldType::Unknown;
    };
    /// Gives the index and type of a field by name (the caller decides on case), or nothing.
    using Resolver = std::function<std::optional<BoundField>(QStringView name)>;

    /// The empty filter: every row matches.
    FilterExpression();

    /// Parses and binds. Throws mv::EDatabaseError naming the position on a syntax or type error,
    /// mv::EFieldNotFound for an unknown field. Text literals meant as dates are read here, with
    /// `settings` (re-parse after the formats change). A blank text gives the empty filter.
    static FilterExpression parse(const QString& text, const Resolver& resolver, FilterOptions options = {},
                                  const FormatSettings& settings = FormatSettings::current());

    bool isEmpty() const { return !m_program; }
    const QString& text() const;
    /// True when the row passes the filter (always for the empty filter).
    bool matches(const RowAccessor& row) const;

    struct Program;

private:
    std::shared_ptr<const Program> m_program; // immutable once built, so copies share it
};

} // namespace mv::data
