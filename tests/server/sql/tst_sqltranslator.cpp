// The dialect translator: exact translations of each construct, literals and comments left
// alone, refusals that name the construct, and the run-time behaviour of the functions and
// collation the translations rely on.

#include "SqlTestDb.h"
#include "SqlTranslator.h"
#include "SqliteFunctions.h"

#include <QTest>

using srv::sql::ETranslateError;

// Qt Test runs each private slot as a test function; every `x_data` slot fills a table with one
// row per case, and the matching `x` slot runs once per row, pulling that row's columns with
// QFETCH.
class TestSqlTranslator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all test functions, so every test here shares this one database; only the
    // collation test builds its own per row, which keeps the rows it inserts out of this shared
    // one.
    void initTestCase() { m_db = std::make_unique<SqlTestDb>(false); }
    // Runs after every test function, including failing ones. A failed QCOMPARE returns early, so
    // getDateAnswersTheFixedClock's own reset may never run, and the fixed clock would otherwise
    // leak into later tests.
    void cleanup() { srv::sql::setFixedNow({}); }

    void translates_data();
    void translates();
    void leavesLiteralsAndComments_data();
    void leavesLiteralsAndComments();
    void refuses_data();
    void refuses();
    void comparesTextCaseInsensitivelyAccentSensitively_data();
    void comparesTextCaseInsensitivelyAccentSensitively();
    void plusDecidesAtRunTimeWhenTypesAreUnknown_data();
    void plusDecidesAtRunTimeWhenTypesAreUnknown();
    void dateFunctions_data();
    void dateFunctions();
    void getDateAnswersTheFixedClock();
    void textFunctions_data();
    void textFunctions();

private:
    // Hides QObject::tr inside this class, so `tr` here means SQL translation. Passing the
    // catalogue lets the output depend on column types: '15' against TOS.CODIGO becomes 15, while
    // '1' against PCP_INFORMACOES_DDO stays '1'.
    QString tr(const QString& sql) const { return srv::sql::translate(sql, &m_db->catalogue()); }
    // Runs client-dialect text (GETDATE, DATEDIFF and CONVERT work here) with named parameters. It
    // returns the first column of the first row, or an invalid QVariant when the result has no
    // rows.
    QVariant scalar(const QString& clientSql, const QVariantHash& params = {}) const
    {
        const SqlResult r = m_db->runClient(clientSql, params);
        return r.rows.isEmpty() ? QVariant() : r.rows.first().first();
    }
    std::unique_ptr<SqlTestDb> m_db;
};

