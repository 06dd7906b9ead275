#pragma once
// What a search dialog needs of a search: run it with an extra condition, its result rows, the
// searchable fields, and loading the chosen row into the source dataset.

#include <QList>
#include <QString>
#include <memory>

namespace mv::data {
class DataSet;
class DataSource;
class Field;
} // namespace mv::data

struct TCampo {
    QString Campo;   ///< the field name
    QString Display; ///< its display label
};

class IPesquisa {
public:
    virtual ~IPesquisa() = default;
    /// Runs the search with APredicado (a condition in the server's SQL; empty: none) added.
    virtual void Executar(const QString& APredicado) = 0;
    /// Binds ADataSource to the result rows.
    virtual void ConectarDSC(mv::data::DataSource* ADataSource) = 0;
    /// Rows of the last run; 0 before the first.
    virtual int GetTotalRegistros() const = 0;
    virtual QList<TCampo> GetCamposPesquisa() const = 0;
    /// Loads the current result row into the source dataset by its key; raises
    /// "Nenhum registro selecionado" when there is none.
    virtual void Select() = 0;
    /// Executar, and Select when exactly one row came back; true then.
    virtual bool ExecutarSelect(const QString& APredicado) = 0;
    /// The fields of the current result row.
    virtual QList<mv::data::Field*> GetRegistroSelecionado() const = 0;
    virtual bool ColunaExiste(const QString& AColuna) const = 0;
};

using IPesquisaPtr = std::shared_ptr<IPesquisa>;
