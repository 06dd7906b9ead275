#pragma once
// The program's upgrader component, the one its update dialog holds.

#include "Zarvik.Common.AutoUpgrader.h"

class TMvAutoUpgrader : public TCustomAutoUpgrader {
    Q_OBJECT
public:
    explicit TMvAutoUpgrader(QObject* AOwner = nullptr);
};
