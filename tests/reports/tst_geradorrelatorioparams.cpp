// The report parameter dialog as the user meets it: one editor per typed parameter with its
// caption, the dialog's height, the headers the generator gives it, and what Ok and Cancel leave
// in the result's parameters.

#include "DataSet.h"
#include "Field.h"
#include "FormatSettings.h"
#include "LayoutControl.h"
#include "ScriptedPresenter.h"
#include "UFMGeradorRelatorioParams.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

// Fixed "today" that initTestCase installs in the dialog's Hoje hook, so the date editor's default
// and the date parameter's value are the same in every run.
const QDate kHoje(2026, 3, 9);

// Hands the SQL to vQuery before show(), so the editors exist by the time the window is exposed;
// the caller owns the dialog, which is destroyed when the pointer goes out of scope.
std::unique_ptr<TFMGeradorRelatorioParams> abrir(const QString& sql)
{
    std::unique_ptr<TFMGeradorRelatorioParams> d(mv::createForm<TFMGeradorRelatorioParams>());
    d->vQuery = sql;
    d->show();
    return d;
}

// Walks up from the editor through its parents to the first mv::LayoutItem and returns that item's
// caption. A null editor, or one outside any item, yields a marker text, so a comparison fails
// with a readable value instead of crashing.
QString legendaDe(QWidget* editor)
{
    for (QWidget* w = editor ? editor->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* item = qobject_cast<mv::LayoutItem*>(w))
            return item->caption();
    return QStringLiteral("<sem item>");
}

// Turns the dialog's header table into "label|parametro" strings in row order. The const_cast is
// needed because first/next move the data set's cursor.
QStringList linhas(const mv::data::DataSet& tabela)
{
    QStringList out;
    auto& t = const_cast<mv::data::DataSet&>(tabela);
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(u"label").asString() + QLatin1Char('|') + t.fieldByName(u"parametro").asString();
    return out;
}

/// A click in the middle of the editor, then the text typed into what has the focus.
void digitar(QWidget* editor, const QString& texto)
{
    // Clicking instead of calling setFocus takes the user's path, so a test fails if the editor
    // cannot take focus by mouse.
    QTest::mouseClick(editor, Qt::LeftButton, {}, editor->rect().center());
    // QTRY_VERIFY polls because focus arrives through events. A child is accepted too, since a
    // QSpinBox passes focus to its inner line edit.
    QTRY_VERIFY(QApplication::focusWidget() == editor || editor->isAncestorOf(QApplication::focusWidget()));
    // Ctrl+A selects what the editor holds, so the typed text replaces it; typing "42" into a spin
    // box showing 0 gives 42, not 042.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), texto);
}

/// The program's number format with "," decimals and "." thousands; the dialog's creation set
/// the system's, so a step sets this once the dialog is open.
void formatoBrasileiro()
{
    // Starts from the current settings so that only the two separators change and the date formats
    // stay as they are.
    mv::data::FormatSettings fs = mv::data::FormatSettings::current();
    fs.decimalSeparator = QLatin1Char(',');
    fs.thousandSeparator = QLatin1Char('.');
    mv::data::FormatSettings::setCurrent(fs);
}

/// Runs `passo` on the parameter dialog once its modal loop shows it; the step closes it itself.
void quandoAberto(std::function<void(TFMGeradorRelatorioParams&)> passo)
{
    // The timer callback has to reschedule itself, so the lambda lives in a shared_ptr that it
    // captures; a plain copy of the lambda could not refer to itself.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [passo, poll] {
        // PerguntarParametros blocks in a modal loop, so this runs inside that loop. It polls
        // every 10 ms until the active modal widget is the parameter dialog.
        auto* d = qobject_cast<TFMGeradorRelatorioParams*>(QApplication::activeModalWidget());
        if (!d) {
            QTimer::singleShot(10, *poll);
            return;
        }
        // the keyboard goes to the dialog once it is the active window
        d->activateWindow();
        QTest::qWaitForWindowActive(d);
        passo(*d);
    };
    // A zero delay makes the first poll run only after control has returned to the event loop,
    // that is, once the caller is inside the modal call.
    QTimer::singleShot(0, *poll);
}

} // namespace