// Each row pairs client-dialect input with the exact expected SQLite text. The comparison is plain
// string equality, so keyword case, spacing, parentheses and the dropped trailing semicolon all
// count.
void TestSqlTranslator::translates_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("sqlite");

    QTest::newRow("top becomes limit") << "SELECT TOP 1 CODIGO FROM TOS ORDER BY CODIGO"
                                       << "SELECT CODIGO FROM TOS ORDER BY CODIGO LIMIT 1";
    // The blank after "(" disappears and the quoted key becomes a number because TOS.CODIGO is
    // numeric. The correlated TOP 1 turns into a LIMIT inside the sub-select.
    QTest::newRow("top in a correlated sub-select, quoted key compared as a number")
        << "SELECT * FROM TOS WHERE TOS.CODIGO = ( SELECT TOP 1 TOS.CODIGO FROM TOS WHERE (TOS.CODIGO > '15') ORDER BY TOS.CODIGO)"
        << "SELECT * FROM TOS WHERE TOS.CODIGO = (SELECT TOS.CODIGO FROM TOS WHERE (TOS.CODIGO > 15) ORDER BY TOS.CODIGO LIMIT 1)";
    // The same quoted-digit form has two outcomes: '8812' against COD_PROCESSO becomes 8812, while
    // '1' against PCP_INFORMACOES_DDO stays text. The column decides, not the literal.
    QTest::newRow("quoted digits against a text column stay text")
        << "select PCP_INFORMACOES_DDO from tkpi_pro_pro where COD_PROCESSO = '8812' and PCP_INFORMACOES_DDO = '1'"
        << "SELECT PCP_INFORMACOES_DDO FROM tkpi_pro_pro WHERE COD_PROCESSO = 8812 AND PCP_INFORMACOES_DDO = '1'";
    QTest::newRow("offset fetch") << "SELECT nome FROM TCLIENTE ORDER BY codigo OFFSET 0 ROWS FETCH NEXT 1 ROWS ONLY"
                                  << "SELECT nome FROM TCLIENTE ORDER BY codigo LIMIT 1 OFFSET 0";
    // SQLite only accepts OFFSET after a LIMIT, and a LIMIT of -1 means no limit there, so OFFSET
    // 5 ROWS alone becomes LIMIT -1 OFFSET 5.
    QTest::newRow("offset alone") << "SELECT nome FROM TCLIENTE ORDER BY codigo OFFSET 5 ROWS"
                                  << "SELECT nome FROM TCLIENTE ORDER BY codigo LIMIT -1 OFFSET 5";
    QTest::newRow("trailing semicolon and blank, tabs")
        << "select CODIGO, TIPO from\tTTP_MAQU where TTP_MAQU.SERVICO_TERCEIRO <> 1 order by tipo; "
        << "SELECT CODIGO, TIPO FROM TTP_MAQU WHERE TTP_MAQU.SERVICO_TERCEIRO <> 1 ORDER BY tipo";
    // VARCHAR(10) becomes substr(..., 1, 10) to keep its truncation. The chain of + is nested to
    // the left: ((a || ' - ') || b).
    QTest::newRow("+ between texts concatenates")
        << "SELECT CAST(TMAQUINA.CODIGO as VARCHAR(10)) + ' - ' + TMAQUINA.NOME AS MAQUINA FROM TMAQUINA"
        << "SELECT ((substr(CAST(TMAQUINA.CODIGO AS TEXT), 1, 10) || ' - ') || TMAQUINA.NOME) AS MAQUINA FROM TMAQUINA";
    QTest::newRow("+ between numbers adds") << "SELECT CODIGO + 1, QTDE + PRIORIDADE FROM TOS"
                                            << "SELECT (CODIGO + 1), (QTDE + PRIORIDADE) FROM TOS";
    // A parameter's type is unknown when the text is translated, so the choice between adding and
    // concatenating is left to zm_add at run time.
    QTest::newRow("+ with a parameter decides at run time") << "SELECT :p + NOME FROM TCLIENTE"
                                                            << "SELECT zm_add(:p, NOME) FROM TCLIENTE";
    QTest::newRow("date + number adds days") << "SELECT DT_PREVISTA + 1 FROM TOS"
                                             << "SELECT zm_dateadd('day', 1, DT_PREVISTA) FROM TOS";
    // The typed date is read day first, so '16/01/2024' becomes '2024-01-16'. Because it is
    // compared with a date rather than a date-time, no time part is added.
    QTest::newRow("typed date against CAST as date")
        << "SELECT CODIGO FROM TOS WHERE  CAST( DT_ENTRADA as date) < '16/01/2024'"
        << "SELECT CODIGO FROM TOS WHERE zm_date(DT_ENTRADA) < '2024-01-16'";
    // '5/1/2024 8:30' is read day first and zero-padded, and seconds are added, giving '2024-01-05
    // 08:30:00' to match the date-time column.
    QTest::newRow("typed date-time against a date-time column")
        << "SELECT CODIGO FROM TOS WHERE '5/1/2024 8:30' <= DT_PREVISTA"
        << "SELECT CODIGO FROM TOS WHERE '2024-01-05 08:30:00' <= DT_PREVISTA";
    QTest::newRow("between typed dates")
        << "SELECT CODIGO FROM TCTRL_PH WHERE DATA BETWEEN '01/02/2024' AND '29/02/2024 23:59:59'"
        << "SELECT CODIGO FROM TCTRL_PH WHERE DATA BETWEEN '2024-02-01 00:00:00' AND '2024-02-29 23:59:59'";
    QTest::newRow("convert of a date literal is folded")
        << "SELECT CODIGO FROM TCTRL_PH WHERE CONVERT(DATE, TCTRL_PH.DATA, 103) >= CONVERT(DATE, '16/01/2024', 103)"
        << "SELECT CODIGO FROM TCTRL_PH WHERE zm_date(TCTRL_PH.DATA, 103) >= '2024-01-16'";
    // A date is compared with a date-time column by lifting the date with zm_datetime, so both
    // sides have the same text layout.
    QTest::newRow("date and date-time compare as date-times")
        << "SELECT CODIGO FROM TCTRL_PH WHERE CAST(DATA AS date) = DATA_FIM"
        << "SELECT CODIGO FROM TCTRL_PH WHERE zm_datetime(zm_date(DATA)) = DATA_FIM";
    QTest::newRow("convert with styles")
        << "SELECT convert(varchar, DATA, 112) + ' ' + convert(varchar(8), INICIO, 108) FROM TCTRL_PH"
        << "SELECT ((substr(zm_format(DATA, 112), 1, 30) || ' ') || substr(zm_format(INICIO, 108), 1, 8)) FROM TCTRL_PH";
    QTest::newRow("blob to text") << "SELECT CONVERT(VARCHAR(MAX),CONVERT(VARBINARY(MAX), PCP_INFORMACOES_DDO)) as X FROM TKPI_OS_AUX"
                                  << "SELECT CAST(CAST(PCP_INFORMACOES_DDO AS BLOB) AS TEXT) AS X FROM TKPI_OS_AUX";
    QTest::newRow("null cast") << "SELECT CAST(NULL AS VARCHAR(350)) AS DESCRITIVO"
                               << "SELECT substr(CAST(NULL AS TEXT), 1, 350) AS DESCRITIVO";
    // coalesce(date, 0) mixes a date with a number, so the whole call is wrapped in zm_daynum and
    // the comparison with 1000 becomes numeric.
    QTest::newRow("dates compared with numbers as day numbers")
        << "SELECT 1 FROM TKPI_OS_AUX WHERE ((coalesce(TKPI_OS_AUX.PCP_DT_INICIO_MINIMO, 0) > 1000) and (TKPI_OS_AUX.PCP_DT_INICIO_MINIMO < GETDATE()))"
        << "SELECT 1 FROM TKPI_OS_AUX WHERE ((zm_daynum(coalesce(TKPI_OS_AUX.PCP_DT_INICIO_MINIMO, 0)) > 1000) AND (TKPI_OS_AUX.PCP_DT_INICIO_MINIMO < zm_getdate()))";
    // LEN becomes length(rtrim(x, ' ')) because LEN ignores trailing blanks. ISNULL becomes
    // coalesce, and REPLICATE becomes zm_replicate.
    QTest::newRow("datediff and week label functions")
        << "select DATEDIFF(DAY, TKPI_OS.PCP_DT_PREVIS_ENTREGA_DDO, GETDATE()), replicate('0', 2 - len(SEMANA)), ISNULL(ANO, 0) from TKPI_OS, TKPI"
        << "SELECT zm_datediff('day', TKPI_OS.PCP_DT_PREVIS_ENTREGA_DDO, zm_getdate()), zm_replicate('0', (2 - length(rtrim(SEMANA, ' ')))), coalesce(ANO, 0) FROM TKPI_OS, TKPI";
    // The literal in coalesce takes the type of the typed argument. '' next to the date column
    // DT_CONCLUSAO becomes '1900-01-01 00:00:00' on both sides, and '0' next to COD_STATUS becomes
    // 0.
    QTest::newRow("coalesce converts its literals to the typed argument")
        << "SELECT 1 FROM TOS WHERE ISNULL(DT_CONCLUSAO, '') = '' AND coalesce(COD_STATUS, '0') = 0"
        << "SELECT 1 FROM TOS WHERE coalesce(DT_CONCLUSAO, '1900-01-01 00:00:00') = '1900-01-01 00:00:00' AND coalesce(COD_STATUS, 0) = 0";
    QTest::newRow("dateadd") << "SELECT DATEADD(month, 1, DT_PREVISTA) FROM TOS"
                             << "SELECT zm_dateadd('month', 1, DT_PREVISTA) FROM TOS";
    // The "TOTAL = expr" alias form is rewritten to "expr AS TOTAL", the implicit alias T gains
    // AS, and != becomes <>.
    QTest::newRow("alias = expression, implicit alias, != and derived table")
        << "select TOTAL = sum(TOTAL_HS), TP_MAQUINA T from ( select TOTAL_HS, TP_MAQUINA from TCTRL_PH where MOTIVO_PARADA != 1) as dados group by TP_MAQUINA"
        << "SELECT sum(TOTAL_HS) AS TOTAL, TP_MAQUINA AS T FROM (SELECT TOTAL_HS, TP_MAQUINA FROM TCTRL_PH WHERE MOTIVO_PARADA <> 1) AS dados GROUP BY TP_MAQUINA";
    // Only bracketed names turn into double-quoted ones; the bare NOME in WHERE stays bare. The
    // dbo. schema, WITH (NOLOCK) and the N prefix are dropped.
    QTest::newRow("bracketed names, N'' text, schema and hints dropped")
        << "SELECT [NOME] FROM dbo.[TCLIENTE] WITH (NOLOCK) WHERE NOME = N'ação'"
        << "SELECT \"NOME\" FROM \"TCLIENTE\" WHERE NOME = 'ação'";
    // The member holding TOP is wrapped in SELECT * FROM (...), so its LIMIT 1 binds to that
    // member alone and not to the whole UNION ALL.
    QTest::newRow("top in one member of a union")
        << "SELECT TOP 1 CODIGO FROM TOS UNION ALL SELECT CODIGO FROM TMAQUINA"
        << "SELECT * FROM (SELECT CODIGO FROM TOS LIMIT 1) UNION ALL SELECT CODIGO FROM TMAQUINA";
    QTest::newRow("in list with quoted digits") << "SELECT 1 FROM TOS WHERE COD_STATUS IN ('1', 4)"
                                                << "SELECT 1 FROM TOS WHERE COD_STATUS IN (1, 4)";
    QTest::newRow("update with sub-select and keys")
        << "UPDATE TPRO_PRO SET HS_REALIZADAS = (SELECT SUM(TOTAL_HS) FROM TCTRL_PH WHERE COD_EMPRESA = :e AND COD_BARR = :b AND MOTIVO_PARADA <> 1) WHERE COD_EMPRESA = :e AND CODIGO = :b"
        << "UPDATE TPRO_PRO SET HS_REALIZADAS = (SELECT sum(TOTAL_HS) FROM TCTRL_PH WHERE COD_EMPRESA = :e AND COD_BARR = :b AND MOTIVO_PARADA <> 1) WHERE COD_EMPRESA = :e AND CODIGO = :b";
    QTest::newRow("insert converts typed dates by column")
        << "INSERT INTO TDIAS_EXCECAODET (COD_DIAS_EXCECAO, CODIGO, DT_INICIO, DT_FIM) VALUES (1, 9, '24/12/2024', '25/12/2024 18:00')"
        << "INSERT INTO TDIAS_EXCECAODET (COD_DIAS_EXCECAO, CODIGO, DT_INICIO, DT_FIM) VALUES (1, 9, '2024-12-24 00:00:00', '2024-12-25 18:00:00')";
    QTest::newRow("delete with like") << "DELETE FROM TINI WHERE sessao LIKE '%;0' AND chave = 'TOS;x'"
                                      << "DELETE FROM TINI WHERE sessao LIKE '%;0' AND chave = 'TOS;x'";
    QTest::newRow("window functions")
        << "SELECT ROW_NUMBER() OVER (PARTITION BY COD_CLIENTE ORDER BY DT_PREVISTA DESC) AS N, SUM(QTDE) OVER (PARTITION BY COD_CLIENTE) FROM TOS"
        << "SELECT row_number() OVER (PARTITION BY COD_CLIENTE ORDER BY DT_PREVISTA DESC) AS N, sum(QTDE) OVER (PARTITION BY COD_CLIENTE) FROM TOS";
    QTest::newRow("common table") << "WITH ult AS (SELECT COD_OS, max(DATA) AS D FROM TCTRL_PH GROUP BY COD_OS) SELECT COD_OS FROM ult WHERE D > '01/01/2024'"
                                  << "WITH ult AS (SELECT COD_OS, max(DATA) AS D FROM TCTRL_PH GROUP BY COD_OS) SELECT COD_OS FROM ult WHERE D > '2024-01-01 00:00:00'";
    // The output must never contain "--", which SQLite would read as the start of a comment. So "-
    // -CODIGO" becomes "-(-CODIGO)".
    QTest::newRow("double minus never opens a comment") << "SELECT - -CODIGO, 1 - -1 FROM TOS WHERE CODIGO = 1"
                                                         << "SELECT -(-CODIGO), (1 - -1) FROM TOS WHERE CODIGO = 1";
    QTest::newRow("simple case converts its values") << "SELECT CASE COD_STATUS WHEN '1' THEN 'EM ABERTO' ELSE '' END FROM TOS"
                                                     << "SELECT CASE COD_STATUS WHEN 1 THEN 'EM ABERTO' ELSE '' END FROM TOS";
    // LIMIT and "to" are quoted because SQLite treats them as keywords. "to" is also an implicit
    // alias and gains AS, and the table alias t gains AS too.
    QTest::newRow("SQLite-only keywords used as names are quoted") << "SELECT t.LIMIT, t.CODIGO to FROM TOS t"
                                                                    << "SELECT t.\"LIMIT\", t.CODIGO AS \"to\" FROM TOS AS t";
    QTest::newRow("stars of the select list and count") << "SELECT T.*, count(*) FROM TOS T GROUP BY T.CODIGO"
                                                        << "SELECT T.*, count(*) FROM TOS AS T GROUP BY T.CODIGO";
}

