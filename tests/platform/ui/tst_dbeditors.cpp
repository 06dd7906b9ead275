// The data-aware editors over an in-memory table: what each shows as the cursor moves, that none
// takes input while the table browses, that typing reaches the field (at the latest when the row
// posts), and each editor's own settings.

#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBComboBox.h"
#include "DBDateEdit.h"
#include "DBEdit.h"
#include "DBImage.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "DBProgressBar.h"
#include "DBTimeEdit.h"
#include "ApplicationEvents.h"
#include "DataSet.h"
#include "DateTimeValue.h"
#include "Exceptions.h"
#include "Field.h"
#include "NumericInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QTableView>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace mv;
using data::DataSet;
using data::DataSetState;
using data::FieldType;

namespace {

/// Rows (CODIGO 1 and 2) of a register with one field per editor kind.
struct Table {
    DataSet ds;
    data::DataSource source{&ds};
    DataSet groups;
    data::DataSource groupSource{&groups};

    // Each slot builds its own Table, so no test sees another's edits. Fields are added in the
    // order row() fills them by index, and createDataSet comes after the last addField.
    Table()
    {
        ds.addField(QStringLiteral("CODIGO"), FieldType::Integer);
        ds.addField(QStringLiteral("NOME"), FieldType::String, 10);
        // An integer holding 1 or 0, which the check box reads with its default values: row 1
        // ticked, row 2 unticked.
        ds.addField(QStringLiteral("INATIVO"), FieldType::Integer);
        ds.addField(QStringLiteral("OBS"), FieldType::Memo);
        ds.addField(QStringLiteral("HORA"), FieldType::Time);
        // Row 1 stores the day-zero date with 12:00, so the time editor shows 12:00 while the date
        // editor reads the same value as null.
        ds.addField(QStringLiteral("PARADA"), FieldType::DateTime);
        ds.addField(QStringLiteral("FOTO"), FieldType::Blob);
        // Holds keys into groups: row 1 has 20 (SOLDA), row 2 has 10 (USINAGEM). The progress bar
        // also reads this field as a percentage.
        ds.addField(QStringLiteral("COD_GRUPO"), FieldType::Integer);
        ds.createDataSet();
        row({1, QStringLiteral("PRIMEIRO"), 1, QStringLiteral("linha a\nlinha b"), QTime(8, 0),
             data::naiveDateTime(QDate(1899, 12, 30), QTime(12, 0)), QVariant(), 20});
        // Row 2 leaves OBS, HORA, PARADA and FOTO empty, so every editor's empty display is
        // checked when the cursor moves there.
        row({2, QStringLiteral("SEGUNDO"), 0, QString(), QVariant(), QVariant(), QVariant(), 10});
        // Puts the cursor back on CODIGO 1, the row every test starts from.
        ds.first();

        groups.addField(QStringLiteral("CODIGO"), FieldType::Integer);
        groups.addField(QStringLiteral("NOME"), FieldType::String, 20);
        groups.addField(QStringLiteral("SIGLA"), FieldType::String, 4);
        groups.createDataSet();
        // The keys 10, 20 and 30 are the values DBComboBox is given as fixed items in kinds(), so
        // both combos show the same names for the same key.
        for (const auto& [k, n, s] : {std::tuple{10, "USINAGEM", "US"}, {20, "SOLDA", "SD"}, {30, "PINTURA", "PT"}}) {
            groups.append();
            groups.fieldByName(u"CODIGO").setAsInteger(k);
            groups.fieldByName(u"NOME").setAsString(QString::fromLatin1(n));
            groups.fieldByName(u"SIGLA").setAsString(QString::fromLatin1(s));
            groups.post();
        }
    }
    // Values go to fields by position, so a list shorter than the field count leaves the later
    // fields untouched; each call appends and posts one row.
    void row(const QVariantList& values)
    {
        ds.append();
        for (int i = 0; i < values.size(); ++i)
            ds.field(i)->setValue(values[i]);
        ds.post();
    }
    // Looks a field up by a Latin-1 name on the main register only.
    data::Field& f(const char* name) { return ds.fieldByName(QString::fromLatin1(name)); }
};

/// How the test drives one kind of editor as a user would, and reads what it shows.
struct Kind {
    // Name of the bound field; the parametrized test reads the field's text through it to compare
    // with the stored column.
    const char* field;
    // Returns an unparented editor already bound to the table's source; the caller must give it an
    // owner (a layout or a smart pointer).
    std::function<QWidget*(Table&)> make;
    // Drives the editor through simulated keys and clicks, not setters, so the editor's own browse
    // and read-only guards decide whether the input lands.
    std::function<void(QWidget*, const QString&)> input;
    std::function<QString(QWidget*)> shown;
    std::function<void(QWidget*)> lock; // the editor's own read-only switch
};

// Whoever holds the result must destroy it before the Table, because the editor keeps a pointer to
// t.source. Each test declares the Table first so it outlives the editor.
template <class E>
E* bound(Table& t, const char* field)
{
    auto* e = new E;
    e->setDataSource(&t.source);
    e->setDataField(QString::fromLatin1(field));
    return e;
}

// field must have static storage (the callers pass literals) because the make lambda keeps the
// pointer. lock casts back to E, so it only works on a widget built by this same Kind's make.
template <class E>
Kind kindOf(const char* field, std::function<void(QWidget*, const QString&)> input, std::function<QString(QWidget*)> shown,
            std::function<void(E&, Table&)> setup = {})
{
    return Kind{field,
                [field, setup](Table& t) {
                    E* e = bound<E>(t, field);
                    // Runs after the data field is set, so a combo's list settings are applied to
                    // an editor that is already bound.
                    if (setup)
                        setup(*e, t);
                    return static_cast<QWidget*>(e);
                },
                std::move(input), std::move(shown), [](QWidget* w) { static_cast<E*>(w)->setDataReadOnly(true); }};
}

// Ctrl+A selects the whole text first, so the typed characters replace the value instead of being
// appended to it.
void typeInto(QWidget* w, const QString& text)
{
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, text);
}

