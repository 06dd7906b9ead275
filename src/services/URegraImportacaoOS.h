#pragma once
// The order rule: the base checks, the required columns, and a missing delivery date taken
// from the service when there is one.

#include "DataSet.h"
#include "URegraImportacao.h"

#include <QPointer>

class TRegraImportacaoOS : public TRegraImportacao {
    Q_OBJECT
public:
    explicit TRegraImportacaoOS(QObject* AOwner = nullptr, mv::data::DataSet* AProjetoDataSet = nullptr);

    std::shared_ptr<mv::data::DataSet> Validate(mv::data::DataSet& ALayoutDataSet, mv::sheet::Sheet& ASheet) override;

private:
    QPointer<mv::data::DataSet> FProjetoDataSet;
};
