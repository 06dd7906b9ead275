#pragma once
// View classes by name, so that a grid can create a view from its class name. Registration is
// explicit (at start-up); a name registered twice keeps the last factory.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace mv {

class GridView;

class GridViewRegistry {
public:
    using Factory = std::function<GridView*(QWidget* parent)>;

    static void registerView(const QString& name, Factory factory);
    static void unregisterView(const QString& name);
    static bool isRegistered(const QString& name);
    static QStringList names();
    /// A new view of the class, null for an unknown name.
    static GridView* create(const QString& name, QWidget* parent);
};

} // namespace mv