// Serves both DBEdit and DBButtonEdit, which the test reads as line edits.
QString lineText(QWidget* w)
{
    return static_cast<QLineEdit*>(w)->text();
}

// The position in this list is the "kind" column of the data rows: 0 line edit, 3 check box, 4
// time edit, 5 look-up combo, 6 fixed-item combo. The list is built once and shared by all rows.
const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        kindOf<DBEdit>("NOME", typeInto, lineText),
        kindOf<DBButtonEdit>("NOME", typeInto, lineText),
        kindOf<DBMemo>("OBS", typeInto, [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); }),
        kindOf<DBCheckBox>(
            "INATIVO",
            [](QWidget* w, const QString& v) {
                auto* c = static_cast<QCheckBox*>(w);
                // Clicks only when the current state differs from the wanted one, with "1" meaning
                // ticked. For example, typed "0" on the ticked row 1 gives exactly one click. The
                // click lands near the left edge at mid height.
                if (c->isChecked() != (v == QLatin1String("1")))
                    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
            },
            [](QWidget* w) { return QString::number(int(static_cast<QCheckBox*>(w)->isChecked())); }),
        kindOf<DBTimeEdit>(
            "HORA",
            [](QWidget* w, const QString& v) {
                auto* e = static_cast<QTimeEdit*>(w);
                e->setFocus();
                // Expects text in the HH:MM form: for "09:30", left(2) gives "09" for the hour
                // section and mid(3, 2) gives "30" for the minutes.
                e->setSelectedSection(QDateTimeEdit::HourSection);
                QTest::keyClicks(e, v.left(2));
                e->setSelectedSection(QDateTimeEdit::MinuteSection);
                QTest::keyClicks(e, v.mid(3, 2));
            },
            [](QWidget* w) { return static_cast<QTimeEdit*>(w)->text(); }),
        kindOf<DBLookupComboBox>(
            "COD_GRUPO",
            [](QWidget* w, const QString& v) {
                auto* c = static_cast<QComboBox*>(w);
                c->setFocus();
                const int target = c->findText(v);
                // Steps one arrow key at a time toward the wanted index, for example from SOLDA
                // (1) to PINTURA (2) with one Down. The count bound ends the loop when the editor
                // ignores keys, as it does while browsing, or when findText returns -1.
                for (int i = 0; i < c->count() && c->currentIndex() != target; ++i)
                    QTest::keyClick(c, c->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
            },
            [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); },
            std::function<void(DBLookupComboBox&, Table&)>([](DBLookupComboBox& c, Table& t) {
                // The list comes from groups: the field's value is matched against CODIGO, and
                // NOME is what the box shows.
                c.setListSource(&t.groupSource);
                c.setKeyField(QStringLiteral("CODIGO"));
                c.setListFields(QStringLiteral("NOME"));
            })),
        kindOf<DBComboBox>(
            "COD_GRUPO",
            [](QWidget* w, const QString& v) {
                auto* c = static_cast<QComboBox*>(w);
                c->setFocus();
                const int target = c->findText(v);
                for (int i = 0; i < c->count() && c->currentIndex() != target; ++i)
                    QTest::keyClick(c, c->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
            },
            [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); },
            std::function<void(DBComboBox&, Table&)>([](DBComboBox& c, Table&) {
                // The items carry the group keys as values, so choosing PINTURA stores 30, the
                // same result the look-up combo gives.
                c.addFixedItem(QStringLiteral("USINAGEM"), 10);
                c.addFixedItem(QStringLiteral("SOLDA"), 20);
                c.addFixedItem(QStringLiteral("PINTURA"), 30);
            })),
    };
    return all;
}