void TestSqlTranslator::translates()
{
    QFETCH(QString, client);
    QFETCH(QString, sqlite);
    // Exact equality; any difference in spacing or case fails the row.
    QCOMPARE(tr(client), sqlite);
}

// A literal is copied byte for byte even when it holds TOP, ;, GETDATE() or --. A date-like text
// compared with the text column NOME is not converted. Comments vanish together with their
// contents.
void TestSqlTranslator::leavesLiteralsAndComments_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("sqlite");
    QTest::newRow("dialect words inside a text")
        << "SELECT 'SELECT TOP 5 a + b; GETDATE() -- x' AS T FROM TOS"
        << "SELECT 'SELECT TOP 5 a + b; GETDATE() -- x' AS T FROM TOS";
    QTest::newRow("doubled quotes and a date-like text compared with text")
        << "SELECT NOME FROM TCLIENTE WHERE NOME = 'D''ÁGUA 16/01/2024' OR NOME = '16/01/2024'"
        << "SELECT NOME FROM TCLIENTE WHERE NOME = 'D''ÁGUA 16/01/2024' OR NOME = '16/01/2024'";
    QTest::newRow("comments carry no meaning")
        << "SELECT /* TOP 5 */ NOME -- , GETDATE()\n FROM TCLIENTE"
        << "SELECT NOME FROM TCLIENTE";
    // The apostrophe inside the block comment must not open a literal. If it did, the rest of the
    // text would be left unclosed and refused.
    QTest::newRow("quote inside a comment") << "SELECT NOME /* it's */ FROM TCLIENTE"
                                             << "SELECT NOME FROM TCLIENTE";
}

