#include "ProgramLook.h"

#include "ImageList.h"

// Loads the Portuguese texts, selects language index 1, activates them and installs them
// application-wide until the destructor removes them.
ProgramLook::ProgramLook()
{
    mv::ensureIconTheme();
    m_localizer.loadFile(QStringLiteral(":/ZarvikLocalizerPTBR"));
    m_localizer.setLanguageIndex(1);
    m_localizer.setActive(true);
    mv::Localizer::setApplication(&m_localizer);
}

ProgramLook::~ProgramLook()
{
    mv::Localizer::setApplication(nullptr);
}
