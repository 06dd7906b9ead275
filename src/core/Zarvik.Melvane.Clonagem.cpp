#include "Zarvik.Melvane.Clonagem.h"

#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Funcoes.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

using mv::data::DataSet;
using mv::data::DataSetState;
using mv::data::Field;
using mv::data::FieldKind;
using mv::data::FieldType;

namespace {

Q_LOGGING_CATEGORY(lcClonagem, "zm.core.clonagem")

/// How often the UI thread looks whether a copy on the pool has ended, in milliseconds.
constexpr int kIntervaloVigia = 10;

/// Takes a failed copy out of pDestino: the row being inserted is dropped, a posted one reverted
/// (an inserted row goes with its nested rows). Runs while the copy's failure propagates, so a
/// failure here is only logged.
void desfazerCopia(DataSet& pDestino, const QByteArray& linha)
{
    try {
        if (linha.isEmpty()) {
            if (pDestino.state() == DataSetState::Insert)
                pDestino.cancel();
            return;
        }
        // The nested rows put it back into edit state.
        if (EmEdicao(pDestino.state()))
            pDestino.cancel();
        if (pDestino.bookmarkValid(linha)) {
            pDestino.gotoBookmark(linha);
            pDestino.revertRecord();
        }
    } catch (const mv::Exception& e) {
        qCWarning(lcClonagem) << "a failed copy stays in" << pDestino.objectName() << ":" << e.message();
    }
}

/// The before-events; false when a dataset does not take part in cloning.
bool antesDeClonar(DataSet& pOrigem, DataSet& pDestino)
{
    for (DataSet* ds : {&pOrigem, &pDestino}) {
        auto* cds = qobject_cast<TMvClientDataSet*>(ds);
        if (!cds)
            continue;
        if (!cds->HabilitarClonagem())
            return false;
        if (cds->OnBeforeClonarRegistro)
            cds->OnBeforeClonarRegistro(pOrigem, pDestino);
    }
    return true;
}

void depoisDeClonar(DataSet& pOrigem, DataSet& pDestino)
{
    for (DataSet* ds : {&pDestino, &pOrigem}) {
        auto* cds = qobject_cast<TMvClientDataSet*>(ds);
        if (cds && cds->OnAfterClonarRegistro)
            cds->OnAfterClonarRegistro(pOrigem, pDestino);
    }
}

/// A server copy of the attachment the new row references; a row without one keeps none.
void clonarAnexo(DataSet& pDestino)
{
    auto* cds = qobject_cast<TMvClientDataSet*>(&pDestino);
    if (!cds || !cds->InfoAnexo()->Ativo())
        return;
    Field& anexo = cds->fieldByName(cds->InfoAnexo()->FieldNameAnexo());
    if (anexo.asString().trimmed().isEmpty())
        return;
    anexo.setAsString(cds->InfoAnexo()->ClonarAnexo());
}

void copiarDetalhes(DataSet& pOrigem, DataSet& pDestino)
{
    for (Field* field : pOrigem.fields()) {
        if (field->dataType() != FieldType::DataSet)
            continue;
        DataSet* detalhe = field->nestedDataSet();
        if (!detalhe)
            continue;
        DataSet* contraparte = nullptr;
        if (auto* cds = qobject_cast<TMvClientDataSet*>(detalhe))
            contraparte = ObterDetalhePorTabela(pDestino, cds->NomeTabela());
        else if (Field* mesmo = pDestino.findField(field->fullName()); mesmo && mesmo->dataType() == FieldType::DataSet)
            contraparte = mesmo->nestedDataSet();
        if (!contraparte)
            continue;
        if (!detalhe->active())
            detalhe->open();
        if (!contraparte->active())
            contraparte->open();
        CopiarRegistros(detalhe, contraparte, true);
    }
}

} // namespace

void CopiarRegistros(DataSet* pOrigem, DataSet* pDestino, bool pTodos)
{
    if (!pOrigem || !pDestino || !pOrigem->active() || pOrigem->isEmpty())
        return;
    if (!pTodos) {
        CopiarRegistro(*pOrigem, *pDestino);
        return;
    }
    pOrigem->first();
    while (!pOrigem->eof()) {
        CopiarRegistro(*pOrigem, *pDestino);
        pOrigem->next();
    }
}

