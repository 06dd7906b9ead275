/*
 * Builds the exception message around the missing column's label.
 */
#include "UEColumnNotFound.h"

EColumnNotFound::EColumnNotFound(const QString& AColumnLabel)
    : mv::Exception(QStringLiteral("A coluna ") + AColumnLabel + QStringLiteral(" não foi encontrada na planilha"))
{
}
