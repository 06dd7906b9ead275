#pragma once
// The skin chooser: an action whose drop-down lists the registered skins (caption, name and a
// colour swatch) for a ribbon button. Picking one reports its name; the caller applies it.

#include <QObject>
#include <QPointer>

class QAction;
class QActionGroup;
class QMenu;

namespace mv {

class SkinGallery : public QObject {
    Q_OBJECT
public:
    SkinGallery(const QString& caption, QObject* parent);
    ~SkinGallery() override;

    /// The action to show in a ribbon bar; its menu lists the skins.
    QAction* action() const { return m_action; }
    QMenu* menu() const { return m_menu; }

    /// Lists the skins registered now, the current one checked.
    void refresh();
    QString currentSkin() const { return m_current; }
    /// Checks the skin of that name without reporting it.
    void setCurrentSkin(const QString& name);
    /// As if the user picked `name` in the list.
    void choose(const QString& name);

Q_SIGNALS:
    void skinChanged(const QString& name);

private:
    QAction* m_action;
    QMenu* m_menu;
    QActionGroup* m_group;
    QString m_current;
};

} // namespace mv
