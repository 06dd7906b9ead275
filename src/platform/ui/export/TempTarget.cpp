#include "TempTarget.h"

#include "TableWriters.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace mv::exporter {

TempTarget::TempTarget(const QString& target) : m_target(target)
{
    QTemporaryFile t(QFileInfo(target).absolutePath() + QStringLiteral("/.export-XXXXXX"));
    t.setAutoRemove(false);
    if (!t.open())
        failCreate(target, t.errorString());
    m_temp = t.fileName();
}

TempTarget::~TempTarget()
{
    if (!m_done)
        QFile::remove(m_temp);
}

QByteArray TempTarget::localPath() const
{
    return QFile::encodeName(m_temp);
}

void TempTarget::commit()
{
    // a temporary file is private; the export gets the mode any new file of the user gets
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(m_temp).constData(), 0666 & ~mask);
    QFile::remove(m_target);
    if (!QFile::rename(m_temp, m_target))
        failCreate(m_target, QStringLiteral("não foi possível substituir o arquivo"));
    m_done = true;
}

} // namespace mv::exporter
