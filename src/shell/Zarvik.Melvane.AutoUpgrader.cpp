/*
 * Builds the program's upgrader component, passing its owner to the common upgrader.
 */
#include "Zarvik.Melvane.AutoUpgrader.h"

TMvAutoUpgrader::TMvAutoUpgrader(QObject* AOwner) : TCustomAutoUpgrader(AOwner) {}
