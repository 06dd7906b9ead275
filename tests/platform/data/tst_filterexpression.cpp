/*
 * Checks FilterExpression, which parses a filter text using a field resolver, case options and
 * date format settings, then decides per row, through a RowAccessor, whether the row matches. A
 * fixed table of four rows over eleven typed columns is the input. Each case lists, as
 * comma-joined 1-based numbers, the rows the filter must keep, covering typed comparisons, nulls,
 * coalesce, precedence, like, date literals and in. Parse errors are checked by exception type and
 * by a fragment of their message that names the 1-based position. The last test feeds very long
 * or-chains and very deep nesting.
 */
#include "Exceptions.h"
#include "FilterExpression.h"

#include <QtTest>

using namespace mv::data;

namespace {

// The enumerator order is the column order of Fields and of each fixture row, since one index
// serves both; ColCount sizes the array.
enum Col { NOME, CODIGO, VALOR, DT_ENTREGA, MOTIVO_PARADA, ATIVO, HORA, FOTO, OBS, DATA, VARIO, ColCount };

// VARIO has type Unknown, so its comparisons follow the stored values: row 1 holds text, row 4 an
// integer.
const std::pair<const char*, FieldType> Fields[ColCount] = {
    {"NOME", FieldType::WideString}, {"CODIGO", FieldType::Integer}, {"VALOR", FieldType::Float},
    {"DT_ENTREGA", FieldType::DateTime}, {"MOTIVO_PARADA", FieldType::SmallInt}, {"ATIVO", FieldType::Boolean},
    {"HORA", FieldType::Time}, {"FOTO", FieldType::Blob}, {"OBS", FieldType::Memo}, {"DATA", FieldType::Date},
    {"VARIO", FieldType::Unknown},
};

using Row = std::vector<QVariant>;

// Rows 1..4; row 3 is null almost everywhere.
std::vector<Row> fixture()
{
    // Values follow the Col order. Row 3 keeps CODIGO 3 and an empty OBS that is not null, so
    // empty text and null can be told apart; row 4 carries accents and apostrophes for the quoting
    // cases.
    const QVariant null;
    return {
        {QStringLiteral("Ana"), 1, 1.5, makeDateTime(QDate(2026, 12, 16), QTime(10, 30)), 1, true, QTime(8, 0),
         QByteArray("\x89PNG"), QStringLiteral("ANA"), QDate(2026, 12, 16), QStringLiteral("abc")},
        {QStringLiteral("bruno"), 2, 2.0, makeDateTime(QDate(2026, 12, 20)), 0, false, QTime(12, 30), null, null,
         QDate(2026, 12, 20), null},
        {null, 3, null, null, null, null, null, null, QString(""), null, null},
        {QStringLiteral("Ângela d'Ávila"), 15, -3.25, makeDateTime(QDate(2025, 1, 5), QTime(23, 59, 59)), 1, true,
         QTime(23, 59, 59), null, QStringLiteral("x'y"), QDate(2025, 1, 5), 15},
    };
}

class Accessor : public RowAccessor {
public:
    // Points at the row being tested; matchingRows sets it before each call to matches.
    const Row* row = nullptr;
    QVariant value(int fieldIndex) const override { return (*row)[size_t(fieldIndex)]; }
};

// Looks names up without regard to case, so "codigo" and "CODIGO" bind the same column; an unknown
// name returns nullopt, which the error table expects to end in EFieldNotFound.
std::optional<FilterExpression::BoundField> resolve(QStringView name)
{
    for (int i = 0; i < ColCount; ++i)
        if (name.compare(QLatin1String(Fields[i].first), Qt::CaseInsensitive) == 0)
            return FilterExpression::BoundField{i, Fields[i].second};
    return std::nullopt;
}

// Returns the 1-based numbers of the matching rows joined by commas, or an empty string when none
// match; matches at indexes 0 and 3 give "1,4".
QString matchingRows(const FilterExpression& f, const std::vector<Row>& rows)
{
    Accessor a;
    QStringList out;
    for (size_t i = 0; i < rows.size(); ++i) {
        a.row = &rows[i];
        if (f.matches(a))
            out << QString::number(i + 1);
    }
    return out.join(QLatin1Char(','));
}

} // namespace

