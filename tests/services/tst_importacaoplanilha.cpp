// The sheet imports without a window: header matching, rows with gaps, the messages, the order
// import into the editor's datasets and the service import with its customer check, against the
// stand-in.

#include "CallContext.h"
#include "DataSet.h"
#include "MethodRegistry.h"
#include "ProviderConnection.h"
#include "Field.h"
#include "ProjetoFixture.h"
#include "ScriptedPresenter.h"
#include "ProjetoGantt.h"
#include "Zarvik.Melvane.Gantt.h"
#include "UEColumnNotFound.h"
#include "UImportacaoOS.h"
#include "UImportacaoServico.h"
#include "ULayoutImportacaoOS.h"
#include "ULayoutImportacaoServico.h"
#include "URegraImportacaoOS.h"
#include "URegraImportacaoServico.h"
#include "Workbook.h"
#include "CellHooks.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QtTest>

using mv::sheet::Sheet;
using mv::sheet::Workbook;

namespace {

// Header labels in column order, so Sequência is column 0, Descrição 1, Quantidade Unitária 2 and
// Data entrega 8. Tests copy this list and change one label, or put row cells at these same
// indices. For example, "12a" at index 2 reaches the quantity check.
const QStringList kCabecalhoOS{"Sequência", "Descrição", "Quantidade Unitária", "Predecessora", "Nº do desenho",
                               "Revisão", "Posição", "Data início mais cedo", "Data entrega"};

// Rows of texts into a sheet; an empty text leaves no cell at all.
Sheet& preencher(Workbook& livro, const QString& nome, const QList<QStringList>& linhas)
{
    livro.clear(nome);
    Sheet& folha = livro.activeSheet();
    // Rows and columns are zero-based here. Row 0 holds the header and the first data row is row
    // 1, which is the numbering the later folha.cell(r, c) and folha.text(r, c) checks use.
    for (int r = 0; r < linhas.size(); ++r)
        for (int c = 0; c < linhas[r].size(); ++c)
            if (!linhas[r][c].isEmpty())
                folha.setText(r, c, linhas[r][c]);
    return folha;
}

// Runs f and returns the message of any mv::Exception it throws, or "(nada)" when it returns
// normally. Tests compare against "(nada)" to assert success. Exceptions of other types are not
// caught and fail the test.
QString mensagemDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const mv::Exception& e) {
        return e.message();
    }
    return QStringLiteral("(nada)");
}

// Reads one field for every displayed row by index, in display order, so a whole column can be
// compared against a single QStringList.
QStringList coluna(mv::data::DataSet& ds, const char* campo)
{
    QStringList out;
    const mv::data::Field& f = ds.fieldByName(QString::fromLatin1(campo));
    for (int r = 0; r < ds.displayRowCount(); ++r)
        out << ds.valueAt(r, f).toString();
    return out;
}

