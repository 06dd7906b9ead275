// The sensor and work-state texts, the status picture of every combination and the text of a
// queued task.

#include "StatusFabrica.h"
#include "Zarvik.Objetos.h"

#include <QTest>

// These declarations let the enums be used as QTest data columns and with QFETCH.
Q_DECLARE_METATYPE(EStatusSensor)
Q_DECLARE_METATYPE(EStatusProcesso)

class TestStatusObjetos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sensorFromString_data();
    void sensorFromString();
    void processoFromString_data();
    void processoFromString();
    void textsAndOutOfRange();
    void pictureOfEveryCombination();
    void descritivo_data();
    void descritivo();
};

// Sensor parsing trims the text, ignores case, and accepts both the mst and the ds spellings. Any
// unknown text, including the empty one and the board's "Não sensorizada", gives ssParado.
void TestStatusObjetos::sensorFromString_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<EStatusSensor>("esperado");
    QTest::newRow("lower case with blanks") << "  mstworking  " << EStatusSensor::ssTrabalhando;
    QTest::newRow("tab and newline") << "\tdsErro\r\n" << EStatusSensor::ssErro;
    QTest::newRow("Erro") << "ERRO" << EStatusSensor::ssErro;
    QTest::newRow("dsTrabalhando") << "dsTrabalhando" << EStatusSensor::ssTrabalhando;
    QTest::newRow("stop") << "mstStop" << EStatusSensor::ssParado;
    QTest::newRow("default of the board") << QStringLiteral("Não sensorizada") << EStatusSensor::ssParado;
    QTest::newRow("empty") << "" << EStatusSensor::ssParado;
    // only characters below 33 are trimmed: a no-break space stays and the text is unknown
    QTest::newRow("no-break space") << QStringLiteral("\u00A0mstWorking") << EStatusSensor::ssParado;
}

void TestStatusObjetos::sensorFromString()
{
    QFETCH(QString, texto);
    QFETCH(EStatusSensor, esperado);
    QCOMPARE(TStatusSensorHelper::FromString(texto), esperado);
}

// Process parsing needs an exact match. A leading blank or a change of case falls back to
// spParado, the same as the empty text.
void TestStatusObjetos::processoFromString_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<EStatusProcesso>("esperado");
    QTest::newRow("setup") << "wsSetup" << EStatusProcesso::spSetup;
    QTest::newRow("working") << "wsWorking" << EStatusProcesso::spTrabalhando;
    QTest::newRow("maintenance") << "wsMaintenance" << EStatusProcesso::spManutencao;
    QTest::newRow("idle") << "wsIdle" << EStatusProcesso::spParado;
    QTest::newRow("leading blank") << " wsWorking" << EStatusProcesso::spParado;
    QTest::newRow("capitals") << "WSWORKING" << EStatusProcesso::spParado;
    QTest::newRow("empty") << "" << EStatusProcesso::spParado;
}

void TestStatusObjetos::processoFromString()
{
    QFETCH(QString, texto);
    QFETCH(EStatusProcesso, esperado);
    QCOMPARE(TStatusProcessoHelper::FromString(texto), esperado);
}

// ToText gives the Portuguese label and ToString the wire name. Values cast from outside the
// members (sensor 3 and -1, process 4 and 9) give an empty string from both.
void TestStatusObjetos::textsAndOutOfRange()
{
    QCOMPARE(TStatusProcessoHelper::ToText(EStatusProcesso::spManutencao), QStringLiteral("Manutenção"));
    QCOMPARE(TStatusProcessoHelper::ToString(EStatusProcesso::spManutencao), QStringLiteral("wsMaintenance"));
    QCOMPARE(TStatusSensorHelper::ToString(EStatusSensor::ssErro), QStringLiteral("mstError"));
    QCOMPARE(TStatusSensorHelper::ToText(EStatusSensor::ssParado), QStringLiteral("Parada"));
    QCOMPARE(TStatusSensorHelper::ToString(static_cast<EStatusSensor>(3)), QString());
    QCOMPARE(TStatusSensorHelper::ToText(static_cast<EStatusSensor>(-1)), QString());
    QCOMPARE(TStatusProcessoHelper::ToString(static_cast<EStatusProcesso>(4)), QString());
    QCOMPARE(TStatusProcessoHelper::ToText(static_cast<EStatusProcesso>(9)), QString());
    // a round trip of every member
    for (int i = 0; i < 3; ++i) {
        // Every sensor value 0..2 and process value 0..3 must survive ToString followed by
        // FromString.
        const auto s = static_cast<EStatusSensor>(i);
        QCOMPARE(TStatusSensorHelper::FromString(TStatusSensorHelper::ToString(s)), s);
    }
    for (int i = 0; i < 4; ++i) {
        const auto p = static_cast<EStatusProcesso>(i);
        QCOMPARE(TStatusProcessoHelper::FromString(TStatusProcessoHelper::ToString(p)), p);
    }
}