class tst_FilterExpression : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matches_data();
    void matches();
    void blankFilterMatchesEverything();
    void dateLiteralsFollowTheGivenSettings();
    void errors_data();
    void errors();
    void longChainsAndDeepNestingAreSafe();
};

void tst_FilterExpression::matches_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QString>("rows");

    // comparisons, typed by the field; null never compares
    QTest::newRow("int =") << "CODIGO = 1" << false << "1";
    QTest::newRow("int <>") << "codigo <> 1" << false << "2,3,4";
    QTest::newRow("int !=") << "CODIGO != 1" << false << "2,3,4";
    QTest::newRow("int <") << "CODIGO < 2" << false << "1";
    QTest::newRow("int >") << "CODIGO > 2" << false << "3,4";
    QTest::newRow("int <=") << "CODIGO <= 2" << false << "1,2";
    QTest::newRow("int >=") << "CODIGO>=2" << false << "2,3,4";
    // The quoted literal is read as the field's integer and matches row 4's 15.
    QTest::newRow("quoted integer") << "CODIGO = '15'" << false << "4";
    QTest::newRow("int vs float literal") << "CODIGO = 1.0" << false << "1";
    QTest::newRow("literal on the left") << "-3.25 = VALOR" << false << "4";
    QTest::newRow("float >") << "VALOR > 1.75" << false << "2";
    QTest::newRow("float negative") << "VALOR < -1" << false << "4";
    QTest::newRow("float exponent") << "VALOR < 1e1" << false << "1,2,4";
    // Row 3's null VALOR is left out of <> as well as =, so a null fails every comparison.
    QTest::newRow("null <> excluded") << "VALOR <> 1.5" << false << "2,4";
    QTest::newRow("null <> int") << "MOTIVO_PARADA <> 1" << false << "2";
    QTest::newRow("bracketed name") << "[codigo] = 2" << false << "2";
    // A boolean field compares with 1 and 0, and standing alone it holds where the field is true.
    QTest::newRow("bool field = 1") << "ATIVO = 1" << false << "1,4";
    QTest::newRow("bool field = 0") << "ATIVO = 0" << false << "2";
    QTest::newRow("bool field alone") << "ATIVO" << false << "1,4";
    // VARIO holds different types per row; the integer literal matches only row 4 and the text
    // only row 1, with no error on the others.
    QTest::newRow("unknown type int") << "VARIO = 15" << false << "4";
    QTest::newRow("unknown type text") << "VARIO = 'abc'" << false << "1";

    // null
    QTest::newRow("is null") << "MOTIVO_PARADA is null" << false << "3";
    QTest::newRow("is not null") << "MOTIVO_PARADA IS NOT NULL" << false << "1,2,4";
    // = null and <> null act as is null and is not null, while > null matches nothing.
    QTest::newRow("= null") << "MOTIVO_PARADA = null" << false << "3";
    QTest::newRow("<> null") << "MOTIVO_PARADA <> NULL" << false << "1,2,4";
    QTest::newRow("> null") << "MOTIVO_PARADA > null" << false << "";
    QTest::newRow("blob is null") << "FOTO is null" << false << "2,3,4";
    // The empty text matches only row 3, and OBS is null gives only row 2: an empty text is not
    // null.
    QTest::newRow("empty text is not null") << "OBS = ''" << false << "3";
    QTest::newRow("memo is null") << "OBS is null" << false << "2";

    // coalesce as the stop-reason and resource-group windows write it
    QTest::newRow("coalesce = 1") << "(coalesce(MOTIVO_PARADA,0)=1)" << false << "1,4";
    // Row 3's null MOTIVO_PARADA becomes 0 through coalesce, so it matches here but not in the
    // case above.
    QTest::newRow("coalesce = 0") << "(coalesce(MOTIVO_PARADA,0)=0)" << false << "2,3";
    QTest::newRow("coalesce spaced") << "(coalesce (MOTIVO_PARADA, 0) = 0) and (codigo != 1)" << false << "2,3";
    // coalesce takes the first non-null argument: row 3's NOME is null but its OBS is '', so the
    // result is '' and 'nada' is never reached.
    QTest::newRow("coalesce texts") << "coalesce(NOME, OBS, 'nada') = ''" << false << "3";
    // Only row 3 falls back to the text '01/01/2000', which is then compared as a date; the other
    // rows fall in 2025 and 2026.
    QTest::newRow("coalesce date") << "coalesce(DT_ENTREGA, '01/01/2000') < '01/01/2001'" << false << "3";

    // logic and precedence: not > and > or
    QTest::newRow("and over or") << "CODIGO = 1 or CODIGO = 2 and MOTIVO_PARADA = 0" << false << "1,2";
    QTest::newRow("parentheses") << "(CODIGO = 1 or CODIGO = 2) and MOTIVO_PARADA = 0" << false << "2";
    // not binds to the first comparison only: (not CODIGO = 1) and CODIGO = 2.
    QTest::newRow("not over and") << "not CODIGO = 1 and CODIGO = 2" << false << "2";
    // A comparison with null is false, not unknown, so its negation is true and row 3 joins,
    // unlike with MOTIVO_PARADA <> 1 above.
    QTest::newRow("not of null comparison") << "not MOTIVO_PARADA = 1" << false << "2,3";
    QTest::newRow("not not") << "not not (CODIGO = 3)" << false << "3";
    // Read as CODIGO = 1 or (Codigo = 3 and not ATIVO); as in the case above, not of row 3's null
    // ATIVO holds.
    QTest::newRow("keywords any case") << "CODIGO = 1 OR Codigo = 3 AnD not ATIVO" << false << "1,3";
    // ENVIADO is bound by the resolver in matches() to the VARIO column as an integer; the
    // trailing blank must be accepted, and only row 4 matches.
    QTest::newRow("trailing blank") << "ENVIADO <> 1 " << false << "4";

    // texts, case options, like
    QTest::newRow("text =") << "NOME = 'Ana'" << false << "1";
    QTest::newRow("text case-sensitive") << "NOME = 'ana'" << false << "";
    QTest::newRow("text case-insensitive") << "NOME = 'ana'" << true << "1";
    // Row 4 begins with Â, which does not sort below 'b' here.
    QTest::newRow("text <") << "NOME < 'b'" << false << "1";
    QTest::newRow("doubled quote") << "OBS = 'x''y'" << false << "4";
    // A function result compares with another field: upper('Ana') equals row 1's OBS 'ANA'.
    QTest::newRow("field = field") << "upper(NOME) = OBS" << false << "1";
    QTest::newRow("upper") << "upper(NOME) = 'BRUNO'" << false << "2";
    // lower also folds the accented capital, so 'Ângela' becomes 'ângela'.
    QTest::newRow("lower accented") << "lower(NOME) like 'ângela%'" << false << "4";
    QTest::newRow("like prefix") << "NOME like 'A%'" << false << "1";
    QTest::newRow("like suffix") << "NOME like '%a'" << false << "1,4";
    QTest::newRow("like contains quote") << "NOME like '%d''Á%'" << false << "4";
    QTest::newRow("like underscore") << "nome LIKE '_runo'" << false << "2";
    // _ takes exactly one character, so a pattern one character shorter than the text fails.
    QTest::newRow("like exact length") << "nome like '_run'" << false << "";
    // % matches any text, but not row 3's null name.
    QTest::newRow("like only %") << "NOME like '%'" << false << "1,2,4";
    // The final % has to pass over earlier a's to end on the last one, as in 'Ângela d'Ávila';
    // 'bruno' has no a after its n.
    QTest::newRow("like backtracking") << "NOME like '%n%a'" << false << "1,4";
    QTest::newRow("like backtracking fails") << "NOME like '%n%z'" << false << "";
    QTest::newRow("like case-sensitive") << "NOME like 'an%'" << false << "";
    QTest::newRow("like case-insensitive") << "NOME like 'an%'" << true << "1";
    QTest::newRow("like accents ci") << "NOME like 'ÂNGELA%'" << true << "4";
    // The integer is matched as its text, so 1 and 15 both start with 1.
    QTest::newRow("like on a number") << "CODIGO like '1%'" << false << "1,4";

    // dates and times as the user types them, ISO as fallback
    QTest::newRow("date >= day") << "DT_ENTREGA >= '16/12/2026'" << false << "1,2";
    QTest::newRow("date <= date time") << "DT_ENTREGA <= '16/12/2026 10:30:00'" << false << "1,4";
    // With a time the bound is exact: row 1's 10:30 equals it, so < leaves row 1 out while <=
    // above keeps it.
    QTest::newRow("date < short time") << "DT_ENTREGA < '16/12/2026 10:30'" << false << "4";
    QTest::newRow("date ISO") << "DT_ENTREGA = '2026-12-20'" << false << "2";
    QTest::newRow("date ISO with T") << "DT_ENTREGA > '2026-12-16T10:00:00'" << false << "1,2";
    QTest::newRow("date field day first") << "DATA = '05/01/2025'" << false << "4";
    // The two-digit year 25 is read as 2025.
    QTest::newRow("date two-digit year") << "DATA = '5/1/25'" << false << "4";
    QTest::newRow("date between") << "DATA >= '01/12/2026' and DATA < '20/12/2026'" << false << "1";
    QTest::newRow("time >") << "HORA > '12:00'" << false << "2,4";
    QTest::newRow("time =") << "HORA = '08:00:00'" << false << "1";

    // in
    QTest::newRow("in ints") << "CODIGO in (1, 15)" << false << "1,4";
    QTest::newRow("in texts") << "NOME in ('Ana', 'bruno')" << false << "1,2";
    QTest::newRow("in texts ci") << "NOME in ('ANA', 'BRUNO')" << true << "1,2";
    // A null in the list matches no row, not even row 3's null.
    QTest::newRow("in with null") << "MOTIVO_PARADA in (0, null)" << false << "2";
    QTest::newRow("service search") << "CODIGO = 1 and MOTIVO_PARADA in (1, 4) and (coalesce (VALOR, 0) > 0)" << false << "1";
}

