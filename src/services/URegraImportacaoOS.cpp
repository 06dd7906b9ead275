/*
 * After the base validation, the order rule checks the required columns and drops the table on
 * failure. It then fills each empty delivery date from the project dataset when that dataset is
 * active and has a date.
 */
#include "URegraImportacaoOS.h"

#include "DataSet.h"
#include "Field.h"

TRegraImportacaoOS::TRegraImportacaoOS(QObject* AOwner, mv::data::DataSet* AProjetoDataSet)
    : TRegraImportacao(AOwner), FProjetoDataSet(AProjetoDataSet)
{
}

std::shared_ptr<mv::data::DataSet> TRegraImportacaoOS::Validate(mv::data::DataSet& ALayoutDataSet, mv::sheet::Sheet& ASheet)
{
    std::shared_ptr<mv::data::DataSet> tabela = TRegraImportacao::Validate(ALayoutDataSet, ASheet);
    try {
        ValidateRequired(*tabela);
    } catch (...) {
        LiberarValidacao();
        throw;
    }
    // QPointer goes null if the project dataset is destroyed, and then no date is filled.
    if (FProjetoDataSet && FProjetoDataSet->active()) {
        const QVariant entrega = FProjetoDataSet->fieldByName(u"DT_PREVISTA").value();
        mv::data::Field& campo = tabela->fieldByName(u"DT_PREVISTA");
        for (tabela->first(); !tabela->eof(); tabela->next())
            if (campo.isNull() && entrega.isValid()) {
                tabela->edit();
                campo.setValue(FProjetoDataSet->fieldByName(u"DT_PREVISTA").asDateTime());
                tabela->post();
            }
        tabela->first();
    }
    return tabela;
}