void TestSqlTranslator::leavesLiteralsAndComments()
{
    QFETCH(QString, client);
    QFETCH(QString, sqlite);
    QCOMPARE(tr(client), sqlite);
}

// Each row gives an input that must be refused and a fragment that the error message must contain,
// so every refusal names its construct.
void TestSqlTranslator::refuses_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("named");
    QTest::newRow("top percent") << "SELECT TOP 10 PERCENT * FROM TOS" << "TOP ... PERCENT";
    // Two statements are refused, while one trailing semicolon is accepted (see the "trailing
    // semicolon" row of translates_data). A lone ";" is refused as empty.
    QTest::newRow("two statements") << "SELECT 1; DELETE FROM TOS" << "mais de um comando";
    QTest::newRow("variable") << "SELECT @x" << "variáveis @";
    QTest::newRow("open text") << "SELECT 'abc FROM TOS" << "sem fechamento";
    QTest::newRow("open comment") << "SELECT 1 /* x" << "sem fechamento";
    QTest::newRow("unknown function") << "SELECT FORMAT(DT_PREVISTA, 'dd') FROM TOS" << "função FORMAT";
    QTest::newRow("update from") << "UPDATE TOS SET QTDE = 1 FROM TOS_AUX" << "UPDATE ... FROM";
    QTest::newRow("window frame") << "SELECT SUM(QTDE) OVER (ORDER BY CODIGO ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM TOS"
                                  << "moldura de janela";
    QTest::newRow("ranking without a window") << "SELECT ROW_NUMBER() FROM TOS" << "ROW_NUMBER sem OVER";
    QTest::newRow("convert style") << "SELECT CONVERT(VARCHAR, DT_PREVISTA, 999) FROM TOS" << "estilo 999";
    QTest::newRow("impossible typed date") << "SELECT 1 FROM TOS WHERE DT_PREVISTA > '32/01/2024'" << "Data inválida";
    QTest::newRow("empty") << "  ; " << "vazio";
    QTest::newRow("cross apply") << "SELECT 1 FROM TOS CROSS APPLY TOS_AUX" << "CROSS APPLY";
    QTest::newRow("select into") << "SELECT * INTO X FROM TOS" << "SELECT ... INTO";
    QTest::newRow("stray token") << "SELECT CODIGO FROM TOS WHERE" << "esperado uma expressão";
    QTest::newRow("other commands") << "DROP TABLE TOS" << "comando DROP";
    QTest::newRow("star as an operand") << "SELECT * * 2 FROM TOS" << "inesperado";
    QTest::newRow("qualified star in a condition") << "SELECT 1 FROM TOS WHERE TOS.* IS NULL" << "só na lista de colunas";
    // A NUL character inside a literal is refused rather than carried into the SQLite text.
    QTest::newRow("nul character") << QStringLiteral("SELECT 'a") + QChar(0) + QStringLiteral("' FROM TOS") << "caractere nulo";
    QTest::newRow("recursive common table") << "WITH x AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM x) SELECT n FROM x"
                                            << "WITH recursivo (x)";
    QTest::newRow("cast to an unknown type") << "SELECT CAST(1 AS xml)" << "tipo XML";
    // A flat chain of 1201 OR operands is refused with the same nesting message as deep
    // parentheses, so a long chain counts toward the depth limit.
    QTest::newRow("chain without end") << QString(QStringLiteral("SELECT 1 FROM TOS WHERE ") + QStringLiteral("CODIGO = 1 OR ").repeated(1200) + u'1')
                                       << "aninhado demais";
    // Each pass wraps the text so far in a sub-select and hangs 40 additions and "= 1" after it,
    // 30 times over. This checks that the depth counted across sub-selects still reaches the
    // limit.
    QString deep = QStringLiteral("1 = 1");
    for (int level = 0; level < 30; ++level) // each level's chain sits above the sub-select below it
        deep = QStringLiteral("(SELECT 1 WHERE ") + deep + u')' + QStringLiteral(" + 1").repeated(40) + QStringLiteral(" = 1");
    QTest::newRow("chains above nested sub-selects") << QString(QStringLiteral("SELECT 1 WHERE ") + deep) << "aninhado demais";
    // 400 nested parentheses around 1 must hit the depth limit.
    QTest::newRow("nesting without end") << QString(QStringLiteral("SELECT ") + QString(400, u'(') + u'1' + QString(400, u')'))
                                         << "aninhado demais";
}

