/*
 * Searches over a source client dataset. The constructor fixes the select list from the source's
 * fields. Executar composes the statement with MontarSelect and MontarWhere and loads the rows
 * into the inner FCdsPesquisa through the system's dspPesquisa provider. Select then moves the
 * source onto the chosen row by its key. A DataSource bound with ConectarDSC shows the inner rows,
 * and GetTotalRegistros, GetRegistroSelecionado and ExecutarSelect all read what the last Executar
 * left there.
 */
#include "UPesquisa.h"

#include "DataPacket.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Provider.h"
#include "Field.h"
#include "ProviderConnection.h"
#include "UDMClient.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QRegularExpression>

TPesquisa::TPesquisa(TMvClientDataSet* ASourceDataSet, const QString& ACamposPesquisa, bool AColunaCodigoVisivel,
                     bool AUsarColunaCodigo, mv::net::ProviderConnection* ADspSistema)
    : FSourceDataSet(ASourceDataSet), FCamposPredicado(ACamposPesquisa)
{
    FCdsPesquisa.setObjectName(QStringLiteral("FCdsPesquisa"));
    // An explicit connection wins; otherwise DMClient's dspSistema is used. With neither, no
    // provider is set and Executar reopens the dataset instead of fetching.
    mv::net::ProviderConnection* sistema = ADspSistema ? ADspSistema : (DMClient ? DMClient->dspSistema : nullptr);
    if (sistema)
        FCdsPesquisa.setProvider(sistema->provider(QStringLiteral("dspPesquisa")));

    // the code column is the source's key (CODIGO but for a few tables, such as the reports' ID)
    const QString codigo = ASourceDataSet->NomeCampoInc().isEmpty() ? QStringLiteral("CODIGO") : ASourceDataSet->NomeCampoInc();
    QStringList lista;
    // The key is put first when asked for, so it leads the list even though the loop below skips
    // it: e.g. CODIGO,DESCRICAO,INATIVO.
    if (AUsarColunaCodigo)
        lista << codigo;
    for (mv::data::Field* f : ASourceDataSet->fields()) {
        const QString nome = f->fieldName();
        // Hiding acts on the source's own field, so the key column also disappears from the
        // source's grids, not only from the search.
        if (!AColunaCodigoVisivel && nome.compare(codigo, Qt::CaseInsensitive) == 0)
            f->setVisible(false);
        const auto tipo = f->dataType();
        // Blob, graphic and nested-dataset fields never enter the select list, whatever their
        // flags.
        if (tipo == mv::data::FieldType::Blob || tipo == mv::data::FieldType::Graphic || tipo == mv::data::FieldType::DataSet)
            continue;
        // Only fields flagged pfInWhere are listed. COD_EMPRESA and the key are left out, compared
        // without case; the key was already added above or deliberately omitted.
        if ((f->providerFlags() & mv::data::pfInWhere) && nome.compare(QLatin1String("COD_EMPRESA"), Qt::CaseInsensitive) != 0 &&
            nome.compare(codigo, Qt::CaseInsensitive) != 0)
            lista << nome;
    }
    FCamposPesquisa = lista.join(QLatin1Char(','));
}

TPesquisa::~TPesquisa() = default;

