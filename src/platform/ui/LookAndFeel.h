#pragma once
// A shared look-and-feel that layouts and other containers follow: the skin name, whether the
// platform's native style is used, and the content offsets of tab sheets.

#include "Skinnable.h"

#include <QObject>
#include <QPoint>
#include <QString>

namespace mv {

class LookAndFeel : public QObject, public LookAndFeelContainer {
    Q_OBJECT
public:
    explicit LookAndFeel(QObject* parent = nullptr) : QObject(parent) {}

    QString skinName() const { return m_skinName; }
    void setSkinName(const QString& name);
    bool nativeStyle() const { return m_nativeStyle; }
    void setNativeStyle(bool native) override;
    /// Horizontal and vertical offset of a tab sheet's content.
    QPoint tabContentOffset() const { return m_tabOffset; }
    void setTabContentOffset(QPoint offset);

    void setLookAndFeelSkinName(const QString& name) override { setSkinName(name); }

Q_SIGNALS:
    void changed();

private:
    QString m_skinName;
    bool m_nativeStyle = true;
    QPoint m_tabOffset;
};

} // namespace mv
