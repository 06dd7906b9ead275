/*
 * Runs the start-up update check in a small fixed-size dialog and shows the upgrader's phases on
 * screen. The constructor lays out an icon beside a column holding the message above a busy
 * indicator and a progress bar, and wires the upgrader's work and error callbacks to this window.
 * FormShow fills in the upgrade site, key and build number, then starts the check once the event
 * loop turns. Work notices switch the column between the spinning indicator and the bar, and the
 * finish or error notice closes the dialog through Encerrar.
 */
#include "UFMUpgrader.h"

#include "BusyIndicator.h"
#include "Guard.h"
#include "UDMApplication.h"
#include "Zarvik.Melvane.AutoUpgrader.h"
#include "Zarvik.Melvane.Tipos.h"
#include "Zarvik.Melvane.Versao.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

TFMUpgrader::TFMUpgrader(QWidget* AOwner)
    : TFMThemed(AOwner), imgWait(new QLabel), Details(new QLabel(QStringLiteral("Processando..."))),
      ActivityIndicator(new mv::BusyIndicator), ProgressBar(new QProgressBar), AutoUpgrader(new TMvAutoUpgrader(this))
{
    setObjectName(QStringLiteral("FMUpgrader"));
    // A title bar with no close button. Together with reject doing nothing, the user cannot
    // dismiss the dialog while the upgrader works.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    imgWait->setObjectName(QStringLiteral("imgWait"));
    imgWait->setFocusPolicy(Qt::NoFocus);
    imgWait->setAttribute(Qt::WA_TranslucentBackground);
    imgWait->setFrameShape(QFrame::NoFrame);
    imgWait->setPixmap(QIcon::fromTheme(QStringLiteral("download"), QIcon(QStringLiteral(":/images/logo/zarvik-melvane.svg")))
                           .pixmap(QSize(40, 40)));
    Details->setObjectName(QStringLiteral("Details"));
    ActivityIndicator->setObjectName(QStringLiteral("ActivityIndicator"));
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);

    auto* direita = new QWidget;
    auto* coluna = new QVBoxLayout(direita);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->addWidget(Details);
    auto* linha = new QHBoxLayout;
    linha->addWidget(ActivityIndicator);
    linha->addWidget(ProgressBar, 1);
    coluna->addLayout(linha);
    mv::LayoutGroup* faixa = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Horizontal, {},
                                                               QStringLiteral("dxLayoutGroupFaixa"));
    faixa->setShowBorder(false);
    faixa->addItem({}, imgWait, QStringLiteral("dxLayoutItemImgWait"));
    faixa->addItem({}, direita, QStringLiteral("dxLayoutItemDetails"));
    Coluna()->setContentsMargins(8, 6, 8, 6);

    // Neutral values that stay until FormShow sets the real site, key and build number.
    AutoUpgrader->Channel = QStringLiteral("Default");
    AutoUpgrader->CurrentVersion = 0;
    AutoUpgrader->OnWork = [this](EAutoUpgraderWorkAction a, int pos, int count) { AutoUpgraderWork(a, pos, count); };
    AutoUpgrader->OnError = [this](const mv::Exception&) { AutoUpgraderError(); };
    setFixedSize(356, 77);
}

TFMUpgrader::~TFMUpgrader()
{
    // first the worker, which may still call into this window
    delete AutoUpgrader;
    AutoUpgrader = nullptr;
}

void TFMUpgrader::FormShow()
{
    setWindowTitle(ObterNomeSistema());
    MostrarProcessando();
    const TClientConfig config{QString()};
    AutoUpgrader->RootURL = config.SiteAtualizacao();
    AutoUpgrader->TrustedPublicKey = config.ChaveAtualizacao();
    AutoUpgrader->ActiveUpdate = true;
    // The running build's number: the worker goes on only when the remote version is greater than
    // this.
    AutoUpgrader->CurrentVersion = ZM_BUILD_NUMBER;
    // after the first paint
    QTimer::singleShot(0, this, [this] { mv::runGuarded([this] { AutoUpgrader->CheckUpdates(false); }); });
}

// Called from the upgrader's worker. For the two progress phases the worker passes the combined
// download and unzip percent over a total of 200, so the bar reads 150 of 200 once the download is
// done and the program is half unpacked.
void TFMUpgrader::AutoUpgraderWork(int AWorkAction, int pProgressPos, int pProgressCount)
{
    switch (AWorkAction) {
    case waStarted:
        MostrarMensagem(QStringLiteral("Procurando por atualizações on-line..."));
        break;
    case waUpdate:
        MostrarProgresso(QStringLiteral("Baixando nova versão do aplicativo..."), pProgressPos, pProgressCount);
        break;
    case waUnziping:
        MostrarProgresso(QStringLiteral("Descompactando nova versão..."), pProgressPos, pProgressCount);
        break;
    case waFinished:
        Encerrar();
        break;
    default:
        break;
    }
}

void TFMUpgrader::AutoUpgraderError()
{
    // logged by the upgrader; the user only meets the login
    Encerrar();
}

void TFMUpgrader::Encerrar()
{
    // An error notice is followed by the finish notice, so this runs twice, and the visibility
    // check turns the second call into nothing. mrEntregue tells the caller that the replacement
    // script has taken over.
    if (isVisible())
        done(AutoUpgrader && AutoUpgrader->Entregue() ? mrEntregue : QDialog::Accepted);
}

void TFMUpgrader::MostrarProcessando()
{
    MostrarMensagem(QStringLiteral("Processando..."));
}

void TFMUpgrader::MostrarMensagem(const QString& pTexto)
{
    ProgressBar->hide();
    ActivityIndicator->show();
    ActivityIndicator->start();
    Details->setText(pTexto);
    AtualizarTela();
}

void TFMUpgrader::MostrarProgresso(const QString& pTexto, int pPosicao, int pTotal)
{
    // The maximum is set before the value, so a position beyond the previous maximum is not
    // rejected by the bar.
    ProgressBar->setMaximum(pTotal);
    ProgressBar->setValue(pPosicao);
    ProgressBar->show();
    ActivityIndicator->stop();
    ActivityIndicator->hide();
    Details->setText(pTexto);
    AtualizarTela();
}

// Only schedules repaints; they happen when this thread next processes events.
void TFMUpgrader::AtualizarTela()
{
    Details->update();
    ProgressBar->update();
    ActivityIndicator->update();
    update();
}