// Encodes a solid red picture of the given size in memory. The image test relies on two calls with
// the same size giving equal bytes when it compares the field with a fresh encoding.
QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestDBEditors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsTheCursorAndTakesInputOnlyWhileEditing_data();
    void followsTheCursorAndTakesInputOnlyWhileEditing();
    void lineEditLengthCaseAndPassword();
    void checkBoxValues();
    void timeEditNullAndDateTimeFields();
    void numberAndTimeEditorsRefuseWhatTheirFieldCannotHold();
    void buttonEditButton();
    void imageLoadAndClear();
    void lookupComboFollowsItsList();
    void fixedComboStoresItsTextWhenItHasNoValue();
    void dateEditEmptiesOnErase();
    void progressBarShowsItsField();
};

// In each row, first and second are what the editor shows on rows 1 and 2, and stored is the
// field's text after posting. A null time shows " ", the time field's text carries seconds
// ("09:30:00"), and both combos store 30, the key of PINTURA.
void TestDBEditors::followsTheCursorAndTakesInputOnlyWhileEditing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("first");  // shown on row 1
    QTest::addColumn<QString>("second"); // shown on row 2
    QTest::addColumn<QString>("typed");  // what the user enters on row 1
    QTest::addColumn<QString>("stored"); // the field's text afterwards
    QTest::newRow("line edit") << 0 << "PRIMEIRO" << "SEGUNDO" << "terceiro" << "terceiro";
    QTest::newRow("button edit") << 1 << "PRIMEIRO" << "SEGUNDO" << "outro" << "outro";
    QTest::newRow("memo") << 2 << "linha a\nlinha b" << "" << "nova" << "nova";
    QTest::newRow("check box") << 3 << "1" << "0" << "0" << "0";
    QTest::newRow("time edit") << 4 << "08:00" << " " << "09:30" << "09:30:00";
    QTest::newRow("look-up combo") << 5 << "SOLDA" << "USINAGEM" << "PINTURA" << "30";
    QTest::newRow("fixed-item combo") << 6 << "SOLDA" << "USINAGEM" << "PINTURA" << "30";
}

void TestDBEditors::followsTheCursorAndTakesInputOnlyWhileEditing()
{
    QFETCH(int, kind);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const Kind& k = kinds()[size_t(kind)];
    Table t;
    // A real active window is needed so that focus and key events reach the editor. The extra line
    // edit gives focus somewhere to go, although this test posts without ever moving focus.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QWidget* editor = k.make(t);
    layout->addWidget(editor);
    layout->addWidget(new QLineEdit); // somewhere for the focus to go
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    data::Field& field = t.ds.fieldByName(QString::fromLatin1(k.field));
    // Taken on row 1 before any input, to prove that the browse and cancel phases leave the field
    // unchanged.
    const QString before = field.text();

    QCOMPARE(k.shown(editor), first);
    // Moving the cursor alone must refresh the editor, with no focus or input involved.
    t.ds.next();
    QCOMPARE(k.shown(editor), second);
    t.ds.first();
    QCOMPARE(k.shown(editor), first);

    // browsing: the user's input changes neither the field nor what is shown
    k.input(editor, typed);
    QCOMPARE(field.text(), before);
    QCOMPARE(t.ds.state(), DataSetState::Browse);
    QCOMPARE(k.shown(editor), first);

    // editing, cancelled: the field's value comes back
    t.ds.edit();
    k.input(editor, typed);
    // Cancelling must also restore the editor's display, not only the field, because the input
    // changed the widget.
    t.ds.cancel();
    QCOMPARE(k.shown(editor), first);
    QCOMPARE(field.text(), before);

    // editing, posted without leaving the editor: the typed value reaches the field
    t.ds.edit();
    k.input(editor, typed);
    // Focus never leaves the editor here, so the typed value has to reach the field at the latest
    // during the post.
    t.ds.post();
    QCOMPARE(field.text(), stored);
    // shown must match typed, which is why the time row types "09:30" in the same form the editor
    // displays.
    QCOMPARE(k.shown(editor), typed);

    // the editor's own read-only switch holds while editing
    t.ds.next();
    t.ds.edit();
    const QString secondText = field.text();
    // The lock is applied while the row is already in edit, so the editor's own switch must refuse
    // input even though the dataset accepts it. It stays on until the editor is destroyed.
    k.lock(editor);
    k.input(editor, typed);
    t.ds.post();
    QCOMPARE(field.text(), secondText);
    QCOMPARE(k.shown(editor), second);
    t.ds.first();
    // Row 1 still holds the earlier post, so locking row 2 touched nothing else.
    QCOMPARE(field.text(), stored);
}

