/*
 * Asks for the quantity of a new order to split off the focused row of the orders dataset it is
 * given. Three read-only boxes show that row's code, subtitle and quantity through dscTOSAuxAtual,
 * and the spin box takes the new quantity. Ok is routed to accept, which runs the static check
 * DividirEtapa and closes only when the check passes. The split itself is left to the caller,
 * which reads NovaQtde.
 */
#include "UFMDividirEtapa.h"

#include "DBEdit.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "ProjetoEtapas.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <limits>
#include <tuple>

TFMDividirEtapa::TFMDividirEtapa(mv::data::DataSet* pCdsOsAux, QWidget* AOwner)
    : TFMDialogOkCancel(AOwner), dscTOSAuxAtual(new mv::data::DataSource(pCdsOsAux, this)), edtCodOsCompleto(new mv::DBEdit),
      edtSubtitulo(new mv::DBEdit), edtQtdePecas(new mv::DBEdit), spnNovaQtde(new QSpinBox), FCdsOsAux(pCdsOsAux)
{
    setObjectName(QStringLiteral("FMDividirEtapa"));
    lblAppTitle->setText(QStringLiteral("Dividir etapa"));
    lblAppDescription->setText(QStringLiteral("Defina as quantidades que serão geradas a partir da divisão da etapa"));
    dscTOSAuxAtual->setObjectName(QStringLiteral("dscTOSAuxAtual"));

    mv::LayoutGroup* grupo = dxLayoutGroup1->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Dividir a etapa"),
                                                      QStringLiteral("grpDividirEtapa"));
    // Each entry binds one editor to a field of the focused row. All of them are read-only and
    // take no focus, so the spin box is the only input.
    const std::tuple<mv::DBEdit*, const char*, const char*> campos[] = {
        {edtCodOsCompleto, "COD_OS_COMPLETO", "edtCodOsCompleto"},
        {edtSubtitulo, "SUBTITULO", "edtSubtitulo"},
        {edtQtdePecas, "QTDE_PECAS", "edtQtdePecas"},
    };
    for (const auto& [editor, campo, nome] : campos) {
        editor->setObjectName(QString::fromLatin1(nome));
        editor->setDataSource(dscTOSAuxAtual);
        editor->setDataField(QString::fromLatin1(campo));
        editor->setDataReadOnly(true);
        editor->setFocusPolicy(Qt::NoFocus);
    }
    auto* linha = grupo->addGroup(mv::LayoutGroup::Direction::Horizontal);
    linha->setShowBorder(false);
    linha->addItem(QString(), edtCodOsCompleto, QStringLiteral("lyiCodOsCompleto"));
    linha->addItem(QString(), edtSubtitulo, QStringLiteral("lyiSubtitulo"));
    grupo->addItem(QStringLiteral("Quantidade atual"), edtQtdePecas, QStringLiteral("lyiQtdePecas"));

    spnNovaQtde->setObjectName(QStringLiteral("spnNovaQtde"));
    // any whole number may be typed: the check, not the box, refuses
    spnNovaQtde->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    spnNovaQtde->setValue(1);
    dxLayoutGroup1->addItem(QStringLiteral("Qtde. da nova etapa"), spnNovaQtde, QStringLiteral("lyiNovaQtde"));

    // Ok goes through accept(), where the check runs
    DefinirModalResult(btnOk, mrNone);
    connect(btnOk, &QPushButton::clicked, this, &TFMDividirEtapa::accept);
    // The cursor starts in the quantity box, the one field the user is expected to type in.
    spnNovaQtde->setFocus();
    resize(420, 230);
}

int TFMDividirEtapa::NovaQtde() const
{
    return spnNovaQtde->value();
}

void TFMDividirEtapa::DividirEtapa(mv::data::DataSet* pCdsOsAux, int pNovaQtde)
{
    // A null, closed or empty dataset is refused first, so the field read below always has a row.
    if (!pCdsOsAux || !pCdsOsAux->active() || pCdsOsAux->isEmpty())
        throw EInformationException(QStringLiteral("Necessário selecionar uma etapa válida!"));
    // Zero and negative values reach this check because the spin box accepts any int.
    if (pNovaQtde <= 0)
        throw EInformationException(QStringLiteral("A nova quantidade deve ser maior que 0 (zero)!"));
    const double atual = QuantidadeInteira(pCdsOsAux->fieldByName(u"QTDE_PECAS").asFloat());
    // The current quantity passes through QuantidadeInteira first. For example, with QTDE_PECAS 10
    // the values 1 to 9 pass, and 10 or more are refused.
    if (pNovaQtde >= atual)
        throw EInformationException(QStringLiteral("A nova quantidade deve ser menor que a quantidade atual!"));
}

void TFMDividirEtapa::accept()
{
    // a value typed and not yet confirmed in the box counts
    spnNovaQtde->interpretText();
    // When runGuarded reports a failure, accept returns without calling the base, so the dialog
    // stays open with the typed value.
    if (!mv::runGuarded([this] { DividirEtapa(FCdsOsAux, spnNovaQtde->value()); }))
        return;
    TFMDialogOkCancel::accept();
}
