/*
 * Validates the service sheet against the server's customer register through the generic query
 * provider. Validate checks that there is at least one row, the required columns and every
 * customer name, then fills the empty names. Validation errors also mark the sheet: unknown names
 * get a red background, and ambiguous names a yellow one with a pick list. The sheet's painting
 * and combo box hooks read that state back through ApplyIcon and ApplyComboBoxToCell.
 */
#include "URegraImportacaoServico.h"

#include "CellHooks.h"
#include "DataSet.h"
#include "Field.h"
#include "ImageList.h"
#include "Provider.h"
#include "ProviderConnection.h"
#include "UDMClient.h"
#include "UPesquisa.h"
#include "Workbook.h"
#include "Zarvik.Melvane.Recursos.h"

#include <QPainter>

TRegraImportacaoServico::TRegraImportacaoServico(QObject* AOwner, mv::net::ProviderConnection* ADspSistema)
    : TRegraImportacao(AOwner)
{
    // With no connection at all, FCdsCliente stays empty and every Consultar raises.
    mv::net::ProviderConnection* sistema = ADspSistema ? ADspSistema : (DMClient ? DMClient->dspSistema : nullptr);
    if (sistema)
        FCdsCliente = sistema->provider(QStringLiteral("dspPesquisa"));
}

TRegraImportacaoServico::~TRegraImportacaoServico() = default;

QVariantList TRegraImportacaoServico::Consultar(const QString& ASql, const mv::data::Params& AParams, int AColuna) const
{
    if (!FCdsCliente)
        throw mv::EDatabaseError(QStringLiteral("Sem conexão com o servidor."));
    // the rows may come as typed columns: read them through a table
    mv::data::DataSet tabela;
    tabela.loadFromPacket(FCdsCliente->fetchRecords(ASql, AParams, -1));
    QVariantList valores;
    // An AColuna past the result's columns gives an empty list rather than an error.
    mv::data::Field* campo = tabela.field(AColuna);
    if (!campo)
        return valores;
    for (tabela.first(); !tabela.eof(); tabela.next())
        valores << campo->value();
    return valores;
}

QString TRegraImportacaoServico::EscaparLike(const QString& ATexto)
{
    QString t;
    t.reserve(ATexto.size());
    for (QChar c : ATexto) {
        // Example: "50%_A" becomes "50\%\_A", for use with ESCAPE '\'.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            t += QLatin1Char('\\');
        t += c;
    }
    return t;
}

std::shared_ptr<mv::data::DataSet> TRegraImportacaoServico::Validate(mv::data::DataSet& ALayoutDataSet, mv::sheet::Sheet& ASheet)
{
    std::shared_ptr<mv::data::DataSet> tabela = TRegraImportacao::Validate(ALayoutDataSet, ASheet);
    try {
        if (tabela->isEmpty())
            throw EArgumentException(QStringLiteral("Nenhum registro para ser importado!"));
        ValidateRequired(*tabela);
        // ValidateClientes runs before FillEmptyCliente, so a filled-in name is never checked or
        // coloured.
        ValidateClientes(*tabela, ASheet);
        FillEmptyCliente(*tabela);
    } catch (...) {
        LiberarValidacao();
        throw;
    }
    tabela->first();
    return tabela;
}

