/*
 * Builds a fixed 51-pixel header of logo, bold title and description and inserts it above the
 * themed layout's column. After construction the window caption is copied from the title label, so
 * descendants set lblAppTitle before then.
 */
#include "UFMDialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QStyle>

TFMDialog::TFMDialog(QWidget* AOwner)
    : TFMThemed(AOwner), HeaderPanel(new QFrame(this)), imgLogo(new QLabel(HeaderPanel)),
      lblAppTitle(new QLabel(QStringLiteral("Title"), HeaderPanel)),
      lblAppDescription(new QLabel(QStringLiteral("Description"), HeaderPanel)),
      dxLayoutGroup1(LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Vertical, {}, QStringLiteral("dxLayoutGroup1")))
{
    HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    lblAppTitle->setObjectName(QStringLiteral("lblAppTitle"));
    lblAppDescription->setObjectName(QStringLiteral("lblAppDescription"));
    dxLayoutGroup1->setShowBorder(false);

    HeaderPanel->setFixedHeight(51);
    HeaderPanel->setAutoFillBackground(true);
    HeaderPanel->setBackgroundRole(QPalette::Base);
    imgLogo->setFixedSize(42, 41);
    // Falls back to the style's computer icon when the application has no window icon, so the logo
    // is never blank.
    const QIcon logo = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                           : QApplication::windowIcon();
    imgLogo->setPixmap(logo.pixmap(42, 41));
    QFont titulo = lblAppTitle->font();
    titulo.setBold(true);
    titulo.setPixelSize(16);
    lblAppTitle->setFont(titulo);

    auto* linha = new QHBoxLayout(HeaderPanel);
    linha->setContentsMargins(6, 4, 6, 4);
    linha->addWidget(imgLogo);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(lblAppTitle);
    textos->addWidget(lblAppDescription);
    linha->addLayout(textos, 1);
    // Index 0 places the header before everything else in Coluna().
    Coluna()->insertWidget(0, HeaderPanel);
}

void TFMDialog::afterConstruction()
{
    TFMThemed::afterConstruction();
    // Reads the title only now, so a title set in a descendant's constructor becomes the caption.
    setWindowTitle(lblAppTitle->text());
}