// Translating without an exception fails the row and prints the output. Only ETranslateError is
// caught here, and its message must contain the `named` fragment.
void TestSqlTranslator::refuses()
{
    QFETCH(QString, client);
    QFETCH(QString, named);
    try {
        const QString out = tr(client);
        QFAIL(qPrintable(QStringLiteral("translated to: ") + out));
    } catch (const ETranslateError& e) {
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
    }
}

// Each row gives a condition and how many of the four rows inserted by the test (codes 2 to 5) it
// must match.
void TestSqlTranslator::comparesTextCaseInsensitivelyAccentSensitively_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("matches");
    QTest::newRow("= ignores case") << "NOME = 'ação hidráulica'" << 1;
    // Accents count in =: the unaccented text fails to match the stored 'AÇÃO HIDRÁULICA', so 0.
    QTest::newRow("= keeps accents") << "NOME = 'ACAO HIDRAULICA'" << 0;
    // Trailing blanks are ignored by =, so the padded literal still matches.
    QTest::newRow("= ignores trailing blanks") << "NOME = 'AÇÃO HIDRÁULICA   '" << 1;
    QTest::newRow("like ignores case of accented letters") << "NOME like '%ação%'" << 1;
    // '%joao%' matches 'JOAO B' but not 'JOÃO A', so 1.
    QTest::newRow("like keeps accents") << "NOME like '%joao%'" << 1;
    QTest::newRow("like does not fold accents") << "NOME like '%joão%'" << 1;
    // [AÃ] matches either letter and _ matches one character, so both 'JOÃO A' and 'JOAO B' match:
    // 2.
    QTest::newRow("like underscore and class") << "NOME like 'JO[AÃ]O _'" << 2;
    // With '!' as the escape, '!%' is a literal percent, so only 'TAXA 100% CERTA' matches.
    QTest::newRow("like escape") << "NOME like '%100!%%' ESCAPE '!'" << 1;
    // Only 'TAXA 100% CERTA' has no o, and the other three have one, so 1.
    QTest::newRow("not like") << "NOT NOME like '%o%' AND CODIGO > 1" << 1;
    QTest::newRow("in list ignores case") << "NOME IN ('joão a', 'joao b')" << 2;
    // Compared without case, 'JOÃO A', 'JOAO B' and 'TAXA...' sort after 'b' and 'AÇÃO...' before
    // it, giving 3. A byte-wise comparison would put uppercase 'J' and 'T' below 'b' and match 0.
    QTest::newRow("ordering ignores case") << "NOME > 'b'" << 3;
}

