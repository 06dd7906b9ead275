/*
 * Holds an import's owned rule and layout. Validation is handed to the rule together with the
 * layout's dataset, and the destructor is defined where both owned types are complete.
 */
#include "UImportacao.h"

#include "DataSet.h"
#include "ULayoutImportacao.h"
#include "URegraImportacao.h"

TImportacao::TImportacao(std::unique_ptr<TRegraImportacao> ARegra, std::unique_ptr<TLayoutImportacao> ALayout,
                         mv::data::DataSet* ADestDataSet)
    : FRegra(std::move(ARegra)), FLayout(std::move(ALayout)), FDestDataSet(ADestDataSet)
{
}

TImportacao::~TImportacao() = default;

std::shared_ptr<mv::data::DataSet> TImportacao::Validate(mv::sheet::Sheet& ASheet)
{
    return FRegra->Validate(FLayout->LayoutDataSet(), ASheet);
}