void TRegraImportacaoServico::ValidateClientes(mv::data::DataSet& ATabela, mv::sheet::Sheet& ASheet)
{
    // Resets the lists. They stay set after a failed check, so the sheet can offer them, and are
    // cleared only when every name resolves.
    FClientesComboBox.emplace();
    int naoCadastrados = 0;
    const int coluna = FFieldsIndex.value(QStringLiteral("CLIENTE"), -1);
    mv::data::Field& cliente = ATabela.fieldByName(u"CLIENTE");
    for (ATabela.first(); !ATabela.eof(); ATabela.next()) {
        const int linha = LinhaPlanilha(ATabela.recNo());
        const QString texto = cliente.asString();
        // Each checked cell first loses the colour of a previous check, so a corrected name turns
        // plain.
        ASheet.setBackground(linha, coluna, QColor());
        ASheet.setFontColor(linha, coluna, QColor(Qt::black));
        if (texto.isEmpty())
            continue;
        // one customer of exactly that name is the one meant, even when it starts others' names
        QVariantList nomes = Consultar(QStringLiteral("SELECT nome FROM TCLIENTE WHERE nome=") + TPesquisa::Literal(texto));
        // Example: customers "ACME" and "ACME SUL". "ACME" matches one exactly; "AC" matches none
        // exactly and both by prefix, so it turns yellow. Two customers sharing a name also fall
        // through to the prefix search.
        if (nomes.size() != 1)
            nomes = Consultar(QStringLiteral("SELECT nome FROM TCLIENTE WHERE nome LIKE ")
                              + TPesquisa::Literal(EscaparLike(texto) + QLatin1Char('%')) + QStringLiteral(" ESCAPE '\\'"));
        if (nomes.size() == 1) {
            const QString nome = nomes.first().toString();
            ATabela.edit();
            cliente.setAsString(nome);
            ATabela.post();
            // The resolved name is written to both the table and the sheet, so a revalidation
            // finds an exact match.
            ASheet.setValue(linha, coluna, nome);
        } else if (nomes.isEmpty()) {
            ASheet.setBackground(linha, coluna, CorNaoCadastrado());
            ++naoCadastrados;
        } else {
            QStringList itens;
            for (const QVariant& n : nomes)
                itens << n.toString();
            // The empty last item lets the user clear the choice.
            itens << QString();
            FClientesComboBox->emplace_back(linha, itens);
            ASheet.setBackground(linha, coluna, CorVariosClientes());
        }
    }
    if (!FClientesComboBox->empty() || naoCadastrados > 0) {
        QString mensagem;
        if (!FClientesComboBox->empty())
            mensagem += QStringLiteral("Selecione um cliente na lista de clientes (células amarelas).\r");
        if (naoCadastrados > 0)
            mensagem += QStringLiteral("Clientes não cadastrados (células vermelhas).");
        throw EArgumentException(mensagem);
    }
    FClientesComboBox.reset();
}

void TRegraImportacaoServico::FillEmptyCliente(mv::data::DataSet& ATabela)
{
    const QVariantList primeiro =
        Consultar(QStringLiteral("SELECT nome FROM TCLIENTE ORDER BY codigo OFFSET 0 ROWS FETCH NEXT 1 ROWS ONLY"));
    if (primeiro.isEmpty())
        return;
    mv::data::Field& cliente = ATabela.fieldByName(u"CLIENTE");
    for (ATabela.first(); !ATabela.eof(); ATabela.next())
        if (cliente.asString().isEmpty()) {
            ATabela.edit();
            cliente.setAsString(primeiro.first().toString());
            ATabela.post();
        }
}

void TRegraImportacaoServico::ApplyIcon(QPainter& ACanvas, const QRect& ARect)
{
    // Only yellow cells get the icon, drawn 18 pixels in from the right edge and vertically
    // centred.
    if (ACanvas.brush().color() != CorVariosClientes())
        return;
    if (mv::ImageList* imagens = RecursosJanelas().ImageList16)
        ACanvas.drawPixmap(ARect.right() - 18, ARect.center().y() - 8, imagens->pixmap(54));
}

void TRegraImportacaoServico::ApplyComboBoxToCell(const mv::sheet::CellContext& ACell, TComboBoxProperties& ACustomProperties)
{
    // Serves only the customer column, and only while lists from a failed check exist; the first
    // list for the row wins.
    if (!FClientesComboBox || ACell.col != FFieldsIndex.value(QStringLiteral("CLIENTE"), -1))
        return;
    for (const TClienteComboBox& c : *FClientesComboBox)
        if (c.Row(ACell.row) >= 0) {
            ACustomProperties.Ativo = true;
            ACustomProperties.Items = c.Items();
            return;
        }
}