void TestSqlTranslator::comparesTextCaseInsensitivelyAccentSensitively()
{
    QFETCH(QString, condition);
    QFETCH(int, matches);
    // A fresh database per row keeps the rows inserted below from piling up across rows or
    // reaching the shared m_db.
    SqlTestDb db(false);
    db.run(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, NOME) VALUES (2, 'AÇÃO HIDRÁULICA'), (3, 'JOÃO A'), "
                          "(4, 'JOAO B'), (5, 'TAXA 100% CERTA')"));
    // The condition is parenthesized so an OR or AND inside it cannot escape the CODIGO > 1 filter
    // that hides rows not inserted here.
    const SqlResult r = db.runClient(QStringLiteral("SELECT CODIGO FROM TCLIENTE WHERE CODIGO > 1 AND (") + condition + u')');
    QCOMPARE(r.rows.size(), matches);
}

// Both operands are bound parameters, so the translation is zm_add(:a, :b) and the result depends
// on the values bound.
void TestSqlTranslator::plusDecidesAtRunTimeWhenTypesAreUnknown_data()
{
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<QVariant>("result");
    QTest::newRow("texts concatenate") << QVariant(QStringLiteral("12")) << QVariant(QStringLiteral("3")) << QVariant(QStringLiteral("123"));
    // The numeric sum is expected as a qlonglong, so 15LL rather than an int.
    QTest::newRow("numbers add") << QVariant(12) << QVariant(3) << QVariant(15LL);
    QTest::newRow("numeric text plus number adds") << QVariant(QStringLiteral("12")) << QVariant(3) << QVariant(15LL);
    // 2024 is a leap year, so 28 February plus 2 days is 1 March, and the time of day is kept.
    QTest::newRow("date-time plus days") << QVariant(QStringLiteral("2024-02-28 10:00:00")) << QVariant(2)
                                         << QVariant(QStringLiteral("2024-03-01 10:00:00"));
    // A null operand makes the result null even when the other operand is text.
    QTest::newRow("null wins") << QVariant() << QVariant(QStringLiteral("x")) << QVariant();
}

