/*
 * Builds the parameter dialog of a stored report and copies what the user typed back into a
 * dataset's parameters. Callers set vQuery before showing it. FormShow then parses that text
 * through CdsSql and, for each parameter, adds an editor chosen by the name's prefix, named with
 * the upper-cased parameter name, plus a row in FDMemTable1. Ok closes the dialog only when
 * ValoresValidos accepts every float text. CopiarValores then walks FDMemTable1, finds each editor
 * by that same name, and sets the destination parameter's type and value. PerguntarParametros runs
 * this whole sequence on one dialog.
 */
#include "UFMGeradorRelatorioParams.h"

#include "DataSet.h"
#include "Field.h"
#include "FormatSettings.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Dialogs.h"

#include "Guard.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <climits>
#include <memory>
#include <optional>

using mv::data::FieldType;
using mv::data::FormatSettings;

namespace {

enum class TipoParametro { Nenhum, Data, Texto, Numero, Inteiro };

/// The kind a parameter's upper-cased name encodes, and its label (the name less the prefix).
TipoParametro Reconhecer(const QString& pNome, QString& pLabel)
{
    // None of the four prefixes is the start of another, so their order does not matter. Names
    // must already be upper case; "FTDATEINICIO", for example, gives Data with the label "INICIO".
    static const struct {
        const char* prefixo;
        TipoParametro tipo;
    } prefixos[] = {{"FTDATE", TipoParametro::Data},
                    {"FTSTRING", TipoParametro::Texto},
                    {"FTFLOAT", TipoParametro::Numero},
                    {"FTINTEGER", TipoParametro::Inteiro}};
    for (const auto& p : prefixos) {
        const QLatin1String prefixo(p.prefixo);
        if (pNome.startsWith(prefixo)) {
            pLabel = pNome.mid(prefixo.size());
            return p.tipo;
        }
    }
    // Without a known prefix the whole name becomes the label, and FormShow makes no editor for
    // it.
    pLabel = pNome;
    return TipoParametro::Nenhum;
}

/// A float parameter's text as a number: the program's own way of writing one, else with "."
/// decimals; nothing when it is neither.
std::optional<double> NumeroDoTexto(const QString& pTexto)
{
    // The program's own number format is tried first, on the text as typed. Only when that fails
    // is the trimmed text read by the internal rules.
    if (auto n = FormatSettings::current().tryTextToFloat(pTexto))
        return n;
    return FormatSettings::tryInternalTextToNumber(QStringView(pTexto).trimmed());
}

} // namespace

// FDMemTable1 gets its two 100-character string fields here, before FormShow creates its dataset.
TFMGeradorRelatorioParams::TFMGeradorRelatorioParams(QWidget* AOwner)
    : TFMDialogOkCancel(AOwner), CdsSql(new TMvClientDataSet(this)), FDMemTable1(new mv::data::DataSet(this))
{
    setObjectName(QStringLiteral("FMGeradorRelatorioParams"));
    CdsSql->setObjectName(QStringLiteral("CdsSql"));
    FDMemTable1->setObjectName(QStringLiteral("FDMemTable1"));
    FDMemTable1->addField(QStringLiteral("label"), FieldType::String, 100);
    FDMemTable1->addField(QStringLiteral("parametro"), FieldType::String, 100);
    lblAppTitle->setText(QStringLiteral("Parâmetros gerador de relatório"));
    lblAppDescription->setText(QString());
    // Ok closes only when every number parameter reads as a number
    DefinirModalResult(btnOk, mrNone);
    // Ok was set to return no modal result, so this guarded handler alone closes the dialog, and
    // only when the values pass.
    mv::connectGuarded(btnOk, &QPushButton::clicked, this, [this] {
        if (ValoresValidos())
            done(mrOk);
    });
}

bool TFMGeradorRelatorioParams::ValoresValidos()
{
    for (QLineEdit* texto : findChildren<QLineEdit*>()) {
        // Only line edits named FTFLOAT… are checked. Blank text passes, and CopiarValores later
        // sends it as a string. The loop stops at the first text that reads as no number.
        if (!texto->objectName().startsWith(QLatin1String("FTFLOAT")) || texto->text().trimmed().isEmpty()
            || NumeroDoTexto(texto->text()))
            continue;
        QString label;
        Reconhecer(texto->objectName(), label);
        texto->setFocus();
        texto->selectAll();
        ExibirInformacao(QStringLiteral("O parâmetro ") + label + QStringLiteral(" não é um número válido: ") + texto->text());
        return false;
    }
    return true;
}

// Each parameter adds 30 only while the height is still below 400. Six parameters give 385, a
// seventh gives 415, and any count from seven up stays at 415.
int TFMGeradorRelatorioParams::Altura(int pParametros)
{
    int altura = 205;
    for (int i = 0; i < pParametros; ++i) {
        if (altura < 400)
            altura += 30;
    }
    return altura;
}