void TestDBEditors::lineEditLengthCaseAndPassword()
{
    Table t;
    auto* e = bound<DBEdit>(t, "NOME");
    // Owns the editor; declared after t, so it is destroyed before the table.
    std::unique_ptr<DBEdit> owner(e);
    e->show();
    // With no override, the limit comes from the field's declared size of 10.
    QCOMPARE(e->maxLength(), 10); // the field's size
    e->setMaxLengthOverride(4);
    QCOMPARE(e->maxLength(), 4);
    // Zero drops the override, which is why the later typing is cut at the field's 10 characters
    // again.
    e->setMaxLengthOverride(0);

    t.ds.edit();
    e->setUpperCase(true);
    typeInto(e, QStringLiteral("acao "));
    // Inserted text goes through the same upper-casing as typed keys, so accented letters are
    // raised too: 5 + 2 = 7 characters, within the limit.
    e->insert(QStringLiteral("çã")); // pasted
    QCOMPARE(e->text(), QStringLiteral("ACAO ÇÃ"));
    typeInto(e, QStringLiteral("muito mais que dez"));
    // "muito mais que dez" is cut at 10 characters, "muito mais", then raised to upper case.
    QCOMPARE(e->text(), QStringLiteral("MUITO MAIS"));
    e->setPasswordChar(QLatin1Char('*'));
    QCOMPARE(e->echoMode(), QLineEdit::Password);
    // In password mode the display is masked, while text() still holds the real value.
    QVERIFY(!e->displayText().contains(QLatin1String("MUITO")));
    // Return pushes the text to the field before any post, so the field already reads the value.
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(t.f("NOME").asString(), QStringLiteral("MUITO MAIS"));
    e->setPasswordChar(QChar());
    QCOMPARE(e->displayText(), QStringLiteral("MUITO MAIS"));

    // a read-only field never takes typing
    t.ds.post();
    t.f("NOME").setReadOnly(true);
    t.ds.edit();
    // A read-only field keeps the editor read-only even though the dataset is in edit.
    QVERIFY(e->isReadOnly());
    t.ds.cancel();
    // a closed dataset shows nothing
    t.ds.close();
    QCOMPARE(e->text(), QString());
    // A closed dataset leaves the editor empty and read-only.
    QVERIFY(e->isReadOnly());
}

void TestDBEditors::checkBoxValues()
{
    Table t;
    std::unique_ptr<DBCheckBox> box(bound<DBCheckBox>(t, "INATIVO"));
    box->show();
    // Clicks near the left edge at mid height, where the box is drawn, so the click toggles the
    // state.
    auto click = [&] { QTest::mouseClick(box.get(), Qt::LeftButton, {}, QPoint(8, box->height() / 2)); };
    QVERIFY(box->isChecked());
    t.ds.edit();
    click();
    // With the default values a click writes to the field at once, as the integer 0 rather than
    // text.
    QCOMPARE(t.f("INATIVO").value(), QVariant(0)); // stored at once, an integer
    click();
    QCOMPARE(t.f("INATIVO").value(), QVariant(1));
    t.ds.post();
    // null reads unticked; the first tick stores 1
    t.ds.edit();
    t.f("INATIVO").clear();
    // Clearing the field to null shows as unticked, so the next click stores the checked value, 1.
    QVERIFY(!box->isChecked());
    click();
    QCOMPARE(t.f("INATIVO").value(), QVariant(1));
    t.ds.cancel();

    // other values, over a text field
    std::unique_ptr<DBCheckBox> flag(bound<DBCheckBox>(t, "NOME"));
    // With custom values, a text field that holds neither value reads as unticked.
    flag->setValueChecked(QStringLiteral("S"));
    flag->setValueUnchecked(QStringLiteral("N"));
    flag->show();
    QVERIFY(!flag->isChecked()); // "PRIMEIRO" is neither
    t.ds.edit();
    QTest::mouseClick(flag.get(), Qt::LeftButton, {}, QPoint(8, flag->height() / 2));
    QCOMPARE(t.f("NOME").asString(), QStringLiteral("S"));
    QVERIFY(flag->isChecked());
    QTest::mouseClick(flag.get(), Qt::LeftButton, {}, QPoint(8, flag->height() / 2));
    QCOMPARE(t.f("NOME").asString(), QStringLiteral("N"));
    // the keyboard toggles it while editing, never while browsing
    t.ds.post();
    flag->setFocus();
    // Space arrives while browsing, so the value stays "N" and the box stays unticked.
    QTest::keyClick(flag.get(), Qt::Key_Space);
    QCOMPARE(t.f("NOME").asString(), QStringLiteral("N"));
    QVERIFY(!flag->isChecked());
}

