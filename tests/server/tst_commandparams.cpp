// The parameters of a command text, as the client's dataset reads them and as the server's lexer
// does: one table of cases run against both.

#include "CommandParams.h"
#include "DataSet.h"
#include "SqlLexer.h"
#include "SqlTranslator.h"

#include <QtTest>

// Checks that client and server agree on which names in a command text are parameters.
class tst_CommandParams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bothReadTheSameNames_data();
    void bothReadTheSameNames();
    void dataSetKeepsValuesByName();
};

// Each row gives a text, the names expected in first-seen order, and whether the server's lexer
// accepts the text at all.
void tst_CommandParams::bothReadTheSameNames_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("serverLexes");

    QTest::newRow("two typed") << "select * from T where D >= :ftDateInicio and C = :FTINTEGERcodigo"
                               << QStringList{"ftDateInicio", "FTINTEGERcodigo"} << true;
    QTest::newRow("literals skipped") << "select ':naoParam' as x, '10:30' as h from T where a = :ftIntegerA"
                                      << QStringList{"ftIntegerA"} << true;
    QTest::newRow("doubled quote stays in the literal") << "select 'it''s :no' from T where a = :sim"
                                                        << QStringList{"sim"} << true;
    QTest::newRow("quoted names skipped") << "select \"a:b\", [c:d] from T where x = :p"
                                          << QStringList{"p"} << true;
    QTest::newRow("comments skipped") << "select a -- :linha\nfrom T /* :bloco */ where b = :real"
                                      << QStringList{"real"} << true;
    // Names that differ only by case count once, under the first spelling seen.
    QTest::newRow("repeated, any case") << "select * from T where a = :Valor or b = :VALOR or c = :outro"
                                        << QStringList{"Valor", "outro"} << true;
    QTest::newRow("plus ends the name") << "select :ftFloat+Nome from T" << QStringList{"ftFloat"} << true;
    QTest::newRow("digits and underscore") << "select * from T where a = :p_1 and b = :2x" << QStringList{"p_1", "2x"} << true;
    // A colon right after a digit still opens a name, so ":y" in "1:y" counts.
    QTest::newRow("colon after a word") << "select * from T where a=:x and b>1:y" << QStringList{"x", "y"} << true;
    // "::" opens no parameter for the client, and the server's lexer refuses this text altogether.
    QTest::newRow("double colon is none") << "select a::int from T where b = :c" << QStringList{"c"} << false;
    QTest::newRow("lone colon") << "select a : b from T" << QStringList{} << false;
    QTest::newRow("none") << "select * from T" << QStringList{} << true;
}

void tst_CommandParams::bothReadTheSameNames()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);
    QFETCH(bool, serverLexes);

    QCOMPARE(mv::data::commandTextParamNames(sql), names);

    QStringList server;
    try {
        // Keeps Param tokens once each, ignoring case, to mirror the client's list; if the lexer
        // throws, the row must say it refuses.
        for (const srv::sql::Token& t : srv::sql::tokenize(sql)) {
            if (t.kind == srv::sql::Token::Param && !server.contains(t.text, Qt::CaseInsensitive))
                server.append(t.text);
        }
    } catch (const srv::sql::ETranslateError&) {
        QVERIFY2(!serverLexes, "the server's lexer refused the text");
        return;
    }
    QVERIFY2(serverLexes, "the server's lexer took a text the table says it refuses");
    QCOMPARE(server, names);
}

// Values set by name before the command text survive the reparse: "A" = 5 lands on ":a" regardless
// of case, ":B" repeats ":b", the order follows the text, and the text itself is kept unchanged.
void tst_CommandParams::dataSetKeepsValuesByName()
{
    mv::data::DataSet ds;
    ds.paramByName(QStringLiteral("A")).value = 5;
    ds.setCommandTextAndParams(QStringLiteral("select :b, :a, :B"));
    QCOMPARE(ds.params().size(), 2);
    QCOMPARE(ds.params()[0].name, QStringLiteral("b"));
    QVERIFY(!ds.params()[0].value.isValid());
    QCOMPARE(ds.params()[1].name, QStringLiteral("a"));
    QCOMPARE(ds.params()[1].value, QVariant(5));
    QCOMPARE(ds.commandText(), QStringLiteral("select :b, :a, :B"));
}

QTEST_GUILESS_MAIN(tst_CommandParams)
#include "tst_commandparams.moc"