void TestSqlTranslator::plusDecidesAtRunTimeWhenTypesAreUnknown()
{
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(QVariant, result);
    QCOMPARE(scalar(QStringLiteral("SELECT :a + :b"), {{QStringLiteral("a"), a}, {QStringLiteral("b"), b}}), result);
}

void TestSqlTranslator::dateFunctions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("result");
    // 23:59 to 00:01 is two minutes but crosses one midnight, so DAY gives 1.
    QTest::newRow("datediff counts day boundaries")
        << "DATEDIFF(DAY, '2024-01-01 23:59:00', '2024-01-02 00:01:00')" << QVariant(1LL);
    // From 1 March back to 1 February 2024 spans February's 29 days, so -29.
    QTest::newRow("datediff negative") << "DATEDIFF(day, '2024-03-01', '2024-02-01')" << QVariant(-29LL);
    // One month boundary is crossed between 31 January and 1 February, so MONTH gives 1.
    QTest::newRow("datediff months") << "DATEDIFF(MONTH, '2024-01-31', '2024-02-01')" << QVariant(1LL);
    QTest::newRow("datediff hours") << "DATEDIFF(HOUR, '2024-01-01 10:59:00', '2024-01-01 11:00:00')" << QVariant(1LL);
    // 31 January plus one month has no 31 February, so the day is clamped to 29 (a leap year).
    QTest::newRow("dateadd month clamps the day") << "DATEADD(MONTH, 1, '2024-01-31')" << QVariant(QStringLiteral("2024-02-29 00:00:00"));
    // 23:00 plus 90 minutes rolls over to 00:30 on the next day.
    QTest::newRow("dateadd minutes") << "DATEADD(mi, 90, '2024-01-01 23:00:00')" << QVariant(QStringLiteral("2024-01-02 00:30:00"));
    QTest::newRow("style 103") << "CONVERT(VARCHAR, '2024-01-16 08:05:09', 103)" << QVariant(QStringLiteral("16/01/2024"));
    QTest::newRow("style 3") << "CONVERT(VARCHAR(8), '2024-01-16 08:05:09', 3)" << QVariant(QStringLiteral("16/01/24"));
    QTest::newRow("style 108 of a time") << "CONVERT(VARCHAR, '08:05:09', 108)" << QVariant(QStringLiteral("08:05:09"));
    QTest::newRow("style 112") << "CONVERT(VARCHAR, '2024-01-16', 112)" << QVariant(QStringLiteral("20240116"));
    // The three literals are joined first into '20240116 08:05:09', and that text is then read as
    // a date-time.
    QTest::newRow("yyyymmdd hh:mm:ss to date-time") << "CONVERT(DATETIME, '20240116' + ' ' + '08:05:09')"
                                                    << QVariant(QStringLiteral("2024-01-16 08:05:09"));
    // The T, the milliseconds and the Z are all dropped; only the date is kept.
    QTest::newRow("date of a date-time") << "CAST('2024-01-16T08:05:09.123Z' AS date)" << QVariant(QStringLiteral("2024-01-16"));
    // zm_daynum is called directly. Noon adds 0.5, so the value of the day 1900-01-01 itself is 2.
    QTest::newRow("day number of a date") << "zm_daynum('1900-01-01 12:00:00')" << QVariant(2.5);
    // A null date coalesced with 0 gives day number 0, which is not above 1000, so 0.
    QTest::newRow("date compared with a day number") << "CASE WHEN coalesce(CAST(NULL AS datetime), 0) > 1000 THEN 1 ELSE 0 END"
                                                     << QVariant(0LL);
    // 14 January 2024 is a Sunday, and weekday counts Sunday as 1.
    QTest::newRow("weekday, Sunday is 1") << "DATEPART(weekday, '2024-01-14')" << QVariant(1LL);
    QTest::newRow("year") << "YEAR('2024-01-14')" << QVariant(2024LL);
}

