/*
 * Shows the revisions the server returned for a drawing in a read-only grid and records the one
 * the user picks. ShowRevisions decodes the in-memory table text into MemoryTable, which the grid
 * reads through dsMemoryTable. ShowModal puts the drawing number into the message and runs the
 * dialog. The OK button, Enter in the grid and a double click each call SelecionarRevisao and then
 * done(mrOk) inside runGuarded, so a refused choice throws before done and the dialog stays open.
 * After ShowModal returns, the caller reads the choice through the getters.
 */
#include "UFMDialogoRevisaoDesenhos.h"

#include "CodecError.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "MemTableCodec.h"
#include "ProjetoEtapas.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

namespace {
// The template keeps its placeholder. ShowModal replaces "{{DESENHO}}" in a copy, so each call
// starts again from this text.
const char* const kMensagem =
    "As seguintes revisões foram encontradas para o desenho {{DESENHO}}. Qual você deseja utilizar para a importação?";
// The columns the choice reads, by position.
constexpr int kColunaOS = 0;
constexpr int kColunaRevisao = 2;
constexpr int kColunaQtde = 6;
// This is one past the highest index read (kColunaQtde is 6). A table with seven fields is
// therefore enough for every field() call in SelecionarRevisao.
constexpr int kColunasMinimas = 7;

// A text that cannot be decoded, a table that is too narrow and an empty or closed table all end
// in this one message.
EInformationException ListaInvalida()
{
    return EInformationException(QStringLiteral("A lista de revisões recebida do servidor é inválida."));
}
} // namespace

TFMDialogoRevisaoDesenhos::TFMDialogoRevisaoDesenhos(QWidget* AOwner)
    : TFMDialog(AOwner), lblMensagem(new QLabel), MemoryTable(new mv::data::DataSet(this)),
      dsMemoryTable(new mv::data::DataSource(MemoryTable, this)), grdRevisoes(new TMvGrid),
      chkHorasRealizadas(new QCheckBox(QStringLiteral("&Atualizar previsão de horas conforme horas realizadas."))),
      btnOK(new QPushButton(QStringLiteral("&OK"))), FMensagem(QString::fromUtf8(kMensagem))
{
    setObjectName(QStringLiteral("FMDialogoRevisaoDesenhos"));
    lblAppTitle->setText(QStringLiteral("Importar composição do desenho"));
    lblAppDescription->setText(QStringLiteral("Revisões do desenho"));
    MemoryTable->setObjectName(QStringLiteral("MemoryTable"));
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setWordWrap(true);
    lblMensagem->setText(FMensagem);
    chkHorasRealizadas->setObjectName(QStringLiteral("chkHorasRealizadas"));
    chkHorasRealizadas->setChecked(false);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(false);

    grdRevisoes->setObjectName(QStringLiteral("grdRevisoes"));
    grdRevisoes->_CarregarMenuVisoesLayout = false;
    grdRevisoes->_SalvarAutomaticamenteUltimoLayout = false;
    TMvGridDBTableView* view = grdRevisoes->addTableView();
    view->setObjectName(QStringLiteral("grdRevisoesDBTableView"));
    THabilitarBotoes botoes;
    botoes.AdicionarExcluir = false;
    view->SetHabilitarBotoes(botoes);
    view->SetReadOnly(true);
    mv::GridTableView::OptionsBehavior comportamento = view->optionsBehavior();
    comportamento.incSearch = true;
    view->setOptionsBehavior(comportamento);
    view->setDataSource(dsMemoryTable);
    view->Loaded();
    // columns are made from the table's fields when it opens; the quantity stays hidden
    view->DataController()->OnAfterAutoCreateColumns = [view](QObject*) {
        // This runs each time the columns are built from the fields, so every new table hides
        // position 6 again. SelecionarRevisao still reads the quantity from the dataset.
        for (int c = 0; c < view->columnCount(); ++c) {
            view->column(c)->setReadOnly(true);
            view->column(c)->setVisible(c != kColunaQtde);
        }
        view->applyColumns();
    };
    // The filter lets Enter in the grid reach eventFilter before the table view handles the key
    // itself.
    view->tableView()->installEventFilter(this);
    // If SelecionarRevisao throws, the lambda is left before done(mrOk), so a bad list never
    // closes the dialog with a choice.
    connect(view->tableView(), &QTableView::doubleClicked, this, [this] {
        mv::runGuarded([this] {
            SelecionarRevisao();
            done(mrOk);
        });
    });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        mv::runGuarded([this] {
            SelecionarRevisao();
            done(mrOk);
        });
    });

    dxLayoutGroup1->addItem(QString(), lblMensagem, QStringLiteral("lyiMensagem"));
    dxLayoutGroup1->addItem(QString(), grdRevisoes, QStringLiteral("lyiRevisoes"))->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    mv::LayoutGroup* rodape = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Horizontal, {}, QStringLiteral("grpRodape"));
    rodape->setShowBorder(false);
    rodape->addItem(QString(), chkHorasRealizadas, QStringLiteral("lyiHorasRealizadas"));
    rodape->addStretch();
    rodape->addItem(QString(), btnOK, QStringLiteral("lyiOK"));
}