void CopiarRegistro(DataSet& pOrigem, DataSet& pDestino)
{
    if (!antesDeClonar(pOrigem, pDestino))
        return;
    // Appended, so that copied details keep their order.
    pDestino.append();
    QByteArray linha;
    try {
        CopiarCampos(pOrigem, pDestino);
        clonarAnexo(pDestino);
        depoisDeClonar(pOrigem, pDestino);
        pDestino.post();
        linha = pDestino.bookmark();
        copiarDetalhes(pOrigem, pDestino);
    } catch (...) {
        desfazerCopia(pDestino, linha);
        throw;
    }
}

void CopiarCampos(DataSet& pOrigem, DataSet& pDestino)
{
    auto* origem = qobject_cast<TMvClientDataSet*>(&pOrigem);
    auto* destino = qobject_cast<TMvClientDataSet*>(&pDestino);
    // A new nested row already points at its own master; the source's link would point at the
    // source's master.
    const QStringList doMestre =
        destino && pDestino.state() == DataSetState::Insert ? destino->m_camposDoMestre : QStringList();
    // The fields are the copy's, not the user's: the destination's rules for what a user types
    // (IsClonando) let them in, in whatever order they come.
    const bool clonando = destino && destino->m_clonando.exchange(true, std::memory_order_acq_rel);
    auto fim = qScopeGuard([destino, clonando] {
        if (destino)
            destino->m_clonando.store(clonando, std::memory_order_release);
    });
    for (Field* field : pDestino.fields()) {
        if (field->dataType() == FieldType::DataSet || field->fieldKind() != FieldKind::Data || field->readOnly()
            || (field->providerFlags() & mv::data::pfInKey))
            continue;
        const QString& nome = field->fullName();
        if (destino) {
            if (MesmoTexto(nome, destino->NomeCampoInc()) || !destino->IsCampoClonavel(nome)
                || doMestre.contains(nome, Qt::CaseInsensitive))
                continue;
            if (origem && (MesmoTexto(nome, origem->NomeCampoInc()) || !origem->IsCampoClonavel(nome)))
                continue;
        } else if (origem && !origem->IsCampoClonavel(nome)) {
            continue;
        }
        field->setValue(pOrigem.fieldByName(nome).value());
    }
}

TMvClientDataSet* ObterDetalhePorTabela(DataSet& pDataSet, const QString& pNomeTabela)
{
    for (DataSet* nested : pDataSet.nestedDataSets())
        if (auto* cds = qobject_cast<TMvClientDataSet*>(nested); cds && MesmoTexto(cds->NomeTabela(), pNomeTabela))
            return cds;
    return nullptr;
}

void ClonarRegistroEmTarefa(TMvClientDataSet& pDataSet, QObject* pContexto,
                            std::function<void(std::exception_ptr pFalha)> pFinal)
{
    // The task's outcome. Only the atomic passes between the threads: the task posts nothing,
    // a timer of this thread looks for the end, so the task's work is ordered before the tail.
    struct Resultado {
        std::atomic<bool> pronto{false};
        std::exception_ptr falha;
    };
    auto resultado = std::make_shared<Resultado>();
    QObject* contexto = pContexto ? pContexto : &pDataSet;

    // No view reads the datasets until the tail has run.
    pDataSet.disableControls();
    pDataSet.NestedDisableControls();

    auto* vigia = new QTimer(contexto);
    vigia->setInterval(kIntervaloVigia);
    QObject::connect(vigia, &QTimer::timeout, contexto,
                     [vigia, resultado, dataSet = QPointer<TMvClientDataSet>(&pDataSet), final = std::move(pFinal)] {
                         if (!resultado->pronto.load(std::memory_order_acquire))
                             return;
                         vigia->stop();
                         vigia->deleteLater();
                         mv::runGuarded([&] {
                             auto enable = qScopeGuard([&] {
                                 if (dataSet) {
                                     dataSet->NestedEnableControls();
                                     dataSet->enableControls();
                                 }
                             });
                             if (final)
                                 final(resultado->falha);
                         });
                     });
    vigia->start();
    TMvClientDataSet* alvo = &pDataSet;
    QThreadPool::globalInstance()->start([alvo, resultado] {
        try {
            alvo->ClonarRegistro();
        } catch (...) {
            resultado->falha = std::current_exception();
        }
        resultado->pronto.store(true, std::memory_order_release);
    });
}