void TestSqlTranslator::dateFunctions()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, result);
    // An expression starting with 'z' calls a server function directly, so it runs untranslated
    // through run(); everything else goes through scalar() and is translated first.
    const QString sql = expression.startsWith(u'z') ? QStringLiteral("SELECT ") + expression : QString();
    const QVariant got = sql.isEmpty() ? scalar(QStringLiteral("SELECT ") + expression) : m_db->run(sql).rows.first().first();
    QCOMPARE(got, result);
}

void TestSqlTranslator::getDateAnswersTheFixedClock()
{
    // The fixed clock reads 16 January 2024 08:30. DATEDIFF from '10/01/2024' (10 January, read
    // day first) then gives 6.
    srv::sql::setFixedNow(QDateTime(QDate(2024, 1, 16), QTime(8, 30, 0)));
    QCOMPARE(scalar(QStringLiteral("SELECT GETDATE()")), QVariant(QStringLiteral("2024-01-16 08:30:00")));
    QCOMPARE(scalar(QStringLiteral("SELECT DATEDIFF(DAY, '10/01/2024', GETDATE())")).toLongLong(), 6);
    QCOMPARE(scalar(QStringLiteral("SELECT CASE WHEN CAST(GETDATE() AS date) = '16/01/2024' THEN 1 ELSE 0 END")).toInt(), 1);
    srv::sql::setFixedNow({});
    // After the reset GETDATE follows the real clock. The string comparison passes for any text
    // from "2025" on, which shows the fixed 2024 value is gone.
    QVERIFY(scalar(QStringLiteral("SELECT GETDATE()")).toString() > QStringLiteral("2025"));
}

void TestSqlTranslator::textFunctions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("result");
    QTest::newRow("len ignores trailing blanks") << "len('ab  ')" << QVariant(2LL);
    QTest::newRow("replicate negative is null") << "replicate('0', -1)" << QVariant();
    // len(7) is 1, so replicate('0', 1) pads week 7 to "07". A two-digit week would make the count
    // 0.
    QTest::newRow("week label") << "cast(2024 as varchar(4)) + '/' + replicate('0', 2 - len(7)) + cast(7 as varchar(2))"
                                << QVariant(QStringLiteral("2024/07"));
    // The length in VARCHAR(3) truncates the value, not just its declared type.
    QTest::newRow("varchar(n) truncates") << "CAST('abcdef' AS VARCHAR(3))" << QVariant(QStringLiteral("abc"));
    // Expects the accented letters uppercased as well, not only the ASCII ones.
    QTest::newRow("upper of accented text") << "UPPER('ação')" << QVariant(QStringLiteral("AÇÃO"));
    QTest::newRow("right") << "RIGHT('00123', 3)" << QVariant(QStringLiteral("123"));
    // The position is 1-based: 'b' is the second character.
    QTest::newRow("charindex") << "CHARINDEX('b', 'abc')" << QVariant(2LL);
    // CEILING(1.2) is 2 and POWER(2, 3) is 8, so the sum is the double 10.0.
    QTest::newRow("ceiling and power") << "CEILING(1.2) + POWER(2, 3)" << QVariant(10.0);
}

void TestSqlTranslator::textFunctions()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, result);
    QCOMPARE(scalar(QStringLiteral("SELECT ") + expression), result);
}

QTEST_GUILESS_MAIN(TestSqlTranslator)
#include "tst_sqltranslator.moc"
