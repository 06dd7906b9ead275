/*
 * Builds a test main window with a ribbon tab "Sistema" holding an About action, shown above the
 * MDI area, which merges that ribbon. The frame then registers itself as the main form and as the
 * MDI host, and restores the previous host when destroyed.
 */
#include "TestMainFrame.h"

#include <QVBoxLayout>

TestMainFrame::TestMainFrame()
    : Ribbon(new mv::Ribbon(this)), RibbonWidget(new mv::RibbonWidget(this)), Area(new mv::MdiArea(this))
{
    setObjectName(QStringLiteral("FMMainMenu"));
    setWindowTitle(QStringLiteral("Zarvik Melvane"));
    acnSobre = CriarAcao(QStringLiteral("acnSobre"), QStringLiteral("Sobre"), 44, {}, QStringLiteral("Sistema"), [] {});
    Ribbon->addTab(QStringLiteral("tabSistema"), QStringLiteral("Sistema"), 99)
        ->addBar(QStringLiteral("barSistema"), QStringLiteral("Sistema"))
        ->addButton(acnSobre, true, QStringLiteral("btnSobre"));
    RibbonWidget->setRibbon(Ribbon);
    Area->setRibbon(Ribbon);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(RibbonWidget);
    column->addWidget(Area, 1);
    resize(1100, 760);
    construct();
    DefinirFormPrincipal(this);
    // The previous host is kept only so that the destructor can put it back once the frame goes
    // away.
    m_previous = mv::setMdiHost(this);
}

TestMainFrame::~TestMainFrame()
{
    mv::setMdiHost(m_previous);
}

void TestMainFrame::showForm(QWidget* form)
{
    Area->addForm(form);
}
