#pragma once
// The service import: one new service per validated row, applied in one go, and then, for each
// service whose product was found, the server's copy of that product's structure into it.
// Nothing is applied when a row fails; a failing copy names the services left without structure.

#include "UImportacao.h"

namespace mv::net {
class ProviderConnection;
class SqlConnection;
} // namespace mv::net

class TImportacaoServico : public TImportacao {
public:
    /// ADspSistema: the system's provider connection (default: that of DMClient).
    explicit TImportacaoServico(mv::data::DataSet* ADestDataSet, mv::net::ProviderConnection* ADspSistema = nullptr);
    TImportacaoServico(std::unique_ptr<TRegraImportacao> ARegraImportacao, std::unique_ptr<TLayoutImportacao> ALayoutImportacao,
                       mv::data::DataSet* ADestDataSet);

    void Execute(mv::data::DataSet& ASourceDataSet) override;
};
