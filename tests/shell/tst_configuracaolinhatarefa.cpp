// The fourth task line of the terminals read into grid rows and built back: exact matches only,
// unknown codes kept, incomplete rows skipped or refused, and the column's 250 characters.

#include "ConfiguracaoLinhaTarefa.h"

#include <QTest>

using Itens = QList<TItemLinhaTarefa>;
// Registers the item list type with Qt's metatype system, which `QTest::addColumn<Itens>` and
// `QFETCH(Itens, ...)` in `building_data` and `building` need before a row can carry a list.
Q_DECLARE_METATYPE(Itens)

namespace {

// Flattens parsed items into `DESCRICAO=VALOR` pairs joined by " | ", so a whole parse result
// compares as one string. An empty list gives an empty string, which the "no bracket" and "empty"
// rows expect.
QString mostrar(const Itens& itens)
{
    QStringList out;
    for (const TItemLinhaTarefa& i : itens)
        out << i.DESCRICAO + QLatin1Char('=') + i.VALOR;
    return out.join(QStringLiteral(" | "));
}

} // namespace

class TestConfiguracaoLinhaTarefa : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the field table: its 36 entries, its first and last code/description pairs, and
    // positions 15 and 16, so a reordering or a renamed entry shows up here.
    void fields()
    {
        const QList<TCampoTarefa>& c = CamposTarefaOS();
        QCOMPARE(c.size(), 36);
        QCOMPARE(c.first().campo + '/' + c.first().descricao, QStringLiteral("OS_CODIGO/CÓDIGO COMPLETO OS"));
        QCOMPARE(c[15].campo, QStringLiteral("TAREFA_SEQUENCIA"));
        QCOMPARE(c[16].descricao, QStringLiteral("CAMPO ADICIONAL OS 1"));
        QCOMPARE(c.last().campo + '/' + c.last().descricao, QStringLiteral("SERVICO_CAMPO_ADICIONAL_10/CAMPO ADICIONAL SERVIÇO 10"));
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QString>("linhas");
        // Each row pairs a raw line with its `mostrar` form. The text before a bracket becomes the
        // description, and the bracketed code becomes that field's description.
        QTest::newRow("two fields") << "OS [OS_CODIGO] Qtd [OS_QTDE]" << "OS=CÓDIGO COMPLETO OS | Qtd=QUANTIDADE OS";
        QTest::newRow("no bracket") << "ABC" << "";
        QTest::newRow("empty") << "   " << "";
        QTest::newRow("trailing text ignored") << "A [OS_CODIGO] resto" << "A=CÓDIGO COMPLETO OS";
        // Only the item whose bracket never closes is dropped; the complete item before it
        // survives.
        QTest::newRow("unclosed") << "A [OS_CODIGO] B [OS_QTDE" << "A=CÓDIGO COMPLETO OS";
        // a code is matched whole: OS_CAMPO_ADICIONAL_1 is not OS_CAMPO_ADICIONAL_10
        QTest::newRow("exact code") << "X [OS_CAMPO_ADICIONAL_10] Y [OS_CAMPO_ADICIONAL_1]"
                                    << "X=CAMPO ADICIONAL OS 10 | Y=CAMPO ADICIONAL OS 1";
        // `OS_` begins many codes but equals none, so it is kept as written, like an unknown code.
        QTest::newRow("prefix is no match") << "P [OS_] " << "P=OS_";
        QTest::newRow("unknown code kept") << "Z [NOVO_CAMPO] " << "Z=NOVO_CAMPO";
        // Blanks around the description and inside the brackets are trimmed before the code is
        // looked up.
        QTest::newRow("spaces inside") << " Lote  [ OS_QTDE ] " << "Lote=QUANTIDADE OS";
    }
    void parsing()
    {
        QFETCH(QString, linha);
        QFETCH(QString, linhas);
        QCOMPARE(mostrar(CarregarGridLinhaTarefa(linha)), linhas);
    }

    void building_data()
    {
        QTest::addColumn<Itens>("itens");
        QTest::addColumn<bool>("validar");
        QTest::addColumn<QString>("linha"); // "<nenhuma>": the stored line stays
        QTest::addColumn<QString>("erro");
        const QString nenhuma = QStringLiteral("<nenhuma>");
        const QString vazio = QStringLiteral("A descrição ou valor não podem ser vazios");
        const Itens duas = {{"OS", "CÓDIGO COMPLETO OS"}, {"Qtd", "QUANTIDADE OS"}};
        QTest::newRow("two fields") << duas << true << "OS [OS_CODIGO] Qtd [OS_QTDE]" << "";
        // An empty grid yields an empty line, not a missing one, so the stored line is cleared.
        QTest::newRow("none") << Itens{} << true << "" << "";
        // a description typed before its value adds nothing yet: no "[OS_CODIGO]" slips in
        QTest::newRow("value still empty, unvalidated") << Itens{{"OS", "CÓDIGO COMPLETO OS"}, {"Lote", ""}} << false
                                                       << "OS [OS_CODIGO]" << "";
        // Without validation an incomplete row is skipped silently: no text and no error.
        QTest::newRow("description empty, unvalidated") << Itens{{"", "QUANTIDADE OS"}} << false << "" << "";
        // With validation the same incomplete row refuses the whole line, and `Linha` stays empty.
        QTest::newRow("value empty, validated") << Itens{{"OS", "CÓDIGO COMPLETO OS"}, {"Lote", ""}} << true << nenhuma << vazio;
        QTest::newRow("blank description, validated") << Itens{{"  ", "QUANTIDADE OS"}} << true << nenhuma << vazio;
        // no row takes a previous row's code
        QTest::newRow("unknown value is its own code") << Itens{{"OS", "CÓDIGO COMPLETO OS"}, {"N", "NOVO_CAMPO"}} << true
                                                      << "OS [OS_CODIGO] N [NOVO_CAMPO]" << "";
        // `QUANTIDADE` starts the description `QUANTIDADE OS` but is not equal to it, so it is
        // written as its own code.
        QTest::newRow("prefix of a description") << Itens{{"Q", "QUANTIDADE"}} << true << "Q [QUANTIDADE]" << "";
        Itens longas;
        // Each item reads like `DESCRICAO 0 [SERVICO_CAMPO_ADICIONAL_10]`, about 40 characters.
        // Twelve of them joined by spaces come to about 490 characters, well past 250.
        for (int i = 0; i < 12; ++i)
            longas.append({QStringLiteral("DESCRICAO %1").arg(i), QStringLiteral("CAMPO ADICIONAL SERVIÇO 10")});
        QTest::newRow("too long, validated") << longas << true << nenhuma << "A linha não pode ter mais de 250 caracteres";
        // Over the limit, no line is built even without validation; only the error text depends on
        // `validar`.
        QTest::newRow("too long, unvalidated") << longas << false << nenhuma << "";
    }
    void building()
    {
        QFETCH(Itens, itens);
        QFETCH(bool, validar);
        QFETCH(QString, linha);
        QFETCH(QString, erro);
        // `Linha` is optional, and an absent line is compared as "<nenhuma>". Any line that is
        // produced must also fit within `TamanhoLinhaTarefa`.
        const TLinhaMontada m = MontarLinhaTarefa(itens, validar);
        QCOMPARE(m.Linha.value_or(QStringLiteral("<nenhuma>")), linha);
        QCOMPARE(m.Erro, erro);
        if (m.Linha)
            QVERIFY(m.Linha->size() <= TamanhoLinhaTarefa);
    }

    // Parsing a line and building it again must give back the same text, including a code the
    // field table does not know.
    void roundTrip()
    {
        for (const QString& linha : {QStringLiteral("OS [OS_CODIGO] Qtd [OS_QTDE]"), QStringLiteral("N [NOVO_CAMPO] Seq [TAREFA_SEQUENCIA]")})
            QCOMPARE(MontarLinhaTarefa(CarregarGridLinhaTarefa(linha), true).Linha.value_or(QString()), linha);
    }
};

QTEST_GUILESS_MAIN(TestConfiguracaoLinhaTarefa)
#include "tst_configuracaolinhatarefa.moc"