QString TPesquisa::Literal(const QString& AValor)
{
    QString v = AValor;
    // Example: O'Brien becomes 'O''Brien', so the text cannot end the literal early.
    return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QString TPesquisa::Grupo(const QString& ACondicao)
{
    const QString c = ACondicao.trimmed();
    if (c.isEmpty())
        return c;
    // Already one group when the parenthesis that opens it closes at the very end (literals skipped).
    if (c.startsWith(QLatin1Char('('))) {
        int nivel = 0;
        bool literal = false;
        // Example: "(a=1 or b=2)" closes its first group at the last character and is returned
        // unchanged. "(a=1) or (b=2)" closes it at index 4, so the whole text is wrapped as
        // "((a=1) or (b=2))".
        for (qsizetype i = 0; i < c.size(); ++i) {
            const QChar ch = c[i];
            if (ch == QLatin1Char('\''))
                literal = !literal; // a doubled quote toggles twice
            else if (literal)
                continue;
            else if (ch == QLatin1Char('('))
                ++nivel;
            else if (ch == QLatin1Char(')') && --nivel == 0)
                return i == c.size() - 1 && !literal ? c : QLatin1Char('(') + c + QLatin1Char(')');
        }
    }
    // Reached when the text does not start with '(' or its parentheses never return to level zero.
    return QLatin1Char('(') + c + QLatin1Char(')');
}

QString TPesquisa::MontarWhere(const QString& APredicado) const
{
    // only whole connector words: "ordem = 1" keeps its "or"
    static const QRegularExpression conectores(QStringLiteral("^(\\s*(and|or)\\b)+\\s*"));
    QString predicado = APredicado.trimmed();
    // Leading connectors are stripped, however many, so callers may pass " and x = 1" and get "x =
    // 1".
    predicado.remove(conectores);
    const QString filtro = FSourceDataSet ? FSourceDataSet->filterText().trimmed() : QString();
    if (predicado.isEmpty() && filtro.isEmpty())
        return {};
    // With one side empty the other is used as it is, ungrouped: a predicate "a = 1 or b = 2"
    // alone gives " WHERE a = 1 or b = 2".
    if (predicado.isEmpty() || filtro.isEmpty())
        return QStringLiteral(" WHERE ") + predicado + filtro;
    // Each side one group: an "or" in either never lets a row escape the other.
    return QStringLiteral(" WHERE ") + Grupo(predicado) + QStringLiteral(" and ") + Grupo(filtro);
}

QString TPesquisa::MontarSelect(const QString& APredicado) const
{
    return QStringLiteral("SELECT ") + FCamposPesquisa + QStringLiteral(" FROM ") +
           (FSourceDataSet ? FSourceDataSet->NomeTabela() : QString()) + MontarWhere(APredicado);
}

void TPesquisa::Executar(const QString& APredicado)
{
    const QString comando = MontarSelect(APredicado);
    if (const std::shared_ptr<mv::data::Provider> provedor = FCdsPesquisa.provider()) {
        // The rows first: a call that fails leaves the last result in place.
        mv::data::DataPacket pacote = provedor->fetchRecords(comando, FCdsPesquisa.params(), FCdsPesquisa.packetRecords());
        FCdsPesquisa.setCommandText(comando);
        FCdsPesquisa.loadFromPacket(std::move(pacote));
    } else {
        // Without a provider, the new command text takes effect by closing and reopening the
        // dataset.
        FCdsPesquisa.close();
        FCdsPesquisa.setCommandText(comando);
        FCdsPesquisa.open();
    }
    if (!FSourceDataSet)
        return;
    // Result columns take the display labels of the source fields with the same name. Columns with
    // no matching source field keep their own labels.
    for (mv::data::Field* f : FCdsPesquisa.fields())
        if (mv::data::Field* origem = FSourceDataSet->findField(f->fieldName()))
            f->setDisplayLabel(origem->displayLabel());
}

void TPesquisa::ConectarDSC(mv::data::DataSource* ADataSource)
{
    ADataSource->setDataSet(&FCdsPesquisa);
}

int TPesquisa::GetTotalRegistros() const
{
    // An inactive dataset counts as zero rows, which is what GetTotalRegistros returns before the
    // first run.
    return FCdsPesquisa.active() ? FCdsPesquisa.recordCount() : 0;
}

QList<TCampo> TPesquisa::GetCamposPesquisa() const
{
    QList<TCampo> campos;
    for (const QString& parte : FCamposPredicado.split(QLatin1Char(','))) {
        const QString nome = parte.trimmed();
        if (nome.isEmpty())
            continue;
        // Labels come from the source fields named in FCamposPredicado. Blank entries, such as one
        // left by a trailing comma, are skipped.
        campos.append(TCampo{nome, FSourceDataSet->fieldByName(nome).displayLabel()});
    }
    return campos;
}

void TPesquisa::Select()
{
    if (!FCdsPesquisa.active() || FCdsPesquisa.isEmpty() || !FSourceDataSet)
        throw mv::Exception(QStringLiteral("Nenhum registro selecionado"));
    // The key is read from the result under the source's NomeCampoInc, as an integer, and handed
    // to SelectByInc.
    const int chave = FCdsPesquisa.fieldByName(FSourceDataSet->NomeCampoInc()).asInteger();
    FSourceDataSet->SelectByInc(chave);
}

bool TPesquisa::ExecutarSelect(const QString& APredicado)
{
    Executar(APredicado);
    // Zero rows or several rows leave the source untouched and return false, leaving the choice to
    // a dialog.
    if (GetTotalRegistros() != 1)
        return false;
    Select();
    return true;
}

QList<mv::data::Field*> TPesquisa::GetRegistroSelecionado() const
{
    return FCdsPesquisa.fields();
}

bool TPesquisa::ColunaExiste(const QString& AColuna) const
{
    return FSourceDataSet && FSourceDataSet->findField(AColuna);
}
