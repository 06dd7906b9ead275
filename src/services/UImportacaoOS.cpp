/*
 * Imports orders. The constructors pair an OS rule and layout with a destination, and Execute
 * appends each row of a validated table to it, copying text, date and quantity fields. If anything
 * throws, only the rows this call appended are removed before the exception is rethrown.
 */
#include "UImportacaoOS.h"

#include "DataSet.h"
#include "Field.h"
#include "ULayoutImportacaoOS.h"
#include "URegraImportacaoOS.h"

#include <QScopeGuard>

// No project dataset is given to the rule.
TImportacaoOS::TImportacaoOS(mv::data::DataSet* ADataSet) : TImportacaoOS(ADataSet, nullptr) {}

TImportacaoOS::TImportacaoOS(mv::data::DataSet* ADataSet, mv::data::DataSet* AProjetoDataSet)
    : TImportacao(std::make_unique<TRegraImportacaoOS>(nullptr, AProjetoDataSet), std::make_unique<TLayoutImportacaoOS>(),
                  ADataSet)
{
}

TImportacaoOS::TImportacaoOS(std::unique_ptr<TRegraImportacao> ARegraImportacao,
                             std::unique_ptr<TLayoutImportacao> ALayoutImportacao, mv::data::DataSet* ADataSet)
    : TImportacao(std::move(ARegraImportacao), std::move(ALayoutImportacao), ADataSet)
{
}

void TImportacaoOS::Execute(mv::data::DataSet& ASourceDataSet)
{
    // Nothing is done when the table is empty or the destination has been destroyed.
    if (ASourceDataSet.isEmpty() || !FDestDataSet)
        return;
    mv::data::DataSet& destino = *FDestDataSet;
    QList<QByteArray> incluidas;
    destino.disableControls();
    // The controls are re-enabled on every exit, including the rethrow.
    auto reabilitar = qScopeGuard([&destino] { destino.enableControls(); });
    try {
        for (ASourceDataSet.first(); !ASourceDataSet.eof(); ASourceDataSet.next()) {
            destino.append();
            for (const char* nome : {"SUBTITULO", "POSICAO_DESENHO", "REVISAO_DESENHO", "PREDECESSORAS", "N_DESENHO"}) {
                const mv::data::Field& origem = ASourceDataSet.fieldByName(QString::fromLatin1(nome));
                // A null source value leaves the new row's field untouched.
                if (!origem.isNull())
                    destino.fieldByName(QString::fromLatin1(nome)).setAsString(origem.asString());
            }
            // an empty date stays empty, never the zero date
            for (const char* nome : {"DT_PREVISTA", "DT_INICIO_MAIS_CEDO"}) {
                const mv::data::Field& origem = ASourceDataSet.fieldByName(QString::fromLatin1(nome));
                if (!origem.isNull())
                    destino.fieldByName(QString::fromLatin1(nome)).setValue(origem.asDateTime());
            }
            // QTDE_UN is always copied, as an integer.
            destino.fieldByName(u"QTDE_UN").setValue(ASourceDataSet.fieldByName(u"QTDE_UN").asInteger());
            destino.post();
            // Each posted row's bookmark is kept so a failure can remove it.
            incluidas.append(destino.bookmark());
        }
    } catch (...) {
        // Only what this import appended goes, through the ordinary delete (the mirror and the
        // Gantt follow); the editor's other pending changes stay.
        if (destino.state() == mv::data::DataSetState::Insert || destino.state() == mv::data::DataSetState::Edit)
            destino.cancel();
        // The rows are removed newest first, and bookmarks that are no longer valid are skipped.
        for (auto it = incluidas.crbegin(); it != incluidas.crend(); ++it)
            if (destino.bookmarkValid(*it)) {
                destino.gotoBookmark(*it);
                destino.remove();
            }
        throw;
    }
    // The source table is left on its first row.
    ASourceDataSet.first();
}
