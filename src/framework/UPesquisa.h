#pragma once
// The search over a source client dataset: composes "SELECT <list> FROM <NomeTabela> WHERE ..."
// on the client, runs it on the system's generic query provider and loads the chosen row into
// the source by its key (SelectByInc).

#include "DataSet.h"
#include "UIPesquisa.h"

#include <QPointer>

class TMvClientDataSet;
namespace mv::net {
class ProviderConnection;
}

class TPesquisa : public IPesquisa {
public:
    /// ADspSistema: the system's provider connection (default: that of DMClient).
    TPesquisa(TMvClientDataSet* ASourceDataSet, const QString& ACamposPesquisa, bool AColunaCodigoVisivel,
              bool AUsarColunaCodigo, mv::net::ProviderConnection* ADspSistema = nullptr);
    ~TPesquisa() override;

    void Executar(const QString& APredicado) override;
    void ConectarDSC(mv::data::DataSource* ADataSource) override;
    int GetTotalRegistros() const override;
    QList<TCampo> GetCamposPesquisa() const override;
    void Select() override;
    bool ExecutarSelect(const QString& APredicado) override;
    QList<mv::data::Field*> GetRegistroSelecionado() const override;
    bool ColunaExiste(const QString& AColuna) const override;

    /// The select list ("CODIGO,DESCRICAO,INATIVO").
    const QString& CamposPesquisa() const { return FCamposPesquisa; }
    /// " WHERE ..." for the extra condition and the source's filter text, or empty.
    QString MontarWhere(const QString& APredicado) const;
    /// The whole statement Executar sends.
    QString MontarSelect(const QString& APredicado) const;
    mv::data::DataSet& CdsPesquisa() { return FCdsPesquisa; }

    /// A text as a literal of the server's SQL: in single quotes, every single quote doubled.
    static QString Literal(const QString& AValor);
    /// A condition as one parenthesised group (unchanged when it already is one); empty stays empty.
    static QString Grupo(const QString& ACondicao);

private:
    mv::data::DataSet FCdsPesquisa;
    QPointer<TMvClientDataSet> FSourceDataSet;
    QString FCamposPredicado;
    QString FCamposPesquisa;
};
