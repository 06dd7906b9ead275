#pragma once
// The server's data-processing services: their base dates, run intervals and indicator counts,
// kept as text in the TINI section "SERVIDOR_COLETOR", and the commands that start or reset a
// service at once. Times are always "HH:mm:ss" and dates are calendar dates, whatever the locale
// and the time zone.

#include "UFMDialogOkCancel.h"

#include <QDate>
#include <QTime>

class QAction;
class TMvClientDataSet;
class TMvServerMethod;

namespace mv::net {
class ProviderConnection;
}

class TFMConfigServicos : public TFMDialogOkCancel {
    Q_OBJECT
public:
    explicit TFMConfigServicos(QWidget* AOwner = nullptr);
    ~TFMConfigServicos() override;

    inline static const QString SecaoServicos = QStringLiteral("SERVIDOR_COLETOR");
    inline static const QString PerguntaIrreversivel =
        QStringLiteral("Deseja realmente executar esse serviço? Essa operação é irreversível!");

    mv::net::ProviderConnection* dspPrincipal;
    TMvClientDataSet* cdsTIni;
    mv::LayoutGroup* grpAbas;
    /// The 16 service commands, in the table's order.
    QList<QAction*> AcoesServico;

    /// The editor of a setting, by its key (also its tooltip and its "chave" property).
    QWidget* Controle(const QString& pChave) const;

    void CarregarConfiguracoes();
    void GravarConfiguracoes();
    /// Ok saves first; a failure keeps the dialog open with its values.
    void done(int r) override;

    /// A stored date as the editor takes it: the calendar date written, never shifted by a zone;
    /// the empty date or an unreadable text give `pPadrao`.
    static QDate LerData(const QString& pValor, const QDate& pPadrao);
    static QString EscreverData(const QDate& pData);
    /// "HH:mm:ss" (also "H:mm:ss" and "HH:mm"); an unreadable text gives `pPadrao`.
    static QTime LerHora(const QString& pValor, const QTime& pPadrao);

protected:
    void FormCreate() override;

private:
    void acnEnviarMensagemServerBrentaExecute(QAction* pAcao);
    /// The service row of `pChave` (ignoring case), current; false when there is none.
    bool LocalizarChave(const QString& pChave);

    TMvServerMethod* smtServico;
};
