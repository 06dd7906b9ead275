#pragma once
// An import: a rule and a layout (owned) and the destination dataset (not owned); Validate turns
// a sheet into the table that Execute adds to the destination.

#include "DataSet.h"

#include <QPointer>
#include <memory>

namespace mv::sheet {
class Sheet;
}
class TLayoutImportacao;
class TRegraImportacao;

class TImportacao {
public:
    TImportacao(std::unique_ptr<TRegraImportacao> ARegra, std::unique_ptr<TLayoutImportacao> ALayout,
                mv::data::DataSet* ADestDataSet);
    virtual ~TImportacao();
    TImportacao(const TImportacao&) = delete;
    TImportacao& operator=(const TImportacao&) = delete;

    virtual TRegraImportacao* GetRegra() const { return FRegra.get(); }
    TRegraImportacao* Regra() const { return GetRegra(); }
    TLayoutImportacao* Layout() const { return FLayout.get(); }
    mv::data::DataSet* DestDataSet() const { return FDestDataSet; }

    /// Adds the validated table's rows to the destination.
    virtual void Execute(mv::data::DataSet& ASourceDataSet) = 0;
    /// The rule's validation of the sheet with the layout.
    virtual std::shared_ptr<mv::data::DataSet> Validate(mv::sheet::Sheet& ASheet);

protected:
    std::unique_ptr<TRegraImportacao> FRegra;
    std::unique_ptr<TLayoutImportacao> FLayout;
    QPointer<mv::data::DataSet> FDestDataSet;
};