void tst_FilterExpression::matches()
{
    QFETCH(QString, filter);
    QFETCH(bool, caseInsensitive);
    QFETCH(QString, rows);
    // Adds the name ENVIADO on top of resolve, bound to the VARIO column as an integer, for the
    // trailing-blank case.
    auto resolver = [](QStringView name) -> std::optional<FilterExpression::BoundField> {
        if (name.compare(QLatin1String("ENVIADO"), Qt::CaseInsensitive) == 0)
            return FilterExpression::BoundField{VARIO, FieldType::Integer};
        return resolve(name);
    };
    const auto f = FilterExpression::parse(filter, resolver, FilterOptions{caseInsensitive}, FormatSettings::brazilian());
    QCOMPARE(matchingRows(f, fixture()), rows);
}

void tst_FilterExpression::blankFilterMatchesEverything()
{
    // A filter of blanks only parses to an empty expression, which, like a default-constructed
    // one, matches every row, the all-null row 3 included.
    const auto f = FilterExpression::parse(QStringLiteral("  "), resolve);
    QVERIFY(f.isEmpty());
    QCOMPARE(matchingRows(f, fixture()), QStringLiteral("1,2,3,4"));
    QCOMPARE(matchingRows(FilterExpression(), fixture()), QStringLiteral("1,2,3,4"));
}