void TestDBEditors::timeEditNullAndDateTimeFields()
{
    Table t;
    std::unique_ptr<DBTimeEdit> hora(bound<DBTimeEdit>(t, "HORA"));
    std::unique_ptr<DBTimeEdit> parada(bound<DBTimeEdit>(t, "PARADA"));
    hora->show();
    parada->show();
    // The time editor shows only the time part of a DateTime field.
    QCOMPARE(parada->text(), QStringLiteral("12:00"));
    t.ds.next();
    QVERIFY(hora->isNull());
    // A null time shows blank text, so only whitespace may remain after trimming.
    QCOMPARE(hora->text().trimmed(), QString());

    // a new time in a null DateTime field lands on day zero; an existing one keeps its date
    t.ds.edit();
    // PARADA is null on row 1 at this point only in its date sense: the new time lands on day
    // zero, as the check below shows.
    parada->setTime(QTime(7, 15));
    t.ds.post();
    QCOMPARE(t.f("PARADA").asDateTime(), data::naiveDateTime(QDate(1899, 12, 30), QTime(7, 15)));
    t.ds.edit();
    // A real date is set first, to show that setTime replaces only the time and keeps that date.
    t.f("PARADA").setValue(data::naiveDateTime(QDate(2026, 3, 4), QTime(1, 0)));
    parada->setTime(QTime(22, 5));
    t.ds.post();
    QCOMPARE(t.f("PARADA").asDateTime(), data::naiveDateTime(QDate(2026, 3, 4), QTime(22, 5)));

    // erasing the whole text empties the field
    t.ds.first();
    t.ds.edit();
    hora->setFocus();
    hora->selectAll();
    // With the whole text selected, Delete turns the editor null, and the post then stores null in
    // the field.
    QTest::keyClick(hora.get(), Qt::Key_Delete);
    QVERIFY(hora->isNull());
    t.ds.post();
    QVERIFY(t.f("HORA").isNull());
    // midnight is a time, not a null, once typed over a value
    t.ds.edit();
    t.f("HORA").setValue(QTime(0, 30));
    // The field first holds 00:30, and the minute section is selected with focus, so setting 00:00
    // reads as a typed time rather than an erase. It is stored as midnight, not null.
    hora->setCurrentSectionIndex(1);
    hora->setFocus();
    hora->setTime(QTime(0, 0));
    t.ds.post();
    QCOMPARE(t.f("HORA").value().toTime(), QTime(0, 0));
}