// Seed data. Customers 2 and 5 share the prefix ACME, customers 3 and 4 share SILVA, customer 6
// holds an apostrophe written as a doubled quote, and customers 7 and 8 both begin with "50". Only
// product P-001 has an internal code, and each product names its structure order. Orders 10 and 11
// are structure orders with COD_CONTROLE_ESTRUTURA 1. Order 57, which the editor tests open,
// already has stages BASE and TAMPA at task indexes 0 and 1.
const char* const kServicos = R"(
    DELETE FROM TCLIENTE;
    INSERT INTO TCLIENTE (COD_EMPRESA, CODIGO, NOME, PARCEIRO_CLIENTE) VALUES
      (1, 1, 'ALFA', 1), (1, 2, 'ACME LTDA', 1), (1, 3, 'SILVA E FILHOS', 1), (1, 4, 'SILVA METAL', 1),
      (1, 5, 'ACME', 1), (1, 6, 'D''OURO', 1), (1, 7, '50% ALFA', 1), (1, 8, '500 BETA', 1);
    INSERT INTO TPRODUTO (CODIGO, CODIGO_INTERNO, NOME, N_OS_ESTRUTURA) VALUES
      (1, 'P-001', 'EIXO', '10'), (2, NULL, 'FLANGE', '11');
    INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, CLIENTE, QTDE, DT_PREVISTA, COD_STATUS, COD_CONTROLE_ESTRUTURA) VALUES
      (1, 10, '10', 'ESTRUTURA EIXO', 1, 'ALFA', 1, '2025-01-01 00:00:00', 1, 1),
      (1, 11, '11', 'ESTRUTURA FLANGE', 1, 'ALFA', 1, '2025-01-01 00:00:00', 1, 1),
      (1, 57, '57', 'MOLDE', 1, 'ALFA', 3, '2025-03-20 00:00:00', 1, 0);
    INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, PRJ_TASKINDEXFIELD) VALUES
      (1, 10, 1, '10/001', 'CORPO', 2, 2, 0), (1, 11, 1, '11/001', 'DISCO', 1, 1, 0),
      (1, 57, 1, '57/001', 'BASE', 1, 3, 0), (1, 57, 2, '57/002', 'TAMPA', 1, 3, 1);
)";

} // namespace