void tst_FilterExpression::dateLiteralsFollowTheGivenSettings()
{
    FormatSettings us = FormatSettings::brazilian();
    // Month first: '01/05/2025' must now read as 5 January 2025, row 4's DATA.
    us.shortDateFormat = QStringLiteral("mm/dd/yyyy");
    const auto f = FilterExpression::parse(QStringLiteral("DATA = '01/05/2025'"), resolve, {}, us);
    QCOMPARE(matchingRows(f, fixture()), QStringLiteral("4"));
}

void tst_FilterExpression::errors_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("fieldNotFound");
    // Positions count characters from 1: "CODIGO =" has eight, so the end of the text is position
    // 9, and in "NOME = 'abc" position 8 is the opening apostrophe.
    QTest::addColumn<QString>("message"); // a part of the message, with the position

    QTest::newRow("missing value") << "CODIGO =" << false << "posição 9: valor esperado, encontrado fim do texto";
    QTest::newRow("unterminated text") << "NOME = 'abc" << false << "posição 8: texto sem o apóstrofo";
    QTest::newRow("unclosed paren") << "(CODIGO = 1" << false << "posição 12: esperado ')'";
    QTest::newRow("extra paren") << "CODIGO = 1)" << false << "posição 11: ')' inesperado";
    QTest::newRow("double =") << "CODIGO == 1" << false << "posição 9: valor esperado";
    QTest::newRow("dangling and") << "CODIGO = 1 and" << false << "posição 15";
    QTest::newRow("two conditions") << "CODIGO = 1 CODIGO = 2" << false << "posição 12";
    QTest::newRow("lone !") << "CODIGO ! 1" << false << "posição 8: caractere inesperado '!'";
    QTest::newRow("bad character") << "CODIGO = 1 ; drop" << false << "posição 12: caractere inesperado ';'";
    QTest::newRow("double quotes") << "NOME = \"Ana\"" << false << "posição 8";
    QTest::newRow("is without null") << "CODIGO is 1" << false << "posição 11: esperado 'null'";
    QTest::newRow("bad number") << "CODIGO = 12abc" << false << "posição 12: número mal formado";
    QTest::newRow("not a date") << "DT_ENTREGA = '31/02/2026'" << false << "posição 14: '31/02/2026' não é um valor de data";
    QTest::newRow("not a number") << "CODIGO = 'abc'" << false << "posição 10: 'abc' não é um valor de número";
    QTest::newRow("not a condition") << "CODIGO" << false << "posição 1: condição esperada";
    QTest::newRow("and of a value") << "CODIGO = 1 and NOME" << false << "posição 16: condição esperada";
    QTest::newRow("unknown function") << "foo(CODIGO) = 1" << false << "posição 1: função desconhecida 'foo'";
    QTest::newRow("upper arity") << "upper(NOME, OBS) = 'A'" << false << "posição 1";
    QTest::newRow("blob compared") << "FOTO = 'x'" << false << "posição 1: um campo binário";
    QTest::newRow("unclosed bracket") << "[CODIGO = 1" << false << "posição 1";
    QTest::newRow("keyword as value") << "CODIGO = and" << false << "posição 10";
    QTest::newRow("unknown field") << "XPTO = 1" << true << "Campo 'XPTO' não encontrado";
    QTest::newRow("unknown field later") << "CODIGO = 1 or [Outro Campo] = 2" << true << "Campo 'Outro Campo' não encontrado";
}