// The expected picture index is row times three plus column. The row comes from the sensor only
// for a sensored machine; otherwise it is 0, so unsensored machines only get 0..2. Example:
// sensored, ssErro, spManutencao gives row 1, column 1, index 4.
void TestStatusObjetos::pictureOfEveryCombination()
{
    // rows: parado, erro, trabalhando; columns: parado, manutenção, setup/trabalhando
    const int tabela[3][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    auto linha = [](EStatusSensor s) { return s == EStatusSensor::ssErro ? 1 : s == EStatusSensor::ssTrabalhando ? 2 : 0; };
    // Setup and trabalhando share column 2; only maintenance and parado get their own columns.
    auto coluna = [](EStatusProcesso p) {
        return p == EStatusProcesso::spManutencao ? 1 : (p == EStatusProcesso::spParado ? 0 : 2);
    };
    // Checks all 2×3×4 = 24 combinations. On failure the message prints the sensored flag, the
    // sensor value and the process value.
    for (bool sensorizada : {false, true})
        for (int s = 0; s < 3; ++s)
            for (int p = 0; p < 4; ++p) {
                const auto sensor = static_cast<EStatusSensor>(s);
                const auto processo = static_cast<EStatusProcesso>(p);
                const int esperado = tabela[sensorizada ? linha(sensor) : 0][coluna(processo)];
                QVERIFY2(IndiceImagemStatus(sensorizada, sensor, processo) == esperado,
                         qPrintable(QStringLiteral("%1 %2 %3").arg(sensorizada).arg(s).arg(p)));
            }
    // the board's own texts
    QCOMPARE(IndiceImagemStatus(true, TStatusSensorHelper::FromString(QStringLiteral("Não sensorizada")),
                                TStatusProcessoHelper::FromString(QStringLiteral("wsSetup"))),
             2);
    // "Não sensorizada" parses to ssParado, so with wsSetup the index above is row 0, column 2,
    // which is 2. Here dsErro with wsMaintenance on a sensored machine gives row 1, column 1,
    // which is 4.
    QCOMPARE(IndiceImagemStatus(true, TStatusSensorHelper::FromString(QStringLiteral("dsErro")),
                                TStatusProcessoHelper::FromString(QStringLiteral("wsMaintenance"))),
             4);
    // The same texts on an unsensored machine drop to row 0, so the index is 1.
    QCOMPARE(IndiceImagemStatus(false, TStatusSensorHelper::FromString(QStringLiteral("dsErro")),
                                TStatusProcessoHelper::FromString(QStringLiteral("wsMaintenance"))),
             1);
}

// TDadosTarefa needs this declaration to be used as a data column.
Q_DECLARE_METATYPE(TDadosTarefa)

void TestStatusObjetos::descritivo_data()
{
    // The expected text has four lines separated by \r. They are: company, OS, subtitle and
    // quantity with two pt-BR decimals; operation, [drawing(revision)(position)], service and
    // Codigo; the last end as dd/MM/yy hh:mm with its machine; and the setup, unit and total
    // times.
    QTest::addColumn<TDadosTarefa>("tarefa");
    QTest::addColumn<QString>("texto");

    TDadosTarefa t;
    t.CodEmpresa = 1;
    t.CodOsCompleto = QStringLiteral("104/001");
    t.Subtitulo = QStringLiteral("CAMISA DO CILINDRO");
    t.QtdePecas = 2;
    t.OperacaoCodigo = 10;
    // The blanks around the drawing number and the position are trimmed in the output, giving
    // "[DES-104(C)(1)]".
    t.NDesenho = QStringLiteral(" DES-104 ");
    t.RevisaoDesenho = QStringLiteral("C");
    t.PosicaoDesenho = QStringLiteral("1 ");
    t.TipoServico = QStringLiteral("TORNEAMENTO");
    t.Codigo = QStringLiteral("10");
    // The 40 seconds are not shown: the text reads 09:05.
    t.FimAnterior = QDateTime(QDate(2024, 3, 14), QTime(9, 5, 40));
    t.NomeMaquinaAnterior = QStringLiteral("TORNO 2");
    // QTime(0, 30) is printed as 00:30:00.
    t.TempoSetup = QTime(0, 30);
    t.EstimativaUni = QStringLiteral("00:15:00");
    t.TotalHrs = QStringLiteral("00:45:00");
    const QString l12 = QStringLiteral("1 - OS: 104/001 - CAMISA DO CILINDRO - Qtde.: 2,00\rOP:10 - [DES-104(C)(1)] - TORNEAMENTO - Nº Proc.:10\r");
    QTest::newRow("previous end, not locked")
        << t << l12 + QStringLiteral("Ultimo Apontamento: 14/03/24 09:05 Maquina: TORNO 2\rSetup : 00:30:00 Unit.: 00:15:00 Total Op.: 00:45:00");

    TDadosTarefa travada = t;
    // A locked machine adds "Travada na Máquina: " and MaquinaNome in front of Setup on the last
    // line.
    travada.MaquinaTravada = 1;
    travada.MaquinaNome = QStringLiteral("TORNO 2");
    QTest::newRow("locked")
        << travada
        << l12 + QStringLiteral("Ultimo Apontamento: 14/03/24 09:05 Maquina: TORNO 2\rTravada na Máquina: TORNO 2 Setup : 00:30:00 Unit.: 00:15:00 Total Op.: 00:45:00");

    TDadosTarefa semData = t;
    semData.FimAnterior = QDateTime();
    QTest::newRow("no previous end") << semData << l12 + QStringLiteral("Sem Apontamento\rSetup : 00:30:00 Unit.: 00:15:00 Total Op.: 00:45:00");
    TDadosTarefa antiga = t;
    // Ends before 2000 count as no date, the same as a null one: 1999-12-31 23:00 gives "Sem
    // Apontamento", while 2000-01-01 00:00 below is printed.
    antiga.FimAnterior = QDateTime(QDate(1999, 12, 31), QTime(23, 0));
    QTest::newRow("empty date of old data") << antiga << l12 + QStringLiteral("Sem Apontamento\rSetup : 00:30:00 Unit.: 00:15:00 Total Op.: 00:45:00");
    TDadosTarefa dois = t;
    dois.FimAnterior = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    // 2.5 is printed as "2,50".
    dois.QtdePecas = 2.5;
    QTest::newRow("first day of 2000, decimals")
        << dois
        << QStringLiteral("1 - OS: 104/001 - CAMISA DO CILINDRO - Qtde.: 2,50\rOP:10 - [DES-104(C)(1)] - TORNEAMENTO - Nº Proc.:10\r"
                          "Ultimo Apontamento: 01/01/00 00:00 Maquina: TORNO 2\rSetup : 00:30:00 Unit.: 00:15:00 Total Op.: 00:45:00");
    // each row after another quantity: none keeps the text of the one before
    TDadosTarefa grande = dois;
    // 1234.5 is printed as "1.234,50". A null CodEmpresa drops the number and its blank, so the
    // text starts with "- OS". An empty Codigo leaves "Nº Proc.:" with nothing after it, and the
    // trailing blank of "FRESA " is kept.
    grande.QtdePecas = 1234.5;
    grande.CodEmpresa = QVariant();
    grande.TipoServico = QStringLiteral("FRESA ");
    grande.Codigo = QString();
    QTest::newRow("thousands, no company, blanks trimmed")
        << grande
        << QStringLiteral("- OS: 104/001 - CAMISA DO CILINDRO - Qtde.: 1.234,50\rOP:10 - [DES-104(C)(1)] - FRESA  - Nº Proc.:\r"
                          "Ultimo Apontamento: 01/01/00 00:00 Maquina: TORNO 2\rSetup : 00:30:00 Unit.: 00:15:00 Total Op.: 00:45:00");
    TDadosTarefa negativa = t;
    // The quantity expected for -0.0 is built with the same pt-BR locale, so the row checks only
    // that the locale's own text is used.
    negativa.QtdePecas = -0.0;
    QTest::newRow("negative zero after others")
        << negativa << QStringLiteral("1 - OS: 104/001 - CAMISA DO CILINDRO - Qtde.: ") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(-0.0, 'f', 2)
                           + QStringLiteral("\rOP:10 - [DES-104(C)(1)] - TORNEAMENTO - Nº Proc.:10\r")
                           + QStringLiteral("Ultimo Apontamento: 14/03/24 09:05 Maquina: TORNO 2\rSetup : 00:30:00 Unit.: 00:15:00 Total Op.: 00:45:00");
}

void TestStatusObjetos::descritivo()
{
    QFETCH(TDadosTarefa, tarefa);
    QFETCH(QString, texto);
    // Compares the whole text, so any change of separator or spacing fails the row.
    QCOMPARE(DescritivoTarefa(tarefa), texto);
}

QTEST_GUILESS_MAIN(TestStatusObjetos)
#include "tst_statusobjetos.moc"
