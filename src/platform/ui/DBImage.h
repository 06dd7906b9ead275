#pragma once
// A picture bound to a blob field: it shows the current row's image scaled into its frame (keeping
// the proportions), and loads a picture file into the field or clears it while the dataset edits.

#include "DBFieldLink.h"

#include <QFrame>
#include <QPixmap>

namespace mv {

class DBImage : public DBControl<QFrame> {
    Q_OBJECT
public:
    explicit DBImage(QWidget* parent = nullptr);

    /// The field holds bytes.
    bool hasImage() const;
    /// What is shown (null when the bytes are no picture or there are none).
    const QPixmap& pixmap() const { return m_pixmap; }

    /// Stores the file's bytes in the field; the dataset must be editing. Raises EFOpenError when
    /// the file cannot be read and mv::Exception when it holds no picture Qt can read.
    void loadFromFile(const QString& path);
    /// Empties the field; the dataset must be editing.
    void clearImage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshFromField();
    data::Field& writableField() const;

    QPixmap m_pixmap;
};

} // namespace mv
