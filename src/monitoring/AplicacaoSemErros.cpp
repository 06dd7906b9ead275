/*
 * Applies a dataset with a temporary reconcile handler that keeps the first server message and
 * skips refused rows, then cancels every pending change if anything failed; also paints the search
 * boxes' ellipsis icon.
 */
#include "AplicacaoSemErros.h"

#include <QPainter>
#include <QPixmap>

#include "DataSet.h"
#include "Exceptions.h"

#include <QScopeGuard>

bool AplicarSemErros(mv::data::DataSet& ds, QString& pErro)
{
    using mv::data::DataSet;
    const auto anterior = ds.events.onReconcileError;
    QString primeiro;
    ds.events.onReconcileError = [&primeiro](DataSet&, const mv::data::ApplyError& e, mv::data::ReconcileAction& acao) {
        if (primeiro.isEmpty())
            primeiro = e.message;
        acao = mv::data::ReconcileAction::Skip;
    };
    // Puts the previous handler back on every exit, exceptions included.
    const auto restaura = qScopeGuard([&] { ds.events.onReconcileError = anterior; });
    int erros = 0;
    try {
        erros = ds.applyUpdates(0);
    } catch (const mv::Exception& e) {
        primeiro = e.message();
        erros = 1;
    }
    // Success needs no error and nothing still pending.
    if (erros == 0 && ds.changeCount() == 0)
        return true;
    if (mv::data::isEditing(ds.state()))
        ds.cancel();
    ds.cancelUpdates();
    pErro = primeiro.isEmpty() ? QStringLiteral("o servidor recusou a gravação.") : primeiro;
    return false;
}

QIcon IconeReticencias()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(QColor(60, 60, 60));
    // Three 3-pixel dots 5 pixels apart, from x 1.5 to 11.5, near the bottom.
    for (int i = 0; i < 3; ++i)
        pintor.drawEllipse(QRectF(1.5 + i * 5, 10, 3, 3));
    pintor.end();
    return QIcon(p);
}