class TestGeradorRelatorioParams : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Replacing Hoje before any dialog is built makes every date editor start on kHoje.
    void initTestCase()
    {
        TFMGeradorRelatorioParams::Hoje = [] { return kHoje; };
    }

    void twoParametersGetTheirEditors()
    {
        // The prefix picks the editor type whatever its case. The rest of the name, upper-cased,
        // becomes the caption, and the whole name upper-cased becomes the object name;
        // ":ftDateInicio" gives a QDateEdit named FTDATEINICIO and captioned INICIO.
        auto d = abrir(QStringLiteral("select * from T where D >= :ftDateInicio and C = :FTINTEGERcodigo"));
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        auto* data = d->findChild<QDateEdit*>(QStringLiteral("FTDATEINICIO"));
        auto* codigo = d->findChild<QSpinBox*>(QStringLiteral("FTINTEGERCODIGO"));
        QVERIFY(data && data->isVisible());
        QVERIFY(codigo && codigo->isVisible());
        QCOMPARE(legendaDe(data), QStringLiteral("INICIO"));
        QCOMPARE(legendaDe(codigo), QStringLiteral("CODIGO"));
        QCOMPARE(data->date(), kHoje);
        QCOMPARE(data->text(), QStringLiteral("09/03/2026"));
        QCOMPARE(codigo->value(), 0);
        // The integer editor spans the whole int range, so no typed integer is clamped.
        QCOMPARE(codigo->minimum(), INT_MIN);
        QCOMPARE(codigo->maximum(), INT_MAX);
        // Two parameter rows give 265, the 205 of an empty dialog plus 30 per parameter, as the
        // rows of heightFollowsTheCount show.
        QCOMPARE(d->height(), 265);
        QCOMPARE(linhas(*d->FDMemTable1), (QStringList{"INICIO|FTDATEINICIO", "CODIGO|FTINTEGERCODIGO"}));
        // the date editor follows the forced program formats, long date included
        QCOMPARE(mv::data::FormatSettings::current().longDateFormat, QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    }

    // Height is 205 + 30 × count, so six gives 205 + 180 = 385. From seven on it stays at 415,
    // which is why seven and nine expect the same value.
    void heightFollowsTheCount_data()
    {
        QTest::addColumn<int>("parametros");
        QTest::addColumn<int>("altura");
        QTest::newRow("none") << 0 << 205;
        QTest::newRow("one") << 1 << 235;
        QTest::newRow("six") << 6 << 385;
        QTest::newRow("seven") << 7 << 415;
        QTest::newRow("nine") << 9 << 415;
    }
    void heightFollowsTheCount()
    {
        QFETCH(int, parametros);
        QFETCH(int, altura);
        QStringList condicoes;
        for (int i = 0; i < parametros; ++i)
            condicoes << QStringLiteral("C%1 = :ftIntegerP%1").arg(i);
        // The "1 = 1" lets conditions be appended with " and " whether there are none or many.
        auto d = abrir(QStringLiteral("select * from T where 1 = 1 ") +
                       (condicoes.isEmpty() ? QString() : QStringLiteral(" and ") + condicoes.join(QStringLiteral(" and "))));
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QCOMPARE(d->height(), altura);
        QCOMPARE(d->findChildren<QSpinBox*>().size(), parametros);
    }

    void namesThatGetNoEditorOrShareOne()
    {
        // case does not matter, an unprefixed name gets a row and no editor, a repeated one a single editor
        auto d = abrir(QStringLiteral("select * from T where a = :FtStRiNgx and b = :valor and c = :ftStringX and d = :ftFloatV"));
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // Both spellings upper-case to FTSTRINGX, so exactly one editor exists and the header
        // table lists the name once.
        QCOMPARE(d->findChildren<QLineEdit*>(QStringLiteral("FTSTRINGX")).size(), 1);
        // ":valor" has no type prefix, so it gets a header row labelled with its own name but no
        // widget.
        QVERIFY(!d->findChild<QWidget*>(QStringLiteral("VALOR")));
        QCOMPARE(legendaDe(d->findChild<QLineEdit*>(QStringLiteral("FTSTRINGX"))), QStringLiteral("X"));
        QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("FTSTRINGX"))->placeholderText(), QStringLiteral("Digite o parametro:X"));
        QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("FTFLOATV"))->placeholderText(), QStringLiteral("Digite o parametro:V"));
        // Header rows follow the order in which names first appear in the SQL: X, then VALOR, then
        // V.
        QCOMPARE(linhas(*d->FDMemTable1), (QStringList{"X|FTSTRINGX", "VALOR|VALOR", "V|FTFLOATV"}));
        // Three rows give 205 + 3 × 30 = 295; the unprefixed name counts like the others.
        QCOMPARE(d->height(), 295);
    }

    void okCopiesTheTypedValues()
    {
        mv::data::DataSet resultado;
        // The result's params come from its command text. The sixth name repeats the first in
        // another case, so five params are expected.
        resultado.setCommandTextAndParams(QStringLiteral("select * from T where a = :ftStringNome and b = :ftFloatValor and "
                                                         "c >= :ftDateInicio and d = :ftIntegerQtde and e = :solto and f = :FTSTRINGNOME"));
        QString titulo, descricao, legenda, dica;
        // The step runs inside the modal loop, and it copies the texts into locals because the
        // dialog is gone when PerguntarParametros returns.
        quandoAberto([&](TFMGeradorRelatorioParams& d) {
            titulo = d.lblAppTitle->text();
            descricao = d.lblAppDescription->text();
            legenda = d.windowTitle();
            // This has to happen after the dialog is open, since creating the dialog sets the
            // system's separators; only then does "1,5" read as one and a half.
            formatoBrasileiro();
            auto* nome = d.findChild<QLineEdit*>(QStringLiteral("FTSTRINGNOME"));
            dica = nome->placeholderText();
            digitar(nome, QStringLiteral("torno"));
            digitar(d.findChild<QLineEdit*>(QStringLiteral("FTFLOATVALOR")), QStringLiteral("1,5"));
            digitar(d.findChild<QSpinBox*>(QStringLiteral("FTINTEGERQTDE")), QStringLiteral("42"));
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
        // Returns true once Ok closes the dialog, with the params filled. "PARADAS" shows up in
        // the description text.
        QVERIFY(PerguntarParametros(resultado, QStringLiteral("PARADAS")));
        QCOMPARE(titulo, QStringLiteral("Parâmetros gerador de relatório"));
        QCOMPARE(legenda, QStringLiteral("Parâmetros gerador de relatório"));
        QCOMPARE(descricao, QStringLiteral("Informe abaixo os parâmetros do item:PARADAS"));
        QCOMPARE(dica, QStringLiteral("Digite o parametro:NOME"));

        const mv::data::Params& p = resultado.params();
        // Five params: the repeated FTSTRINGNOME maps onto the first, and ":solto" stays as a
        // param with no value.
        QCOMPARE(p.size(), 5);
        QCOMPARE(p[0].value, QVariant(QStringLiteral("torno")));
        QCOMPARE(p[0].type, mv::data::FieldType::String);
        // a number parameter is sent as a number, read in the program's decimal separator
        QCOMPARE(p[1].type, mv::data::FieldType::Float);
        QCOMPARE(p[1].value, QVariant(1.5));
        QCOMPARE(p[2].type, mv::data::FieldType::Date);
        QCOMPARE(p[2].value.typeId(), QMetaType::QDate); // a date without time
        // The date was never typed, so its value is the editor's default, taken from the Hoje
        // hook.
        QCOMPARE(p[2].value.toDate(), kHoje);
        QCOMPARE(p[3].type, mv::data::FieldType::Integer);
        QCOMPARE(p[3].value, QVariant(42));
        QVERIFY(!p[4].value.isValid()); // no editor, no value
    }

    void aNumberParameterMustReadAsOne_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QVariant>("valor");
        QTest::newRow("comma") << "2,25" << QVariant(2.25);
        QTest::newRow("dot") << "2.25" << QVariant(2.25);
        QTest::newRow("thousands") << "1.234,5" << QVariant(1234.5);
        QTest::newRow("empty: an empty text") << "" << QVariant(QString());
    }
    // Each row first types "1,5x", which does not read as a number, and then the row's own text.
    // The ScriptedPresenter collects the refusal message instead of showing a box.
    void aNumberParameterMustReadAsOne()
    {
        QFETCH(QString, digitado);
        QFETCH(QVariant, valor);
        ScriptedPresenter presenter;
        mv::data::DataSet resultado;
        resultado.setCommandTextAndParams(QStringLiteral("select * from T where b = :ftFloatValor"));
        bool abertoAposRecusa = false;
        quandoAberto([&](TFMGeradorRelatorioParams& d) {
            formatoBrasileiro();
            auto* valor = d.findChild<QLineEdit*>(QStringLiteral("FTFLOATVALOR"));
            // a text that is no number keeps the dialog open, with what was typed
            digitar(valor, QStringLiteral("1,5x"));
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
            // A refusal leaves the dialog visible, keeps the text as typed and puts focus back on
            // the offending editor.
            abertoAposRecusa = d.isVisible() && valor->text() == QLatin1String("1,5x") && QApplication::focusWidget() == valor;
            digitar(valor, digitado);
            // For an empty row, Ctrl+A and typing nothing leave "1,5x" selected, so Delete clears
            // it.
            if (digitado.isEmpty())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
        QVERIFY(PerguntarParametros(resultado, QStringLiteral("R")));
        QVERIFY(abertoAposRecusa);
        // Only the first attempt is refused, so exactly one message is expected; an empty text is
        // accepted.
        QCOMPARE(presenter.texts(), QStringList{QStringLiteral("O parâmetro VALOR não é um número válido: 1,5x")});
        // An empty text is sent as an empty string typed String, not as a Float.
        QCOMPARE(resultado.params()[0].type, digitado.isEmpty() ? mv::data::FieldType::String : mv::data::FieldType::Float);
        QCOMPARE(resultado.params()[0].value, valor);
    }

    void cancelAssignsNothing()
    {
        mv::data::DataSet resultado;
        resultado.setCommandTextAndParams(QStringLiteral("select * from T where a = :ftStringNome"));
        quandoAberto([](TFMGeradorRelatorioParams& d) {
            digitar(d.findChild<QLineEdit*>(QStringLiteral("FTSTRINGNOME")), QStringLiteral("x"));
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        });
        // Cancel makes PerguntarParametros return false. The param keeps no value even though text
        // was typed, and the result data set stays closed.
        QVERIFY(!PerguntarParametros(resultado, QStringLiteral("R")));
        QVERIFY(!resultado.params()[0].value.isValid());
        QVERIFY(!resultado.active());
    }
};

QTEST_MAIN(TestGeradorRelatorioParams)
#include "tst_geradorrelatorioparams.moc"