// Each private slot is a Qt Test case, and each slot ending in _data supplies the rows for the
// slot of the same name without that suffix.
class TestImportacaoPlanilha : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the header in column 0 varies. An empty erro means Validate must not throw. The
    // expected outcomes accept the field name and the label in lower case or padded with blanks.
    // They reject the label written in capitals with "Ê", so the match is not a full
    // case-insensitive comparison over accented letters.
    void cabecalho_data()
    {
        QTest::addColumn<QString>("celula");
        QTest::addColumn<QString>("erro");
        QTest::newRow("nome do campo") << "SEQUENCIA" << "";
        QTest::newRow("rótulo em minúsculas") << "sequência" << "";
        QTest::newRow("com brancos") << "  Sequência  " << "";
        QTest::newRow("Ê maiúsculo") << "SEQUÊNCIA" << "A coluna Sequência não foi encontrada na planilha";
        // An empty text leaves no header cell in column 0, so this is the same failure as a
        // misspelled header.
        QTest::newRow("ausente") << "" << "A coluna Sequência não foi encontrada na planilha";
    }

    void cabecalho()
    {
        QFETCH(QString, celula);
        QFETCH(QString, erro);
        Workbook livro;
        QStringList cabecalho = kCabecalhoOS;
        cabecalho[0] = celula;
        Sheet& folha = preencher(livro, "OS", {cabecalho, {"1", "PECA", "2"}});
        // Built without a target dataset; Validate only reads the sheet and builds its own table.
        TImportacaoOS imp(nullptr);
        const QString m = mensagemDe([&] { imp.Validate(folha); });
        QCOMPARE(m, erro.isEmpty() ? QStringLiteral("(nada)") : erro);
    }

    void colunaMaisAEsquerdaEColunasDistantes()
    {
        Workbook livro;
        Sheet& folha = preencher(livro, "OS", {kCabecalhoOS, {"1", "PECA", "2"}});
        // a second "Descrição" to the right, and the quantity moved past column 127
        folha.setText(0, 20, QStringLiteral("DESCRICAO"));
        folha.setText(1, 20, QStringLiteral("OUTRA"));
        // The original quantity header and its value are blanked, so the only quantity header left
        // is the field name at column 200. Without this, column 2 would be found first.
        folha.setText(0, 2, QString());
        folha.setText(1, 2, QString());
        folha.setText(0, 200, QStringLiteral("QTDE_UN"));
        folha.setText(1, 200, QStringLiteral("4"));
        TImportacaoOS imp(nullptr);
        auto t = imp.Validate(folha);
        // FieldsIndex maps a field name to the zero-based sheet column it was read from.
        QCOMPARE(imp.Regra()->FieldsIndex().value("SUBTITULO"), 1);
        QCOMPARE(imp.Regra()->FieldsIndex().value("QTDE_UN"), 200);
        QCOMPARE(coluna(*t, "SUBTITULO"), QStringList{"PECA"});
        QCOMPARE(coluna(*t, "QTDE_UN"), QStringList{"4"});
    }

    void linhasComLacunas()
    {
        Workbook livro;
        // row 2 wholly empty; row 3 without a "Posição" cell; rows end at the sheet's last row
        Sheet& folha = preencher(livro, "OS",
                                 {kCabecalhoOS, {"1", "PECA A", "2", "", "D-100", "A", "1", "01/03/2025", "15/03/2025"}, {},
                                  {"2", "PECA B", "1", "0", "D-101", "", "", "", ""}, {}, {"", "PECA C", "5"}});
        TImportacaoOS imp(nullptr);
        auto t = imp.Validate(folha);
        // Empty rows produce no records. A row missing its Sequência is kept.
        QCOMPARE(coluna(*t, "SUBTITULO"), (QStringList{"PECA A", "PECA B", "PECA C"}));
        // LinhaPlanilha takes a one-based record number and returns the zero-based sheet row.
        // Record 2 is PECA B at row 3, and record 3 is PECA C at row 5, skipping the empty rows 2
        // and 4.
        QCOMPARE(imp.Regra()->LinhaPlanilha(2), 3);
        QCOMPARE(imp.Regra()->LinhaPlanilha(3), 5);
        t->first();
        // Dates are read day first, so "01/03/2025" becomes 1 March 2025.
        QCOMPARE(t->fieldByName(u"DT_INICIO_MAIS_CEDO").asDateTime().date(), QDate(2025, 3, 1));
        t->next();
        // PECA B's empty date cells give null fields rather than a default date. Its Predecessora
        // "0" stays as the text "0".
        QVERIFY(t->fieldByName(u"DT_PREVISTA").isNull());
        QCOMPARE(t->fieldByName(u"PREDECESSORAS").asString(), QStringLiteral("0"));
    }

    void mensagens_data()
    {
        QTest::addColumn<QList<QStringList>>("linhas");
        QTest::addColumn<QString>("mensagem");
        // Both a letter and a decimal comma are rejected for the integer quantity, with the same
        // message and the raw cell text between "<<" and ">>".
        QTest::newRow("inteiro") << QList<QStringList>{kCabecalhoOS, {"1", "PECA", "12a"}}
                                 << "O Campo Quantidade Unitária não pode ter caractere especial<< 12a >>";
        QTest::newRow("decimal") << QList<QStringList>{kCabecalhoOS, {"1", "PECA", "12,5"}}
                                 << "O Campo Quantidade Unitária não pode ter caractere especial<< 12,5 >>";
        // "32/13/2025" sits at index 8, so it is the delivery date that fails, not the start date.
        QTest::newRow("data") << QList<QStringList>{kCabecalhoOS, {"1", "PECA", "1", "", "", "", "", "", "32/13/2025"}}
                              << "O Campo Data entrega não é valido<< 32/13/2025 >>";
        // With only a header, the error names Descrição, not Sequência, which matches
        // linhasComLacunas accepting a row without a Sequência.
        QTest::newRow("só cabeçalho") << QList<QStringList>{kCabecalhoOS} << "A coluna Descrição não pode ter nenhuma entrada nula";
        // The second data row stops after Descrição, leaving its quantity cell absent.
        QTest::newRow("quantidade vazia") << QList<QStringList>{kCabecalhoOS, {"1", "PECA", "2"}, {"2", "PECA B"}}
                                          << "A coluna Quantidade Unitária não pode ter nenhuma entrada nula";
    }

    void mensagens()
    {
        QFETCH(QList<QStringList>, linhas);
        QFETCH(QString, mensagem);
        Workbook livro;
        Sheet& folha = preencher(livro, "OS", linhas);
        TImportacaoOS imp(nullptr);
        QCOMPARE(mensagemDe([&] { imp.Validate(folha); }), mensagem);
        // After a failed Validate no validated table remains on the rule.
        QVERIFY(!imp.Regra()->ValidatedMemTable());
    }

    void ordensNoEditor()
    {
        ProjetoFixture f(QString::fromUtf8(kServicos));
        // the Gantt bound as the window binds it: the mirror follows the orders
        TMvGantt gantt;
        gantt.resize(1200, 500);
        auto pagina = std::make_unique<ProjetoGantt>(f.c(), gantt);
        f.abrir(QStringLiteral("57"));
        TProjetoController& c = f.c();
        Workbook livro;
        Sheet& folha = preencher(livro, "OS",
                                 {kCabecalhoOS, {"1", "PECA A", "2", "", "D-100", "A", "1", "01/03/2025", "15/03/2025"}, {},
                                  {"2", "PECA B", "1", "0", "D-101", "", "2", "", ""}});
        // Unlike the earlier tests, the import is given the editor's stage and order datasets, and
        // Execute appends into them.
        TImportacaoOS imp(c.cdsEtapa, c.cdsCadastro);
        auto t = imp.Validate(folha);
        f.limparRegistros();
        imp.Execute(*t);
        // Imported stages follow the two existing ones. Task indexes continue at 2 and 3, and
        // COD_OS_COMPLETO continues the order's numbering at 57/003 and 57/004.
        QCOMPARE(coluna(*c.cdsEtapa, "SUBTITULO"), (QStringList{"BASE", "TAMPA", "PECA A", "PECA B"}));
        QCOMPARE(coluna(*c.cdsEtapa, "PRJ_TASKINDEXFIELD"), (QStringList{"0", "1", "2", "3"}));
        QCOMPARE(coluna(*c.cdsEtapa, "COD_OS_COMPLETO"), (QStringList{"57/001", "57/002", "57/003", "57/004"}));
        // The first two rows are the existing stages; only the imported quantities 2 and 1 come
        // from the sheet.
        QCOMPARE(coluna(*c.cdsEtapa, "QTDE_UN").mid(2), (QStringList{"2", "1"}));
        c.cdsEtapa->last();
        // PECA B left Data entrega empty, so its DT_PREVISTA is 20/03/2025, the DT_PREVISTA of
        // order 57 in the seed. The start date stays null.
        QCOMPARE(c.cdsEtapa->fieldByName(u"DT_PREVISTA").asDateTime().date(), QDate(2025, 3, 20));
        QVERIFY(c.cdsEtapa->fieldByName(u"DT_INICIO_MAIS_CEDO").isNull());
        QCOMPARE(c.cdsEtapa->fieldByName(u"PREDECESSORAS").asString(), QStringLiteral("0"));
        c.cdsEtapa->prior();
        // PECA A keeps its own delivery date from the sheet, 15/03/2025.
        QCOMPARE(c.cdsEtapa->fieldByName(u"DT_PREVISTA").asDateTime().date(), QDate(2025, 3, 15));
        // two keys asked, nothing saved
        QCOMPARE(f.log().chamadas(QStringLiteral("TSMSistema.GetIncremento")).size(), 2);
        // Execute only changes the in-memory datasets. Nothing is applied, and the database still
        // holds order 57's two stages while the editor's datasets show four.
        QCOMPARE(f.aplicacoes(), 0);
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM TOS_AUX WHERE COD_OS = 57")).toInt(), 2);
        // MemTbEtapas, the editor's mirror table, also reaches four rows.
        QCOMPARE(coluna(*c.MemTbEtapas, "SUBTITULO").size(), 4);
    }

    void falhaAoIncluirMantemAsOutrasEdicoes()
    {
        int chamadas = 0;
        ProjetoFixture f(QString::fromUtf8(kServicos), [&chamadas](srv::ProviderRegistry&, srv::MethodRegistry& methods) {
            // The registered entry is copied so the wrapper keeps the original handler and info to
            // forward to after registering its own handler under the same name.
            const srv::MethodRegistry::Entry real = *methods.find(QStringLiteral("TSMSistema.GetIncremento"));
            methods.add(real.info, [real, &chamadas](srv::CallContext& call) {
                // the second order of the import gets no key
                if (call.text(QStringLiteral("pNomeTabela")).startsWith(QLatin1String("TOS_AUX")) && ++chamadas == 3)
                    throw mv::EDatabaseError(QStringLiteral("Sem chave"));
                real.handler(call);
            });
        });
        TMvGantt gantt;
        gantt.resize(1200, 500);
        auto pagina = std::make_unique<ProjetoGantt>(f.c(), gantt);
        f.abrir(QStringLiteral("57"));
        TProjetoController& c = f.c();
        // a pending edit of the editor's own
        c.cdsEtapa->first();
        c.cdsEtapa->edit();
        c.cdsEtapa->fieldByName(u"SUBTITULO").setAsString(QStringLiteral("BASE NOVA"));
        c.cdsEtapa->post();
        // Set after the editor's own edit, so any key requests made while opening and editing do
        // not shift the count.
        chamadas = 1;
        Workbook livro;
        Sheet& folha = preencher(livro, "OS", {kCabecalhoOS, {"1", "PECA A", "2"}, {"2", "PECA B", "1"}});
        TImportacaoOS imp(c.cdsEtapa, c.cdsCadastro);
        auto t = imp.Validate(folha);
        QCOMPARE(mensagemDe([&] { imp.Execute(*t); }).contains(QStringLiteral("Sem chave")), true);
        // The failed import leaves neither imported row, not even PECA A, which did get a key. The
        // earlier BASE NOVA edit survives in both the dataset and the mirror.
        QCOMPARE(coluna(*c.cdsEtapa, "SUBTITULO"), (QStringList{"BASE NOVA", "TAMPA"}));
        QCOMPARE(coluna(*c.MemTbEtapas, "SUBTITULO"), (QStringList{"BASE NOVA", "TAMPA"}));
    }

    void clientes()
    {
        ProjetoFixture f(QString::fromUtf8(kServicos));
        // Connection to the TSMSistema server class over the fixture's connection, passed to
        // TImportacaoServico for the customer lookups in Validate.
        mv::net::ProviderConnection sistema;
        sistema.setServerClassName(QStringLiteral("TSMSistema"));
        sistema.setConnection(&f.stand().connection());
        const QStringList cab{"Cód. produto", "Descrição do produto", "Quantidade", "Cliente", "Data entrega"};
        Workbook livro;
        // Customer cells by sheet row: 1 prefix of one customer, 2 empty row, 3 blank customer, 4
        // prefix of two customers, 5 unknown, 6 exact name that is also a prefix of another, 7
        // lower case with an apostrophe, 8 text with a percent sign.
        Sheet& folha = preencher(livro, "Serviços",
                                 {cab, {"P-001", "EIXO", "2", "ACME L", "10/06/2025"}, {},
                                  {"", "FLANGE", "1", "", "11/06/2025"}, {"X-9", "BUCHA", "3", "SILVA", "12/06/2025"},
                                  {"", "PINO", "1", "ZZZ", "13/06/2025"}, {"", "PINO", "1", "ACME", "13/06/2025"},
                                  {"", "PINO", "1", "d'ouro", "13/06/2025"}, {"", "PINO", "1", "50%", "13/06/2025"}});
        TImportacaoServico imp(f.c().cdsCadastro, &sistema);
        auto* regra = static_cast<TRegraImportacaoServico*>(imp.Regra());
        // Both problems are reported in one message, joined by "\r", and the failed Validate
        // leaves no validated table.
        QCOMPARE(mensagemDe([&] { imp.Validate(folha); }),
                 QStringLiteral("Selecione um cliente na lista de clientes (células amarelas).\rClientes não cadastrados (células vermelhas)."));
        QVERIFY(!regra->ValidatedMemTable());
        // the colours and lists land on the sheet rows, past the skipped row
        QCOMPARE(folha.text(1, 3), QStringLiteral("ACME LTDA"));
        QCOMPARE(folha.cell(4, 3)->background, TRegraImportacaoServico::CorVariosClientes());
        QCOMPARE(folha.cell(5, 3)->background, TRegraImportacaoServico::CorNaoCadastrado());
        for (int r : {1, 6, 7, 8})
            QVERIFY2(!folha.cell(r, 3)->background.isValid(), qPrintable(QString::number(r)));
        // An exact name wins over a longer name with the same prefix. Case is ignored, the
        // apostrophe matches, and "50%" resolves to "50% ALFA" alone, not "500 BETA".
        QCOMPARE(folha.text(6, 3), QStringLiteral("ACME"));
        QCOMPARE(folha.text(7, 3), QStringLiteral("D'OURO"));
        QCOMPARE(folha.text(8, 3), QStringLiteral("50% ALFA"));
        TComboBoxProperties p;
        // The context holds the sheet, row and column, here row 4, column 3. The list offers both
        // SILVA customers plus a trailing empty item.
        regra->ApplyComboBoxToCell(mv::sheet::CellContext{0, 4, 3, folha.cell(4, 3), {}}, p);
        QVERIFY(p.Ativo);
        QCOMPARE(p.Items, (QStringList{"SILVA E FILHOS", "SILVA METAL", ""}));
        TComboBoxProperties outra;
        regra->ApplyComboBoxToCell(mv::sheet::CellContext{0, 4, 2, folha.cell(4, 2), {}}, outra);
        // Neither another column of the flagged row nor the blank-customer cell of row 3 gets a
        // list.
        regra->ApplyComboBoxToCell(mv::sheet::CellContext{0, 3, 3, folha.cell(3, 3), {}}, outra);
        QVERIFY(!outra.Ativo);

        // picked and fixed: it validates, the empty customer takes the lowest code's
        folha.setText(4, 3, QStringLiteral("SILVA METAL"));
        folha.setText(5, 3, QStringLiteral("ALFA"));
        // The blank customer of row 3 resolves to ALFA, code 1, the lowest code. Seven records
        // come from the eight data rows because empty row 2 is skipped. No combo-box state is kept
        // after success.
        auto t = imp.Validate(folha);
        QCOMPARE(coluna(*t, "CLIENTE"),
                 (QStringList{"ACME LTDA", "ALFA", "SILVA METAL", "ALFA", "ACME", "D'OURO", "50% ALFA"}));
        QVERIFY(!regra->ClientesComboBox());
    }

    void clienteNaColunaA()
    {
        ProjetoFixture f(QString::fromUtf8(kServicos));
        mv::net::ProviderConnection sistema;
        sistema.setServerClassName(QStringLiteral("TSMSistema"));
        sistema.setConnection(&f.stand().connection());
        Workbook livro;
        // The customer column is found by its header anywhere, here column 0, and the colours and
        // rewrites follow it there.
        Sheet& folha = preencher(livro, "Serviços",
                                 {{"Cliente", "Cód. produto", "Descrição do produto", "Quantidade", "Data entrega"},
                                  {"SILVA", "", "EIXO", "1", "10/06/2025"}, {"ZZZ", "", "EIXO", "1", "10/06/2025"},
                                  {"ACME L", "", "EIXO", "1", "10/06/2025"}});
        TImportacaoServico imp(f.c().cdsCadastro, &sistema);
        QVERIFY(mensagemDe([&] { imp.Validate(folha); }).startsWith(QStringLiteral("Selecione")));
        QCOMPARE(folha.cell(1, 0)->background, TRegraImportacaoServico::CorVariosClientes());
        QCOMPARE(folha.cell(2, 0)->background, TRegraImportacaoServico::CorNaoCadastrado());
        QCOMPARE(folha.text(3, 0), QStringLiteral("ACME LTDA"));
        // Nothing is coloured in the quantity column of the flagged row.
        QVERIFY(!folha.cellExists(1, 3) || !folha.cell(1, 3)->background.isValid());
    }

    void semLinhas()
    {
        ProjetoFixture f(QString::fromUtf8(kServicos));
        mv::net::ProviderConnection sistema;
        sistema.setServerClassName(QStringLiteral("TSMSistema"));
        sistema.setConnection(&f.stand().connection());
        Workbook livro;
        Sheet& folha = preencher(livro, "Serviços", {{"Cód. produto", "Descrição do produto", "Quantidade", "Cliente", "Data entrega"}});
        TImportacaoServico imp(f.c().cdsCadastro, &sistema);
        // A header with no data rows gets its own message here, unlike the order import, which
        // reports a null Descrição.
        QCOMPARE(mensagemDe([&] { imp.Validate(folha); }), QStringLiteral("Nenhum registro para ser importado!"));
    }

    void executarServicos_data()
    {
        // An empty value refuses nothing. "gravar" makes the database refuse the BUCHA order, and
        // "estrutura" makes the structure copy fail for FLANGE.
        QTest::addColumn<QString>("falha"); // what the stand-in refuses
        QTest::addColumn<QString>("qtdeBucha");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("tudo certo") << "" << "3" << "(nada)";
        QTest::newRow("gravação recusada") << "gravar" << "3" << "Os serviços importados não puderam ser gravados.\rServiço recusado";
        QTest::newRow("estrutura recusada") << "estrutura" << "3" << "Estrutura recusada\rServiços sem estrutura: ";
        // The expected message is only a prefix, since the server's reason or the list of orders
        // may follow it.
        QTest::newRow("quantidade zero") << "" << "0" << "A quantidade de serviço tem que ser no mínimo 1!";
    }

    void executarServicos()
    {
        QFETCH(QString, falha);
        QFETCH(QString, qtdeBucha);
        QFETCH(QString, mensagem);
        ScriptedPresenter presenter;
        // Shared so the copy captured by each lambda appends to the same list the test reads
        // afterwards.
        auto chamadas = std::make_shared<QStringList>();
        QString sql = QString::fromUtf8(kServicos);
        // The trigger aborts inserting the BUCHA order, so the whole save fails.
        if (falha == QLatin1String("gravar"))
            sql += QStringLiteral("CREATE TRIGGER recusar BEFORE INSERT ON TOS WHEN NEW.TITULO = 'BUCHA' "
                                  "BEGIN SELECT RAISE(ABORT, 'Serviço recusado'); END;");
        ProjetoFixture f(sql, [chamadas, falha](srv::ProviderRegistry&, srv::MethodRegistry& methods) {
            const srv::MethodRegistry::Entry real = *methods.find(QStringLiteral("TSMImportacaoServico.ImportarServico"));
            methods.add(real.info, [real, chamadas, falha](srv::CallContext& call) {
                QStringList a;
                // Each call is recorded as new order code, structure name, quantity and date.
                for (const char* p : {"pCodigoNovoServico", "pNomeEstrutura", "pQtdeNovoServico"})
                    a << call.value(QString::fromLatin1(p)).value.toString();
                a << call.dateTime(QStringLiteral("pDataPrevista")).toString(QStringLiteral("dd/MM/yyyy"));
                *chamadas << a.join(QLatin1Char(','));
                if (falha == QLatin1String("estrutura") && a[1] == QLatin1String("FLANGE"))
                    throw mv::EDatabaseError(QStringLiteral("Estrutura recusada"));
                real.handler(call);
            });
        });
        f.abrir(QStringLiteral("57"));
        mv::net::ProviderConnection sistema;
        sistema.setServerClassName(QStringLiteral("TSMSistema"));
        sistema.setConnection(&f.stand().connection());
        Workbook livro;
        Sheet& folha = preencher(livro, "Serviços",
                                 {{"Cód. produto", "Descrição do produto", "Quantidade", "Cliente", "Data entrega"},
                                  {"P-001", "EIXO", "2", "ACME L", "10/06/2025"},
                                  {"", "FLANGE", "1", "", "11/06/2025"},
                                  {"X-9", "BUCHA", qtdeBucha, "SILVA METAL", "12/06/2025"}});
        TMvClientDataSet& servicos = *f.c().cdsCadastro;
        // Record count before the import, compared on the paths where nothing may be kept.
        const int antes = servicos.recordCount();
        TImportacaoServico imp(&servicos, &sistema);
        auto t = imp.Validate(folha);
        f.limparRegistros();
        const QString m = mensagemDe([&] { imp.Execute(*t); });
        QVERIFY2(m.startsWith(mensagem), qPrintable(m));
        // Lists the orders created after 57 as code:title:customer:structure flag, ordered by
        // code. group_concat over no rows gives NULL.
        const QString novos = QStringLiteral("SELECT group_concat(CODIGO || ':' || TITULO || ':' || COD_CLIENTE || ':' || "
                                             "coalesce(COD_CONTROLE_ESTRUTURA, 0), ' ') FROM (SELECT * FROM TOS WHERE CODIGO > 57 ORDER BY CODIGO)");
        // When the save is refused or a quantity is zero, no structure copy is attempted, no order
        // is written and the dataset holds no pending change.
        if (falha == QLatin1String("gravar") || qtdeBucha == QLatin1String("0")) {
            // the server's reason is in the import's message, not in a box of its own
            QCOMPARE(presenter.count(), 0);
            // nothing applied, nothing copied, nothing left pending
            QVERIFY(chamadas->isEmpty());
            QVERIFY(f.scalar(novos).isNull());
            QCOMPARE(servicos.recordCount(), antes);
            QCOMPARE(servicos.changeCount(), 0);
            QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM TOS_AUX WHERE COD_OS > 57")).toInt(), 0);
            return;
        }
        QCOMPARE(f.aplicacoes(), 1);
        // Customers resolve as in clientes: "ACME L" to 2, blank to 1 and "SILVA METAL" to 4. All
        // three orders are saved with flag 0, even when the structure copy fails.
        QCOMPARE(f.scalar(novos).toString(), QStringLiteral("58:EIXO:2:0 59:FLANGE:1:0 60:BUCHA:4:0"));
        // Only EIXO and FLANGE are sent for a structure copy. BUCHA's code X-9 matches no product.
        QCOMPARE(*chamadas, (QStringList{"58,EIXO,2,10/06/2025", "59,FLANGE,1,11/06/2025"}));
        if (falha == QLatin1String("estrutura")) {
            // The failing copy is reported with the code of the order left without stages, 59.
            // Order 58 was still copied.
            QCOMPARE(m, QStringLiteral("Estrutura recusada\rServiços sem estrutura: 59"));
            QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM TOS_AUX WHERE COD_OS = 59")).toInt(), 0);
        } else {
            // Structure quantities are multiplied by the service quantity: CORPO's QTDE_UN 2 times
            // EIXO's 2 gives 4.0, and DISCO's 1 times 1 gives 1.0.
            QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(COD_OS || ':' || SUBTITULO || ':' || QTDE_PECAS, ' ') "
                                             "FROM TOS_AUX WHERE COD_OS > 57")).toString(),
                     QStringLiteral("58:CORPO:4.0 59:DISCO:1.0"));
        }
        // BUCHA has no structure, so order 60 gets no stages in any case.
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM TOS_AUX WHERE COD_OS = 60")).toInt(), 0);
    }
};

// Generates main, which runs every private slot in declaration order and feeds each _data slot's
// rows to its test.
QTEST_MAIN(TestImportacaoPlanilha)
#include "tst_importacaoplanilha.moc"
