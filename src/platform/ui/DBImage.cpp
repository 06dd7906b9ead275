/*
 * Shows a blob field's bytes as a picture and writes picture files into it. refreshFromField
 * decodes the bytes into m_pixmap, which paintEvent draws centred in the frame. loadFromFile and
 * clearImage both go through writableField, which raises unless the field exists and the link can
 * modify.
 */
#include "DBImage.h"

#include "Exceptions.h"
#include "Field.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace mv {

DBImage::DBImage(QWidget* parent) : DBControl<QFrame>(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(64, 64);
    m_link.onRefresh = [this] { refreshFromField(); };
    m_link.refresh();
}

bool DBImage::hasImage() const
{
    const data::Field* f = field();
    // hasRecord already requires the field, so f is never dereferenced when null.
    return m_link.hasRecord() && !f->isNull() && !f->asBytes().isEmpty();
}

data::Field& DBImage::writableField() const
{
    data::Field* f = field();
    if (!f)
        throw EDatabaseError(QStringLiteral("Campo \"%1\" não encontrado.").arg(dataField()));
    if (!m_link.canModify())
        throw EDatabaseError(QStringLiteral("O registro não está em edição."));
    return *f;
}

void DBImage::loadFromFile(const QString& path)
{
    data::Field& f = writableField();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Não foi possível abrir o arquivo \"%1\".").arg(QFileInfo(path).fileName()));
    const QByteArray bytes = file.readAll();
    // The bytes are decoded only to check them; a file Qt cannot read as an image never reaches
    // the field.
    if (QImage::fromData(bytes).isNull())
        throw Exception(QStringLiteral("O arquivo \"%1\" não contém uma imagem válida.").arg(QFileInfo(path).fileName()));
    // The file's raw bytes are stored, not a re-encoded image, so the file's format is kept.
    f.setValue(bytes);
}

void DBImage::clearImage()
{
    data::Field& f = writableField();
    if (!f.isNull())
        f.clear();
}

void DBImage::refreshFromField()
{
    QPixmap shown;
    // Bytes that do not decode leave the pixmap null, so nothing is drawn.
    if (hasImage())
        shown.loadFromData(field()->asBytes());
    m_pixmap = shown;
    update();
}

void DBImage::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_pixmap.isNull())
        return;
    // Keeps a 2-pixel margin inside the frame.
    const QRect area = contentsRect().adjusted(2, 2, -2, -2);
    QSize size = m_pixmap.size();
    // small pictures keep their size; larger ones shrink into the frame
    if (size.width() > area.width() || size.height() > area.height())
        size.scale(area.size(), Qt::KeepAspectRatio);
    // Example: a 400×200 picture in a 100×100 area scales to 100×50 and is centred, 25 pixels from
    // the top and bottom.
    QRect target(QPoint(), size);
    target.moveCenter(area.center());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, m_pixmap);
}

} // namespace mv
