/*
 * Maps the layout's columns onto the sheet's header row, reads the data rows into a new table, and
 * checks the required columns. Validate runs MapColumns, then LoadRows, and keeps the result. It
 * also records which sheet row each record came from, so later checks can colour or edit the right
 * cell.
 */
#include "URegraImportacao.h"

#include "DataSet.h"
#include "Field.h"
#include "FormatSettings.h"
#include "UEColumnNotFound.h"
#include "Workbook.h"

namespace {

bool campoInteiro(mv::data::FieldType t)
{
    using mv::data::FieldType;
    return t == FieldType::Integer || t == FieldType::SmallInt || t == FieldType::LargeInt;
}

} // namespace

TRegraImportacao::TRegraImportacao(QObject* AOwner) : QObject(AOwner) {}

TRegraImportacao::~TRegraImportacao() = default;

// Example: "  data entrega " becomes "DATA ENTREGA", but "ê" stays lowercase, so "Sequência"
// becomes "SEQUêNCIA".
QString TRegraImportacao::Normalizar(const QString& ATexto)
{
    QString t = ATexto.trimmed();
    for (QChar& c : t)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    return t;
}

QDateTime TRegraImportacao::LerDataHora(const QString& ATexto)
{
    // The one place that says which texts are dates: d/M/yyyy or d/M/yy, with an optional H:mm[:ss].
    const std::optional<QDateTime> v = mv::data::FormatSettings::current().tryTextToDateTime(ATexto.trimmed());
    // Empty or unparsable text gives a null QDateTime, which callers test with isValid.
    return v ? *v : QDateTime();
}

int TRegraImportacao::LinhaPlanilha(int ARecNo) const
{
    // Example: FLinhas [1, 2, 4] (sheet row 3 blank) maps record 3 to row 4; record 0 or 4 gives
    // -1.
    return ARecNo >= 1 && ARecNo <= FLinhas.size() ? FLinhas[ARecNo - 1] : -1;
}

void TRegraImportacao::LiberarValidacao()
{
    FValidatedMemTable.reset();
    FLinhas.clear();
}

std::shared_ptr<mv::data::DataSet> TRegraImportacao::Validate(mv::data::DataSet& ALayoutDataSet, mv::sheet::Sheet& ASheet)
{
    // The previous result is cleared first, so a validation that throws leaves no table behind.
    LiberarValidacao();
    auto tabela = std::make_shared<mv::data::DataSet>();
    tabela->setObjectName(QStringLiteral("FValidatedMemTable"));
    FFieldsIndex.clear();
    FObrigatorios.clear();
    MapColumns(ALayoutDataSet, ASheet, *tabela);
    tabela->createDataSet();
    // The layout's captions are copied so that the error messages name columns as the sheet shows
    // them.
    for (mv::data::Field* f : ALayoutDataSet.fields())
        if (mv::data::Field* destino = tabela->findField(f->fieldName()))
            destino->setDisplayLabel(f->displayLabel());
    LoadRows(ASheet, *tabela);
    FValidatedMemTable = tabela;
    return tabela;
}

void TRegraImportacao::MapColumns(mv::data::DataSet& ALayoutDataSet, const mv::sheet::Sheet& ASheet, mv::data::DataSet& AResult)
{
    const int ultima = ASheet.lastCol();
    for (mv::data::Field* f : ALayoutDataSet.fields()) {
        const QString nome = Normalizar(f->fieldName());
        const QString rotulo = Normalizar(f->displayLabel());
        int coluna = -1;
        // Scans header row 0 from the left. The first cell equal to the field name or to its
        // caption wins.
        for (int c = 0; c <= ultima && coluna < 0; ++c) {
            const QString texto = Normalizar(ASheet.text(0, c));
            if (!texto.isEmpty() && (texto == nome || texto == rotulo))
                coluna = c;
        }
        if (coluna < 0)
            throw EColumnNotFound(f->displayLabel());
        // the required check is ValidateRequired's, with its own message, after the rows are read
        AResult.addField(f->fieldName(), f->dataType(), f->size());
        if (f->required())
            FObrigatorios << f->fieldName();
        FFieldsIndex.insert(f->fieldName(), coluna);
    }
}

void TRegraImportacao::LoadRows(const mv::sheet::Sheet& ASheet, mv::data::DataSet& AResult)
{
    struct Mapa {
        mv::data::Field* campo;
        int coluna;
        bool inteiro;
        bool dataHora;
    };
    QVector<Mapa> mapas;
    for (auto it = FFieldsIndex.cbegin(); it != FFieldsIndex.cend(); ++it) {
        mv::data::Field& f = AResult.fieldByName(it.key());
        mapas.append({&f, it.value(), campoInteiro(f.dataType()), f.dataType() == mv::data::FieldType::DateTime});
    }
    AResult.disableControls();
    try {
        // Row 0 is the header, so data starts at row 1.
        for (int linha = 1; linha <= ASheet.lastRow(); ++linha) {
            AResult.append();
            int vazias = 0;
            for (const Mapa& m : mapas) {
                // a missing cell is an empty one: a gap never ends the data
                const QString texto = ASheet.text(linha, m.coluna);
                if (texto.isEmpty()) {
                    ++vazias;
                    continue;
                }
                if (m.inteiro) {
                    bool ok = false;
                    // Example: " 12 " is stored as 12; "12,5" or "abc" raises, naming the caption
                    // and the text.
                    const qint64 v = texto.trimmed().toLongLong(&ok);
                    if (!ok)
                        throw EArgumentException(QStringLiteral("O Campo ") + m.campo->displayLabel()
                                                 + QStringLiteral(" não pode ter caractere especial") + QStringLiteral("<< ")
                                                 + texto + QStringLiteral(" >>"));
                    m.campo->setValue(v);
                } else if (m.dataHora) {
                    const QDateTime v = LerDataHora(texto);
                    if (!v.isValid())
                        throw EArgumentException(QStringLiteral("O Campo ") + m.campo->displayLabel() + QStringLiteral(" não é valido")
                                                 + QStringLiteral("<< ") + texto + QStringLiteral(" >>"));
                    m.campo->setValue(v);
                } else {
                    m.campo->setAsString(texto);
                }
            }
            // A row where every mapped cell is empty is dropped and gets no FLinhas entry, so the
            // record numbers skip it.
            if (vazias == mapas.size()) {
                AResult.cancel();
            } else {
                AResult.post();
                FLinhas.append(linha);
            }
        }
    } catch (...) {
        // The row map is cleared and the half-filled table is never stored, so nothing from the
        // failed read remains.
        FLinhas.clear();
        AResult.enableControls();
        throw;
    }
    AResult.enableControls();
    AResult.first();
}

void TRegraImportacao::ValidateRequired(mv::data::DataSet& ADataSet)
{
    for (mv::data::Field* f : ADataSet.fields()) {
        // The validated table's fields are added without the required flag, so FObrigatorios is
        // what marks the layout's required columns here.
        if (!f->required() && !FObrigatorios.contains(f->fieldName()))
            continue;
        auto falta = [f] {
            return EArgumentException(QStringLiteral("A coluna ") + f->displayLabel() + QStringLiteral(" não pode ter nenhuma entrada nula"));
        };
        if (ADataSet.isEmpty())
            throw falta();
        for (ADataSet.first(); !ADataSet.eof(); ADataSet.next())
            if (f->isNull())
                throw falta();
    }
    ADataSet.first();
}