void TestDBEditors::numberAndTimeEditorsRefuseWhatTheirFieldCannotHold()
{
    Table t;
    // The display label is what the refusal messages quote.
    t.f("COD_GRUPO").setDisplayLabel(QStringLiteral("Quantidade"));
    QWidget janela;
    auto* box = new QVBoxLayout(&janela);
    auto* numero = bound<DBEdit>(t, "COD_GRUPO");
    auto* hora = bound<DBTimeEdit>(t, "HORA");
    auto* outro = new QLineEdit;
    box->addWidget(numero);
    box->addWidget(hora);
    box->addWidget(outro);
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    QObject dono;
    QStringList mensagens;
    // Every Exception reported through the application events is collected, so the test can count
    // refusals and read their wording. dono is the subscription's owner.
    ApplicationEvents::instance().subscribe(&dono, [&](const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception& x) {
            mensagens << x.message();
        }
    });
    // Clicks at the left edge to focus. The keys then go to QApplication::focusWidget(), because
    // the widget holding focus can be an inner child of the editor.
    const auto digitar = [](QWidget* w, const QString& texto) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), texto);
    };

    // letters in a number: refused as typed, with a word; the digits stay and reach the field
    t.ds.edit();
    // Each refused letter gives one message: "1ab" leaves "1" and two messages.
    digitar(numero, QStringLiteral("1ab"));
    QCOMPARE(numero->text(), QStringLiteral("1"));
    QCOMPARE(mensagens.size(), 2);
    QCOMPARE(mensagens.first(), QStringLiteral("O campo 'Quantidade' aceita apenas números inteiros."));
    // Typing continues from "1", giving "12". Leaving the editor commits it, so the field reads 12
    // before any post.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    QTest::mouseClick(outro, Qt::LeftButton);
    QCOMPARE(t.f("COD_GRUPO").asInteger(), 12);
    // a text that is no number yet is kept and refused at the post, the row staying in edit
    mensagens.clear();
    digitar(numero, QStringLiteral("-"));
    QTest::mouseClick(outro, Qt::LeftButton);
    // "-" is kept as typed but cannot convert, so the post throws, the row stays in edit, and the
    // field keeps 12.
    QVERIFY_THROWS_EXCEPTION(EConvertError, t.ds.post());
    QCOMPARE(t.ds.state(), DataSetState::Edit);
    QCOMPARE(numero->text(), QStringLiteral("-"));
    QCOMPARE(t.f("COD_GRUPO").asInteger(), 12);
    t.ds.cancel();

    // letters as hours: refused with a word, the time kept (never made 00:00)
    mensagens.clear();
    t.ds.edit();
    // Two refused letters give two messages, and the hour keeps 08:00 instead of being reset.
    digitar(hora, QStringLiteral("ab"));
    QCOMPARE(mensagens.size(), 2);
    QVERIFY2(mensagens.first().startsWith(QStringLiteral("Hora inválida")), qPrintable(mensagens.first()));
    QTest::mouseClick(outro, Qt::LeftButton);
    t.ds.post();
    QCOMPARE(t.f("HORA").value().toTime(), QTime(8, 0));
    t.ds.next();
    t.ds.edit();
    digitar(hora, QStringLiteral("x"));
    QTest::mouseClick(outro, Qt::LeftButton);
    t.ds.post();
    // On row 2 the time was null, and a refused letter keeps it null: one more message, three in
    // all.
    QVERIFY(t.f("HORA").isNull());
    QCOMPARE(mensagens.size(), 3);

    // a plain editor of a number (the service's quantity) refuses the same way
    mensagens.clear();
    // A plain QLineEdit with the numeric input installed refuses the same way, but its message
    // wording differs from the bound integer field's.
    installNumericInput(outro, false, [] { return QStringLiteral("Quantidade"); });
    digitar(outro, QStringLiteral("1ab"));
    QCOMPARE(outro->text(), QStringLiteral("1"));
    QCOMPARE(mensagens, QStringList(2, QStringLiteral("O campo 'Quantidade' aceita apenas números.")));
}