// The fieldNotFound column tells which of the two exception types must be caught; a parse that
// returns normally fails at QFAIL.
void tst_FilterExpression::errors()
{
    QFETCH(QString, filter);
    QFETCH(bool, fieldNotFound);
    QFETCH(QString, message);
    try {
        FilterExpression::parse(filter, resolve, {}, FormatSettings::brazilian());
        QFAIL("no error raised");
    } catch (const mv::EFieldNotFound& e) {
        QVERIFY2(fieldNotFound, qPrintable(e.message()));
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    } catch (const mv::EDatabaseError& e) {
        QVERIFY2(!fieldNotFound, qPrintable(e.message()));
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void tst_FilterExpression::longChainsAndDeepNestingAreSafe()
{
    // 50,000 terms for CODIGO 100 to 50,099 followed by CODIGO = 3, so only row 3 may match.
    QStringList terms;
    for (int i = 0; i < 50000; ++i)
        terms << QStringLiteral("CODIGO = %1").arg(i + 100);
    terms << QStringLiteral("CODIGO = 3");
    const auto chain = FilterExpression::parse(terms.join(QLatin1String(" or ")), resolve);
    QCOMPARE(matchingRows(chain, fixture()), QStringLiteral("3"));

    // 100,000 open parentheses must end in EDatabaseError from parse.
    const QString deep = QString(100000, QLatin1Char('(')) + QStringLiteral("CODIGO = 1");
    QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, FilterExpression::parse(deep, resolve));
    // A run of 100,000 nots before a valid comparison must also raise EDatabaseError.
    QString notChain;
    for (int i = 0; i < 100000; ++i)
        notChain += QLatin1String("not ");
    QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, FilterExpression::parse(notChain + QStringLiteral("CODIGO = 1"), resolve));
}

QTEST_GUILESS_MAIN(tst_FilterExpression)
#include "tst_filterexpression.moc"
