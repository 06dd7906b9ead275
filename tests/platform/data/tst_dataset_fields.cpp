// Fields: persistent declarations merged with the packet, typed values and pt-BR texts,
// calculated and lookup fields, the engine's own checks, local tables and the in-memory
// table round trip.

#include "DataSet.h"
#include "Exceptions.h"
#include "FakeProvider.h"
#include "Field.h"
#include "FieldValue.h"
#include "FormatSettings.h"
#include "MemTableCodec.h"
#include "Samples.h"

#include <QDate>
#include <QTest>

using namespace mv::data;
using namespace mv::data::testing;

// Each text expectation assumes the format installed in initTestCase: comma for decimals, dot for
// thousands.
class TestDataSetFields : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all slots. Every text and display expectation below depends on this global
    // format.
    void initTestCase() { FormatSettings::setCurrent(FormatSettings::brazilian()); }

    void persistentFieldsBindByName()
    {
        auto provider = std::make_shared<FakeProvider>();
        provider->table = flatPacket(2);
        // Index 1 is NOME, as field(1) == &nome confirms below. So its required flag comes from
        // the packet, not from a declaration.
        provider->table.def.fields[1].required = true;
        DataSet ds;
        ds.setProvider(provider);
        // Declared in lower case but bound to the packet's column. Name matching ignores case, as
        // the lookup with "Nome" further down also shows.
        Field& nome = ds.addField("nome", FieldType::String);
        nome.setDisplayLabel("Nome*");
        Field& codigo = ds.addField("CODIGO", FieldType::Integer);
        codigo.setProviderFlags(pfInUpdate | pfInWhere | pfInKey);
        codigo.setRequired(true);
        ds.open();
        // Two declared fields plus two made from the packet's other columns. The declared objects
        // are reused, not copied.
        QCOMPARE(ds.fieldCount(), 4);
        QCOMPARE(ds.field(1), &nome); // packet order; the declared object is the field
        QCOMPARE(nome.displayLabel(), QStringLiteral("Nome*"));
        QCOMPARE(nome.size(), 30);     // from the packet
        QVERIFY(nome.required());      // from the packet
        QVERIFY(codigo.required());    // declared
        QCOMPARE(codigo.providerFlags(), ProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        QCOMPARE(&ds.fieldByName(u"Nome"), &nome);
        QCOMPARE(ds.fieldByName(u"VALOR").displayLabel(), QStringLiteral("VALOR"));
        ds.close();
        // Closing drops the fields made from the packet but keeps the declared ones with their
        // settings. On reopen, the same objects bind again.
        QCOMPARE(ds.fieldCount(), 2); // dynamic fields go, declared ones stay
        QCOMPARE(nome.displayLabel(), QStringLiteral("Nome*"));
        ds.open();
        QCOMPARE(ds.field(1), &nome);
    }

    // A declared field with no matching column makes open() throw. The message starts with the
    // dataset's object name and names the field, and the dataset stays inactive.
    void missingDeclaredFieldFailsOpen()
    {
        auto provider = std::make_shared<FakeProvider>();
        provider->table = flatPacket(1);
        DataSet ds;
        ds.setObjectName("cdsTeste");
        ds.setProvider(provider);
        ds.addField("INEXISTENTE", FieldType::String);
        try {
            ds.open();
            QFAIL("opened");
        } catch (const mv::EFieldNotFound& e) {
            QVERIFY(e.message().contains("INEXISTENTE"));
            QVERIFY(e.message().startsWith("cdsTeste"));
        }
        QVERIFY(!ds.active());
        QVERIFY_THROWS_EXCEPTION(mv::EFieldNotFound, ds.fieldByName(u"NADA"));
        // fieldByName throws for an unknown name, while findField returns null, so callers can
        // probe without a try block.
        QVERIFY(!ds.findField(u"NADA"));
    }

    void textConversions_data()
    {
        // The type is stored as an int and cast back to FieldType in textConversions.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("float comma") << int(FieldType::Float) << "1234,5" << QVariant(1234.5) << "1234,5";
        // With the installed format the dot only groups thousands, so "1.234" is 1234.0, not
        // 1.234. Text output is never grouped.
        QTest::newRow("float thousands") << int(FieldType::Float) << "1.234" << QVariant(1234.0) << "1234";
        QTest::newRow("float thousands and decimals") << int(FieldType::Float) << "1.234,56" << QVariant(1234.56)
                                                     << "1234,56";
        QTest::newRow("integer") << int(FieldType::Integer) << " 42 " << QVariant(42) << "42";
        QTest::newRow("integer thousands") << int(FieldType::Integer) << "1.234" << QVariant(1234) << "1234";
        // Twenty to the power of nothing aside, this is 2^53+1, which a double cannot hold
        // exactly. The row passes only if the digits are parsed without going through floating
        // point.
        QTest::newRow("large integer thousands") << int(FieldType::LargeInt) << "9.007.199.254.740.993"
                                                 << QVariant(qlonglong(9007199254740993LL)) << "9007199254740993";
        // Without display values, the word is still read as true, and the text comes back as
        // "True".
        QTest::newRow("boolean word") << int(FieldType::Boolean) << "verdadeiro" << QVariant(true) << "True";
        QTest::newRow("date") << int(FieldType::Date) << "05/03/2026" << QVariant(QDate(2026, 3, 5)) << "05/03/2026";
        QTest::newRow("date-time") << int(FieldType::DateTime) << "05/03/2026 14:30:00"
                                   << QVariant(makeDateTime(QDate(2026, 3, 5), QTime(14, 30))) << "05/03/2026 14:30:00";
        QTest::newRow("time") << int(FieldType::Time) << "08:15:30" << QVariant(QTime(8, 15, 30)) << "08:15:30";
        // Empty text stores a null QVariant rather than zero.
        QTest::newRow("empty clears") << int(FieldType::Float) << "" << QVariant() << "";
        QTest::newRow("string kept") << int(FieldType::String) << "ação" << QVariant("ação") << "ação";
    }

    void textConversions()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(QString, text);
        DataSet ds;
        Field& f = ds.addField("F", FieldType(type));
        ds.createDataSet();
        // A dataset with no provider is opened by createDataSet. append() puts it in Insert, since
        // engineChecks shows writes in Browse are refused.
        ds.append();
        f.setText(typed);
        QCOMPARE(f.value(), stored);
        QCOMPARE(f.text(), text);
    }

    void typedNumbersFollowTheFormatStrictly_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::newRow("dot as decimals") << int(FieldType::Float) << "1.5";
        // "12.34,5" has a group of two digits after the dot, so it is refused instead of being
        // read as 1234.5.
        QTest::newRow("bad grouping") << int(FieldType::Float) << "12.34,5";
        QTest::newRow("dot decimals after grouping") << int(FieldType::Float) << "1,234.5";
        QTest::newRow("integer with decimals") << int(FieldType::Integer) << "1,5";
        QTest::newRow("integer with dot decimals") << int(FieldType::Integer) << "1.5";
        // The grouping is valid and gives 40000, which the row treats as outside SmallInt's range.
        QTest::newRow("small integer out of range") << int(FieldType::SmallInt) << "40.000";
        QTest::newRow("letters") << int(FieldType::Bcd) << "12a";
    }

    void typedNumbersFollowTheFormatStrictly()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        DataSet ds;
        Field& f = ds.addField("F", FieldType(type));
        ds.createDataSet();
        ds.append();
        // A known value is set first, so the final check proves that both refused calls left it
        // untouched.
        f.setValue(7);
        QVERIFY_THROWS_EXCEPTION(mv::EConvertError, f.setText(typed));
        QVERIFY_THROWS_EXCEPTION(mv::EConvertError, f.setAsString(typed));
        QCOMPARE(f.asInteger(), 7);
    }

    void valuesBetweenFieldsUseOneFixedConvention()
    {
        // Text and number columns of one value convert without the user's formats, both ways.
        DataSet ds;
        Field& num = ds.addField("NUM", FieldType::Float);
        Field& txt = ds.addField("TXT", FieldType::String, 30);
        Field& inteiro = ds.addField("INT", FieldType::Integer);
        ds.createDataSet();
        ds.append();
        num.setValue(1234.5);
        // setValue between fields uses a fixed dot-decimal convention, unlike setText and
        // asString, which follow the installed format.
        txt.setValue(num.value());
        QCOMPARE(txt.asString(), QStringLiteral("1234.5"));
        num.clear();
        num.setValue(txt.value());
        QCOMPARE(num.asFloat(), 1234.5);
        QCOMPARE(num.asString(), QStringLiteral("1234,5")); // the user's text still has the format
        // 0.1 + 0.2 is not exactly 0.3 as a double. The exact comparison below holds only if the
        // text keeps every significant digit.
        num.setValue(0.1 + 0.2);
        txt.setValue(num.value());
        QCOMPARE(fieldvalue::coerce(txt.value(), FieldType::Float, "X").toDouble(), 0.1 + 0.2);
        // setValue from a string accepts only the fixed convention, so a comma decimal or dot
        // grouping is refused here, even though setText accepts both.
        QVERIFY_THROWS_EXCEPTION(mv::EConvertError, num.setValue(QStringLiteral("1,5")));
        QVERIFY_THROWS_EXCEPTION(mv::EConvertError, num.setValue(QStringLiteral("1.234,5")));
        inteiro.setValue(QStringLiteral("1234"));
        QCOMPARE(inteiro.asInteger(), 1234);
        // The same "1.234" that setText reads as 1234 in textConversions is refused through
        // setValue.
        QVERIFY_THROWS_EXCEPTION(mv::EConvertError, inteiro.setValue(QStringLiteral("1.234")));
    }

    void booleanDisplayValues()
    {
        DataSet ds;
        Field& f = ds.addField("ATIVO", FieldType::Boolean);
        // The first word stands for true and the second for false. Matching ignores case and
        // surrounding spaces, and "true" and "0" are still accepted, as the loop checks.
        f.setDisplayValues(u"Sim;Não"_qs);
        ds.createDataSet();
        ds.append();
        for (const auto& [typed, value] : {std::pair{u"sim"_qs, true}, std::pair{u"NÃO"_qs, false},
                                           std::pair{u" Sim "_qs, true}, std::pair{u"não"_qs, false},
                                           std::pair{u"true"_qs, true}, std::pair{u"0"_qs, false}}) {
            f.setText(typed);
            QCOMPARE(f.asBoolean(), value);
            QCOMPARE(f.text(), value ? u"Sim"_qs : u"Não"_qs);
            QCOMPARE(f.displayText(), f.text());
        }
        // An unknown word throws and leaves the last value in the loop, false from "0".
        QVERIFY_THROWS_EXCEPTION(mv::EConvertError, f.setText("talvez"));
        QVERIFY(!f.asBoolean());
        f.clear();
        QCOMPARE(f.displayText(), QString());
    }

    void badTextIsRefusedAndNothingLost()
    {
        DataSet ds;
        Field& f = ds.addField("F", FieldType::Integer);
        ds.createDataSet();
        ds.append();
        f.setAsInteger(7);
        QVERIFY_THROWS_EXCEPTION(mv::EConvertError, f.setText("sete"));
        QVERIFY_THROWS_EXCEPTION(mv::EConvertError, f.setValue(qlonglong(1) << 40));
        QCOMPARE(f.asInteger(), 7);
    }

    void displayFormatAndEvents()
    {
        DataSet ds;
        Field& qtde = ds.addField("QTDE", FieldType::Float);
        // The pattern always uses dot for decimals and comma for grouping. The output is written
        // with the installed separators, so 2.5 shows as "2,5".
        qtde.setDisplayFormat("0.####");
        Field& valor = ds.addField("VALOR", FieldType::Float);
        valor.setDisplayFormat("#,##0.00");
        Field& status = ds.addField("STATUS", FieldType::Integer);
        status.onGetText = [](Field& f, QString& text, bool) { text = f.asInteger() == 1 ? "EM ABERTO" : "?"; };
        QStringList changes;
        status.onChange = [&](Field& f) { changes << f.fieldName(); };
        status.onValidate = [](Field&, const QVariant& v) {
            if (v.toInt() > 5)
                throw mv::EDatabaseError("Status inválido");
        };
        ds.createDataSet();
        ds.append();
        qtde.setValue(2.5);
        valor.setValue(1234567.5);
        status.setValue(1);
        QCOMPARE(qtde.displayText(), QStringLiteral("2,5"));
        QCOMPARE(valor.displayText(), QStringLiteral("1.234.567,50"));
        // Literal text in the pattern is copied through as it is, ahead of the formatted number.
        valor.setDisplayFormat("R$ #,##0.00");
        QCOMPARE(valor.displayText(), QStringLiteral("R$ 1.234.567,50"));
        valor.setDisplayFormat("#,##0.00");
        QCOMPARE(status.displayText(), QStringLiteral("EM ABERTO"));
        // onValidate refuses 9, so the value stays 1. onChange ran only for the accepted 1, which
        // is why the change list has one entry.
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, status.setValue(9));
        QCOMPARE(status.asInteger(), 1);
        QCOMPARE(changes, QStringList{"STATUS"});
    }

    void engineChecks()
    {
        DataSet ds;
        ds.setObjectName("cds");
        Field& codigo = ds.addField("CODIGO", FieldType::Integer);
        codigo.setRequired(true);
        codigo.setDisplayLabel("Código");
        Field& fixo = ds.addField("FIXO", FieldType::String);
        fixo.setReadOnly(true);
        ds.createDataSet();
        // Writing a field is refused while the dataset is in Browse; the dataset must be in Insert
        // or Edit first.
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, codigo.setValue(1)); // browse state
        ds.append();
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, fixo.setValue("x"));
        try {
            ds.post();
            QFAIL("posted");
        } catch (const mv::EDatabaseError& e) {
            // The required-field message uses the display label, not the field name. A failed post
            // leaves the dataset in Insert so the user can correct it.
            QCOMPARE(e.message(), QStringLiteral("O campo 'Código' deve ter um valor"));
        }
        QCOMPARE(ds.state(), DataSetState::Insert);
        codigo.setValue(1);
        ds.post();
        QCOMPARE(ds.recordCount(), 1);
        // After a successful post the dataset is back in Browse, so a second post() throws.
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, ds.post());
        // Adding a field to an active dataset is refused.
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, ds.addField("OUTRO", FieldType::Integer));
    }

    void calculatedFields()
    {
        DataSet ds;
        ds.addField("COD_OS_COMPLETO", FieldType::String);
        ds.addField("SUBTITULO", FieldType::String);
        // A calculated field gets an index after the stored fields but no storage column, hence
        // columnIndex -1.
        Field& caption = ds.addField("TASK_CAPTION", FieldType::String, FieldKind::Calculated, 250);
        int calls = 0;
        ds.events.onCalcFields = [&](DataSet& d) {
            ++calls;
            QCOMPARE(d.state(), DataSetState::CalcFields);
            d.fieldByName(u"TASK_CAPTION")
                .setValue(QString(d.fieldByName(u"COD_OS_COMPLETO").asString() + " - " + d.fieldByName(u"SUBTITULO").asString()));
        };
        ds.createDataSet();
        QCOMPARE(caption.index(), 2);
        QCOMPARE(caption.columnIndex(), -1);
        for (const char* code : {"1/001", "1/002"}) {
            ds.append();
            ds.fieldByName(u"COD_OS_COMPLETO").setValue(code);
            ds.fieldByName(u"SUBTITULO").setValue("PECA");
            // The caption is recomputed while the row is still being inserted, before post.
            QCOMPARE(caption.asString(), QString::fromLatin1(code) + " - PECA");
            ds.post();
        }
        QCOMPARE(caption.asString(), QStringLiteral("1/002 - PECA"));
        // valueAt computes the calculated value for another row without moving the cursor; recNo
        // stays on the second row.
        QCOMPARE(ds.valueAt(0, caption), QVariant("1/001 - PECA")); // another row, cursor stays
        QCOMPARE(ds.recNo(), 2);
        caption.asString();
        const int before = calls;
        caption.asString();
        caption.asString();
        // Repeated reads of an unchanged row must not call onCalcFields again.
        QCOMPARE(calls, before); // computed once per row while nothing changes
        // Outside onCalcFields (CalcFields state), writing a calculated field is refused.
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, caption.setValue("x"));

        // Values made on a read fire no field events: a view painting must not run handlers.
        int events = 0;
        // If this handler ran during a read, it would throw and fail the checks below. So the zero
        // count shows reads fire neither validation nor change events.
        caption.onValidate = [&](Field&, const QVariant&) {
            ++events;
            throw mv::EDatabaseError("recusado");
        };
        caption.onChange = [&](Field&) { ++events; };
        ds.first();
        QCOMPARE(caption.asString(), QStringLiteral("1/001 - PECA"));
        QCOMPARE(ds.displayTextAt(1, caption), QStringLiteral("1/002 - PECA"));
        QCOMPARE(events, 0);
        ds.last();
        ds.edit();
        ds.fieldByName(u"SUBTITULO").setValue("EIXO");
        // Changing a source field in Edit makes the next read compute the caption again.
        QCOMPARE(caption.asString(), QStringLiteral("1/002 - EIXO"));
    }

    void lookupFields()
    {
        DataSet groups;
        groups.addField("CODIGO", FieldType::Integer);
        groups.addField("TIPO", FieldType::String);
        groups.createDataSet();
        for (auto [code, name] : {std::pair{1, "TERCEIROS"}, std::pair{2, "USINAGEM"}}) {
            groups.append();
            groups.fieldByName(u"CODIGO").setValue(code);
            groups.fieldByName(u"TIPO").setValue(name);
            groups.post();
        }
        DataSet ds;
        ds.addField("COD_GRUPO", FieldType::Integer);
        // COD_GRUPO is matched against the groups' CODIGO, and the result is read from their TIPO.
        Field& grupo =
            ds.addLookupField("GRUPO", FieldType::String, "COD_GRUPO", &groups, "CODIGO", "TIPO");
        ds.createDataSet();
        ds.append();
        QVERIFY(grupo.isNull());
        ds.fieldByName(u"COD_GRUPO").setValue(2);
        QCOMPARE(grupo.asString(), QStringLiteral("USINAGEM"));
        // With no matching key, the lookup field reads as null instead of keeping the last match.
        ds.fieldByName(u"COD_GRUPO").setValue(7);
        QVERIFY(grupo.isNull());
        QCOMPARE(groups.recNo(), 2); // the lookup dataset does not move
    }

    void localTableWithIndex()
    {
        DataSet menu;
        menu.addField("ORDEM", FieldType::Integer);
        menu.addField("CLASSE", FieldType::String, 60);
        menu.setIndexFieldNames("ORDEM");
        menu.createDataSet();
        // Rows are appended out of order on purpose: with index field ORDEM set, they read back
        // sorted as 1, 2, 3.
        for (auto [order, name] : {std::pair{3, "TFMProjeto"}, std::pair{1, "TFMUsuario"}, std::pair{2, "TFMEmpresa"}}) {
            menu.append();
            menu.fieldByName(u"ORDEM").setValue(order);
            menu.fieldByName(u"CLASSE").setValue(name);
            menu.post();
        }
        QCOMPARE(column(menu, "CLASSE"), (QVariantList{"TFMUsuario", "TFMEmpresa", "TFMProjeto"}));
        // Without a provider nothing is applied on post, so each of the three appends stays
        // counted until mergeChangeLog clears them.
        QCOMPARE(menu.changeCount(), 3); // no provider: the change log is the caller's to merge
        menu.mergeChangeLog();
        QCOMPARE(menu.changeCount(), 0);
    }

    void packetAndMemTableRoundTrip()
    {
        DataSet ds;
        // Loading a packet opens the dataset directly, with no provider attached.
        ds.loadFromPacket(flatPacket(3));
        QVERIFY(ds.active());
        QVERIFY(!ds.provider());
        ds.first();
        ds.edit();
        ds.fieldByName(u"NOME").setValue("MUDADO");
        ds.post();
        ds.last();
        ds.remove();
        // The packet carries the data as it stands after the edit and delete. Decoding it gives a
        // dataset whose change log starts empty, as the last check shows.
        const QString json = encodeMemTable(ds.toPacket());
        DataSet back;
        back.loadFromPacket(decodeMemTable(json));
        QCOMPARE(back.recordCount(), 2);
        QCOMPARE(back.field(3)->fieldName(), QStringLiteral("DATA")); // columns keep their order
        QCOMPARE(column(back, "NOME"), (QVariantList{"MUDADO", "N2"}));
        back.first();
        QCOMPARE(back.fieldByName(u"DATA").value(), QVariant(QDate(2026, 1, 2)));
        QCOMPARE(back.fieldByName(u"VALOR").asFloat(), 1.5);
        QCOMPARE(back.changeCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDataSetFields)
#include "tst_dataset_fields.moc"