bool TFMDialogoRevisaoDesenhos::ShowRevisions(const QString& AData)
{
    // Closing first means a blank or unreadable text leaves no earlier revisions behind for
    // SelecionarRevisao to pick.
    MemoryTable->close();
    // Blank or whitespace-only text means no revisions: it returns false rather than raising.
    if (AData.trimmed().isEmpty())
        return false;
    mv::data::DataPacket tabela;
    try {
        tabela = mv::data::decodeMemTable(AData);
    } catch (const mv::data::ECodecError&) {
        throw ListaInvalida();
    }
    if (int(tabela.def.fields.size()) < kColunasMinimas)
        throw ListaInvalida();
    // the columns are made anew from this table's fields
    grdRevisoes->activeTableView()->clearColumns();
    MemoryTable->loadFromPacket(std::move(tabela));
    MemoryTable->first();
    // The result is true only when the table has a row. first() puts the cursor on that row, so OK
    // with no click takes the first revision.
    return !MemoryTable->isEmpty();
}

int TFMDialogoRevisaoDesenhos::ShowModal(const QString& ANumeroDesenho)
{
    FNumeroDesenho = ANumeroDesenho;
    // For example, with "123" the label reads "...para o desenho 123. Qual..."; FMensagem itself
    // is left untouched.
    lblMensagem->setText(QString(FMensagem).replace(QStringLiteral("{{DESENHO}}"), ANumeroDesenho));
    return exec();
}

void TFMDialogoRevisaoDesenhos::SelecionarRevisao()
{
    // The checkbox is stored before the checks, so it is recorded even when the list is then
    // refused.
    FHorasRealizadasAsPrevistas = chkHorasRealizadas->isChecked();
    // This check guards the field reads below: a closed, empty or too-narrow table raises instead
    // of reading a missing field.
    if (!MemoryTable->active() || MemoryTable->isEmpty() || MemoryTable->fieldCount() < kColunasMinimas)
        throw ListaInvalida();
    FRevision = MemoryTable->field(kColunaRevisao)->asString();
    FCodigoOSCompleto = MemoryTable->field(kColunaOS)->asString();
    const mv::data::Field* qtde = MemoryTable->field(kColunaQtde);
    bool numero = false;
    // A null quantity, or one that does not convert, leaves numero false, and FQtdePecas becomes
    // 0. Otherwise the value passes through QuantidadeInteira before the cast to int.
    const double valor = qtde->isNull() ? 0.0 : qtde->value().toDouble(&numero);
    FQtdePecas = numero ? int(QuantidadeInteira(valor)) : 0;
}

bool TFMDialogoRevisaoDesenhos::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the grid's table view are handled here; every other object or event goes
    // to the base filter.
    if (event->type() == QEvent::KeyPress && watched == grdRevisoes->activeTableView()->tableView()) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            mv::runGuarded([this] {
                SelecionarRevisao();
                done(mrOk);
            });
            // The Enter is consumed even when the choice was refused, so the table view does not
            // act on it as well.
            return true;
        }
    }
    return TFMDialog::eventFilter(watched, event);
}

void TFMDialogoRevisaoDesenhos::FormShow()
{
    // With no screen of its own the dialog uses the primary screen. With neither, its size and
    // place stay unchanged.
    if (QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        // For example, an available area of 1920×1040 gives 1800×920; the dialog is then centred
        // on that area.
        resize(area.width() - 120, area.height() - 120);
        move(area.center() - rect().center());
    }
    // Focus goes to the grid so Enter and incremental search act on the rows at once.
    grdRevisoes->activeTableView()->tableView()->setFocus();
}
