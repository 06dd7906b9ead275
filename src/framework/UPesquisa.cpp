#include "UPesquisa.h"

#include "DataSource.h"
#include "Exceptions.h"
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
    mv::net::ProviderConnection* sistema = ADspSistema ? ADspSistema : (DMClient ? DMClient->dspSistema : nullptr);
    if (sistema)
        FCdsPesquisa.setProvider(sistema->provider(QStringLiteral("dspPesquisa")));

    QStringList lista;
    if (AUsarColunaCodigo)
        lista << QStringLiteral("CODIGO");
    for (mv::data::Field* f : ASourceDataSet->fields()) {
        const QString nome = f->fieldName();
        if (!AColunaCodigoVisivel && nome.compare(QLatin1String("CODIGO"), Qt::CaseInsensitive) == 0)
            f->setVisible(false);
        const auto tipo = f->dataType();
        if (tipo == mv::data::FieldType::Blob || tipo == mv::data::FieldType::Graphic || tipo == mv::data::FieldType::DataSet)
            continue;
        if ((f->providerFlags() & mv::data::pfInWhere) && nome.compare(QLatin1String("COD_EMPRESA"), Qt::CaseInsensitive) != 0 &&
            nome.compare(QLatin1String("CODIGO"), Qt::CaseInsensitive) != 0)
            lista << nome;
    }
    FCamposPesquisa = lista.join(QLatin1Char(','));
}

TPesquisa::~TPesquisa() = default;

QString TPesquisa::Literal(const QString& AValor)
{
    QString v = AValor;
    return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QString TPesquisa::MontarWhere(const QString& APredicado) const
{
    QString w;
    if (!APredicado.trimmed().isEmpty())
        w += QStringLiteral(" and ") + APredicado.trimmed();
    const QString filtro = FSourceDataSet ? FSourceDataSet->filterText().trimmed() : QString();
    if (!filtro.isEmpty())
        w += QStringLiteral(" and ") + filtro;
    if (w.isEmpty())
        return {};
    // only whole connector words: "ordem = 1" keeps its "or"
    static const QRegularExpression conectores(QStringLiteral("^(\\s*(and|or)\\b)+\\s*"));
    w.remove(conectores);
    return QStringLiteral(" WHERE ") + w;
}

QString TPesquisa::MontarSelect(const QString& APredicado) const
{
    return QStringLiteral("SELECT ") + FCamposPesquisa + QStringLiteral(" FROM ") +
           (FSourceDataSet ? FSourceDataSet->NomeTabela() : QString()) + MontarWhere(APredicado);
}

void TPesquisa::Executar(const QString& APredicado)
{
    FCdsPesquisa.close();
    FCdsPesquisa.setCommandText(MontarSelect(APredicado));
    FCdsPesquisa.open();
    if (!FSourceDataSet)
        return;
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
    return FCdsPesquisa.active() ? FCdsPesquisa.recordCount() : 0;
}

QList<TCampo> TPesquisa::GetCamposPesquisa() const
{
    QList<TCampo> campos;
    for (const QString& parte : FCamposPredicado.split(QLatin1Char(','))) {
        const QString nome = parte.trimmed();
        if (nome.isEmpty())
            continue;
        campos.append(TCampo{nome, FSourceDataSet->fieldByName(nome).displayLabel()});
    }
    return campos;
}

void TPesquisa::Select()
{
    if (!FCdsPesquisa.active() || FCdsPesquisa.isEmpty() || !FSourceDataSet)
        throw mv::Exception(QStringLiteral("Nenhum registro selecionado"));
    const int chave = FCdsPesquisa.fieldByName(FSourceDataSet->NomeCampoInc()).asInteger();
    FSourceDataSet->SelectByInc(chave);
}

bool TPesquisa::ExecutarSelect(const QString& APredicado)
{
    Executar(APredicado);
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