void TestDBEditors::buttonEditButton()
{
    Table t;
    std::unique_ptr<DBButtonEdit> e(bound<DBButtonEdit>(t, "NOME"));
    QAction action;
    int triggered = 0;
    connect(&action, &QAction::triggered, [&] { ++triggered; });
    e->setButtonAction(&action);
    // buttonClicked and the attached action are both expected to fire once for a single click.
    QSignalSpy clicked(e.get(), &DBButtonEdit::buttonClicked);
    e->resize(200, 24);
    e->show();
    // browsing: the text is read-only, the button works (a look-up starts from it)
    QVERIFY(e->isReadOnly());
    QVERIFY(e->button()->isEnabled());
    // The button must sit within the editor's width.
    QVERIFY(e->button()->geometry().right() <= e->width());
    QTest::mouseClick(e->button(), Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(triggered, 1);
    e->setDataReadOnly(true);
    // The editor's read-only switch disables the button even while browsing.
    QVERIFY(!e->button()->isEnabled());
    t.ds.close();
    e->setDataReadOnly(false);
    // Once the dataset is closed, turning the switch off still leaves the button disabled.
    QVERIFY(!e->button()->isEnabled()); // nothing to look up for
}

void TestDBEditors::imageLoadAndClear()
{
    Table t;
    QTemporaryDir dir;
    const QString pic = dir.filePath(QStringLiteral("foto.png"));
    const QString notPic = dir.filePath(QStringLiteral("foto.jpg"));
    {
        QFile f(pic);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png(40, 20));
        QFile g(notPic);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("isto não é uma imagem");
    }
    std::unique_ptr<DBImage> image(bound<DBImage>(t, "FOTO"));
    image->resize(100, 100);
    image->show();
    QVERIFY(!image->hasImage());
    QVERIFY(image->pixmap().isNull());
    // Loading while browsing throws and leaves the field null.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, image->loadFromFile(pic)); // browsing
    QVERIFY(t.f("FOTO").isNull());

    t.ds.edit();
    image->loadFromFile(pic);
    // The field receives the file's bytes as they are, so they equal a fresh encoding of the same
    // size.
    QCOMPARE(t.f("FOTO").asBytes(), png(40, 20));
    QVERIFY(image->hasImage());
    QCOMPARE(image->pixmap().size(), QSize(40, 20));
    // a file that holds no picture, or none at all, leaves the photo as it was
    try {
        image->loadFromFile(notPic);
        QFAIL("no picture accepted");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("O arquivo \"foto.jpg\" não contém uma imagem válida."));
    }
    // A missing file throws a different exception type than a file that is not a picture; neither
    // changes the stored bytes.
    QVERIFY_THROWS_EXCEPTION(EFOpenError, image->loadFromFile(dir.filePath(QStringLiteral("nada.png"))));
    QCOMPARE(t.f("FOTO").asBytes(), png(40, 20));
    // what is painted is the picture, shrunk to the frame when larger
    QImage grabbed = image->grab().toImage();
    QCOMPARE(grabbed.pixelColor(50, 50), QColor(Qt::red));
    t.ds.post();
    t.ds.next();
    // Row 2 has no photo, and coming back to row 1 shows the posted one again.
    QVERIFY(!image->hasImage());
    t.ds.first();
    QVERIFY(image->hasImage());

    t.ds.edit();
    // Clearing nulls the field and the pixmap together, and cancel brings the posted photo back.
    image->clearImage();
    QVERIFY(t.f("FOTO").isNull());
    QVERIFY(image->pixmap().isNull());
    t.ds.cancel();
    QVERIFY(image->hasImage());
}

void TestDBEditors::lookupComboFollowsItsList()
{
    Table t;
    std::unique_ptr<DBLookupComboBox> combo(bound<DBLookupComboBox>(t, "COD_GRUPO"));
    combo->setListSource(&t.groupSource);
    combo->setKeyField(QStringLiteral("CODIGO"));
    // List fields are separated by ";". The open list shows both columns, and the closed box shows
    // the first one, NOME.
    combo->setListFields(QStringLiteral("NOME;SIGLA"));
    combo->show();
    QCOMPARE(combo->currentText(), QStringLiteral("SOLDA"));
    QCOMPARE(combo->currentKey(), QVariant(20));
    // two list fields: the open list shows both, the closed box the first
    auto* view = qobject_cast<QTableView*>(combo->view());
    QVERIFY(view);
    int shownColumns = 0;
    // The model can hold more columns than are listed, so only the visible ones are counted.
    for (int c = 0; c < combo->model()->columnCount(); ++c)
        shownColumns += view->isColumnHidden(c) ? 0 : 1;
    QCOMPARE(shownColumns, 2);

    // browsing: the list never opens
    combo->showPopup();
    QVERIFY(!combo->view()->isVisible());

    // a key the list does not hold shows nothing; one added to the list later shows up
    t.ds.edit();
    t.f("COD_GRUPO").setAsInteger(40);
    // 40 is not in the list, so nothing is selected.
    QCOMPARE(combo->currentIndex(), -1);
    t.groups.append();
    t.groups.fieldByName(u"CODIGO").setAsInteger(40);
    t.groups.fieldByName(u"NOME").setAsString(QStringLiteral("MONTAGEM"));
    t.groups.post();
    // Appending 40 to groups is enough for the box to show it, without touching the bound field.
    QCOMPARE(combo->currentText(), QStringLiteral("MONTAGEM"));
    // the row removed from the list: the box shows nothing again
    QVERIFY(t.groups.locate(QStringLiteral("CODIGO"), 40));
    t.groups.remove();
    // Removing the listed row empties the box again while the field still holds 40.
    QCOMPARE(combo->currentIndex(), -1);
    t.f("COD_GRUPO").clear();
    QCOMPARE(combo->currentIndex(), -1);
    t.ds.cancel();
    // Cancel restores 20, which shows SOLDA again.
    QCOMPARE(combo->currentText(), QStringLiteral("SOLDA"));
}

