#pragma once
// The order import: one new order of the editor's orders dataset per validated row. Nothing is
// saved here. A failure removes only the orders this import appended, and raises.

#include "UImportacao.h"

class TImportacaoOS : public TImportacao {
public:
    explicit TImportacaoOS(mv::data::DataSet* ADataSet);
    TImportacaoOS(mv::data::DataSet* ADataSet, mv::data::DataSet* AProjetoDataSet);
    TImportacaoOS(std::unique_ptr<TRegraImportacao> ARegraImportacao, std::unique_ptr<TLayoutImportacao> ALayoutImportacao,
                  mv::data::DataSet* ADataSet);

    void Execute(mv::data::DataSet& ASourceDataSet) override;
};