void TFMGeradorRelatorioParams::FormCreate()
{
    // Standard date formats are forced at creation, before FormShow reads shortDatePattern for the
    // date editors.
    FormatSettings::forceStandardDateTimeFormats();
}

void TFMGeradorRelatorioParams::FormShow()
{
    // This only parses the parameters out of vQuery; CdsSql is never opened.
    CdsSql->setCommandTextAndParams(vQuery);
    const FormatSettings formatos = FormatSettings::current();
    // The dataset is created only once, so a second FormShow appends to the rows that are already
    // there.
    if (!FDMemTable1->active())
        FDMemTable1->createDataSet();
    int parametros = 0;
    // A row is appended and counted for every parameter, even one with no editor. Such a row is
    // later skipped in CopiarValores because findChild finds nothing by that name.
    for (const mv::data::Param& p : CdsSql->params()) {
        const QString nome = p.name.toUpper();
        QString label;
        QWidget* editor = nullptr;
        switch (Reconhecer(nome, label)) {
        case TipoParametro::Data: {
            auto* data = new QDateEdit(Hoje());
            data->setDisplayFormat(formatos.shortDatePattern());
            data->setCalendarPopup(true);
            editor = data;
            break;
        }
        case TipoParametro::Texto:
        case TipoParametro::Numero: {
            auto* texto = new QLineEdit;
            texto->setPlaceholderText(QStringLiteral("Digite o parametro:") + label);
            editor = texto;
            break;
        }
        case TipoParametro::Inteiro: {
            auto* inteiro = new QSpinBox;
            inteiro->setRange(INT_MIN, INT_MAX);
            inteiro->setValue(0);
            editor = inteiro;
            break;
        }
        case TipoParametro::Nenhum:
            break;
        }
        if (editor) {
            editor->setObjectName(nome);
            dxLayoutGroup1->addItem(label, editor, QStringLiteral("lyi") + nome);
        }
        FDMemTable1->append();
        FDMemTable1->fieldByName(u"label").setAsString(label);
        FDMemTable1->fieldByName(u"parametro").setAsString(nome);
        FDMemTable1->post();
        ++parametros;
    }
    dxLayoutGroup1->addStretch();
    FDMemTable1->first();
    // The width is kept, and the height follows Altura for the number of parameters counted above.
    resize(width(), Altura(parametros));
    // The first parameter's editor is found by its upper-cased name, the object name it was given
    // when its editor was added.
    if (QWidget* primeiro = findChild<QWidget*>(CdsSql->params().isEmpty() ? QString() : CdsSql->params().front().name.toUpper()))
        primeiro->setFocus();
}

void TFMGeradorRelatorioParams::CopiarValores(mv::data::DataSet& pDestino) const
{
    if (!FDMemTable1->active())
        return;
    // This moves FDMemTable1's cursor through every row and leaves it at eof.
    for (FDMemTable1->first(); !FDMemTable1->eof(); FDMemTable1->next()) {
        const QString nome = FDMemTable1->fieldByName(u"parametro").asString();
        QWidget* editor = findChild<QWidget*>(nome);
        if (!editor)
            continue;
        mv::data::Param& p = pDestino.paramByName(nome);
        auto* texto = qobject_cast<QLineEdit*>(editor);
        // Only an FTFLOAT line edit is read as a number. For example, "12.5" becomes Float 12.5
        // when either format accepts it, while an empty or unreadable text falls through to the
        // string branch.
        const std::optional<double> numero =
            texto && nome.startsWith(QLatin1String("FTFLOAT")) ? NumeroDoTexto(texto->text()) : std::nullopt;
        if (numero) {
            // compared as a number, as the column it meets is one
            p.type = FieldType::Float;
            p.value = QVariant(*numero);
        } else if (texto) {
            p.type = FieldType::String;
            p.value = QVariant(texto->text());
        } else if (auto* data = qobject_cast<QDateEdit*>(editor)) {
            p.type = FieldType::Date;
            p.value = QVariant(data->date());
        } else if (auto* inteiro = qobject_cast<QSpinBox*>(editor)) {
            p.type = FieldType::Integer;
            p.value = QVariant(inteiro->value());
        }
    }
}

bool PerguntarParametros(mv::data::DataSet& pDados, const QString& pDescricao)
{
    // The unique_ptr keeps the dialog, and with it its editors, alive until CopiarValores has read
    // them after exec returns.
    std::unique_ptr<TFMGeradorRelatorioParams> dialogo(mv::createForm<TFMGeradorRelatorioParams>());
    dialogo->setWindowTitle(QStringLiteral("Parâmetros gerador de relatório"));
    dialogo->lblAppTitle->setText(QStringLiteral("Parâmetros gerador de relatório"));
    dialogo->lblAppDescription->setText(QStringLiteral("Informe abaixo os parâmetros do item:") + pDescricao);
    // The dialog parses the same command text that pDados uses, so the parameter names match those
    // paramByName looks up.
    dialogo->vQuery = pDados.commandText();
    if (dialogo->exec() != mrOk)
        return false;
    dialogo->CopiarValores(pDados);
    return true;
}