void TestDBEditors::fixedComboStoresItsTextWhenItHasNoValue()
{
    Table t;
    std::unique_ptr<DBComboBox> prioridade(bound<DBComboBox>(t, "COD_GRUPO"));
    QStringList items;
    for (int i = 0; i <= 9; ++i)
        items << QString::number(i);
    // The items carry no values, so the item's text itself is what gets matched and stored.
    prioridade->setFixedItems(items);
    prioridade->show();
    // The field holds 20, which is not one of the texts "0" to "9".
    QCOMPARE(prioridade->currentIndex(), -1); // 20 is no item
    t.ds.edit();
    t.f("COD_GRUPO").setAsInteger(5);
    QCOMPARE(prioridade->currentText(), QStringLiteral("5"));
    prioridade->setFocus();
    QTest::keyClick(prioridade.get(), Qt::Key_Down);
    QTest::keyClick(prioridade.get(), Qt::Key_Down);
    // From "5", two Down keys reach "7", and the integer field stores it as the number 7.
    QCOMPARE(t.f("COD_GRUPO").value(), QVariant(7)); // the text, as the integer field reads it
    t.f("COD_GRUPO").clear();
    QCOMPARE(prioridade->currentIndex(), -1);
    t.ds.cancel();
    // Cancel restores 20, still no item, so nothing stays selected.
    QCOMPARE(prioridade->currentIndex(), -1);
    // a text field keeps the item's text
    std::unique_ptr<DBComboBox> nome(bound<DBComboBox>(t, "NOME"));
    nome->setFixedItems({QStringLiteral("PRIMEIRO"), QStringLiteral("OUTRO")});
    nome->show();
    // A text field matches its value against the item texts directly.
    QCOMPARE(nome->currentText(), QStringLiteral("PRIMEIRO"));
    t.ds.edit();
    nome->setFocus();
    QTest::keyClick(nome.get(), Qt::Key_Down);
    t.ds.post();
    QCOMPARE(t.f("NOME").asString(), QStringLiteral("OUTRO"));
}

void TestDBEditors::dateEditEmptiesOnErase()
{
    Table t;
    std::unique_ptr<DBDateEdit> data(bound<DBDateEdit>(t, "PARADA"));
    data->show();
    // Row 1's PARADA holds only the day-zero date with a time, which the date editor treats as
    // null.
    QVERIFY(data->isNull()); // the zero day is no date
    t.ds.edit();
    t.f("PARADA").setValue(data::naiveDateTime(QDate(2026, 3, 4), QTime(0, 0)));
    t.ds.post();
    // The date is shown day first, with no time part.
    QCOMPARE(data->text(), QStringLiteral("04/03/2026"));

    // browsing: erasing does nothing
    data->setFocus();
    data->selectAll();
    // While browsing, erasing the whole text is refused and the date stays.
    QTest::keyClick(data.get(), Qt::Key_Delete);
    QVERIFY(!data->isNull());
    QCOMPARE(data->text(), QStringLiteral("04/03/2026"));

    // editing: the whole text erased empties the box and the field
    t.ds.edit();
    data->setFocus();
    data->selectAll();
    // While editing, erasing everything empties the box, and the post writes null to the field.
    QTest::keyClick(data.get(), Qt::Key_Backspace);
    QVERIFY(data->isNull());
    QCOMPARE(data->text().trimmed(), QString());
    t.ds.post();
    QVERIFY(t.f("PARADA").isNull());
    // and a date typed again fills it
    t.ds.edit();
    data->setFocus();
    // Setting a date fills the null field again; only the date part is checked.
    data->setEditDate(QDate(2026, 5, 6));
    t.ds.post();
    QCOMPARE(t.f("PARADA").asDateTime().date(), QDate(2026, 5, 6));
}

void TestDBEditors::progressBarShowsItsField()
{
    Table t;
    std::unique_ptr<DBProgressBar> barra(bound<DBProgressBar>(t, "COD_GRUPO"));
    barra->show();
    // The field's value becomes the bar's value, shown as a percentage of the default range.
    QCOMPARE(barra->value(), 20);
    QCOMPARE(barra->text(), QStringLiteral("20%"));
    t.ds.next();
    QCOMPARE(barra->value(), 10);
    t.ds.edit();
    t.f("COD_GRUPO").setAsInteger(150);
    // 150 is out of range, so the bar shows its maximum of 100.
    QCOMPARE(barra->value(), 100);
    t.f("COD_GRUPO").clear();
    // A null field, and later a closed dataset, both show 0.
    QCOMPARE(barra->value(), 0);
    t.ds.cancel();
    QCOMPARE(barra->value(), 10);
    t.ds.close();
    QCOMPARE(barra->value(), 0);
}

// Creates the application object that the widgets need. The moc include follows because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestDBEditors)
#include "tst_dbeditors.moc"
