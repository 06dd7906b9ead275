#pragma once
// The record window's test fixture: a window over the machine shifts table (TTURNOMQ) with its
// nested days (TTURNOMQDET), the stand-in server holding keys 3, 5, 7, 9 and 12 (5 and 9 outside
// the window's filter), and a logged-in connection module.

#include "ApplicationEvents.h"
#include "DBEdit.h"
#include "StandInServer.h"
#include "UFMDBMdiChild.h"

#include <QPointer>
#include <memory>

class TMvGrid;

class TFMTurnoTeste : public TFMDBMdiChild {
    Q_OBJECT
public:
    TFMTurnoTeste();

    TMvClientDataSet* cdsDias;
    mv::DBEdit* edtDescricao;
    mv::DBEdit* edtControle;
    TMvGrid* grdDias;
    QString Campos = QStringLiteral("DESCRICAO, CONTROLETURNO");

    void CamposPesquisa(QString& pCampos) override { pCampos = Campos; }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Turnos"); }
};

/// The stand-in and the logged-in module for one test.
class RecordStandIn {
public:
    RecordStandIn();
    ~RecordStandIn();
    StandInServer& stand() { return *m_stand; }
    QVariant scalar(const QString& sql) const { return m_stand->scalar(sql); }

private:
    std::unique_ptr<StandInServer> m_stand;
};

/// Collects what reaches the global handler while it lives.
class ErrorCatcher {
public:
    ErrorCatcher();
    ~ErrorCatcher();
    QStringList messages;

private:
    QObject m_owner;
};
