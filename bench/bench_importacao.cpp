// "Validar" of the order sheet: 50,000 rows x 9 columns read into the validated table, at most
// 2x appending the same values to an in-memory table of the same fields (the floor, same run).
// The exit code is 1 when the ratio is over.

#include "BestOf.h"
#include "DataSet.h"
#include "Field.h"
#include "FormatSettings.h"
#include "UImportacaoOS.h"
#include "URegraImportacao.h"
#include "Workbook.h"

#include <QApplication>
#include <cstdio>

namespace {

constexpr int Linhas = 50000;
constexpr int Runs = 5;

void preencher(mv::sheet::Sheet& folha)
{
    const QStringList cab{QStringLiteral("Sequência"), QStringLiteral("Descrição"), QStringLiteral("Quantidade Unitária"),
                          QStringLiteral("Predecessora"), QStringLiteral("Nº do desenho"), QStringLiteral("Revisão"),
                          QStringLiteral("Posição"), QStringLiteral("Data início mais cedo"), QStringLiteral("Data entrega")};
    folha.reserve(qsizetype(Linhas + 1) * 9);
    for (int c = 0; c < cab.size(); ++c)
        folha.setText(0, c, cab[c]);
    for (int r = 1; r <= Linhas; ++r) {
        folha.setValue(r, 0, double(r));
        folha.setText(r, 1, QStringLiteral("PECA %1").arg(r));
        folha.setValue(r, 2, double(1 + r % 7));
        folha.setText(r, 3, r > 1 ? QString::number(r - 2) : QString());
        folha.setText(r, 4, QStringLiteral("D-%1").arg(r));
        folha.setText(r, 5, QStringLiteral("A"));
        folha.setText(r, 6, QString::number(r % 40));
        folha.setText(r, 7, QStringLiteral("01/03/2025"));
        folha.setText(r, 8, QStringLiteral("15/03/2025 08:30"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    mv::sheet::Workbook livro;
    livro.clear(QStringLiteral("OS"));
    preencher(livro.activeSheet());
    const mv::sheet::Sheet& folha = livro.activeSheet();

    const double validar = bench::bestOf(Runs, [&] {
        TImportacaoOS imp(nullptr);
        auto t = imp.Validate(livro.activeSheet());
        if (t->recordCount() != Linhas)
            std::exit(2);
    });

    // The floor: the same values, already converted, appended to a table of the same fields.
    const mv::data::FormatSettings fs = mv::data::FormatSettings::current();
    const double piso = bench::bestOf(Runs, [&] {
        mv::data::DataSet t;
        using mv::data::FieldType;
        t.addField(QStringLiteral("SEQUENCIA"), FieldType::Integer);
        t.addField(QStringLiteral("SUBTITULO"), FieldType::String, 100);
        t.addField(QStringLiteral("QTDE_UN"), FieldType::Integer);
        t.addField(QStringLiteral("PREDECESSORAS"), FieldType::String, 250);
        t.addField(QStringLiteral("N_DESENHO"), FieldType::String, 50);
        t.addField(QStringLiteral("REVISAO_DESENHO"), FieldType::String, 20);
        t.addField(QStringLiteral("POSICAO_DESENHO"), FieldType::String, 20);
        t.addField(QStringLiteral("DT_INICIO_MAIS_CEDO"), FieldType::DateTime);
        t.addField(QStringLiteral("DT_PREVISTA"), FieldType::DateTime);
        t.createDataSet();
        const QList<mv::data::Field*> f = t.fields();
        t.disableControls();
        for (int r = 1; r <= Linhas; ++r) {
            t.append();
            f[0]->setValue(folha.text(r, 0).toLongLong());
            f[1]->setAsString(folha.text(r, 1));
            f[2]->setValue(folha.text(r, 2).toLongLong());
            if (!folha.text(r, 3).isEmpty())
                f[3]->setAsString(folha.text(r, 3));
            f[4]->setAsString(folha.text(r, 4));
            f[5]->setAsString(folha.text(r, 5));
            f[6]->setAsString(folha.text(r, 6));
            f[7]->setValue(*fs.tryTextToDateTime(folha.text(r, 7)));
            f[8]->setValue(*fs.tryTextToDateTime(folha.text(r, 8)));
            t.post();
        }
        t.enableControls();
    });
    const double razao = validar / piso;
    std::printf("validar  %d linhas x 9: %.1f ms, piso %.1f ms, razao %.2f (limite 2.00)\n", Linhas, validar, piso, razao);
    return razao <= 2.0 ? 0 : 1;
}
