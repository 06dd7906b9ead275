#pragma once
// The record window of a table that holds one configuration row: it opens on that row and
// offers only editing, saving, cancelling, refreshing and leaving.

#include "UFMDBMdiChild.h"

class TFMDBMdiChildConfig : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMDBMdiChildConfig(QWidget* AOwner = nullptr);

    void AtualizarEstadoAcoes() override;
    void CamposPesquisa(QString& pCampos) override { pCampos.clear(); }

protected:
    void afterConstruction() override;
};
