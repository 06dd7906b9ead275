#pragma once
// The auto-upgrader: a component that checks an upgrade site for a newer build of a program
// file and, when one is there and allowed, downloads it, verifies its signature, extracts it
// into a private folder and hands the replacement of the running program to a small script.
// The work runs on a worker thread; every event runs on the component's thread while the
// worker waits for it.

#include "Exceptions.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QTemporaryDir;
class TCustomAutoUpgrader;

enum EAutoUpgraderWorkAction { waStarted = 0, waUpdate = 1, waUnziping = 2, waFinished = 3 };

using TOnAutoUpgraderActionEvent = std::function<void(int pRemoteVersion, bool& ACanExecute)>;
using TOnAutoUpgraderWorkEvent = std::function<void(EAutoUpgraderWorkAction AWorkAction, int pProgressPos, int pProgressCount)>;
using TOnAutoUpgraderErrorEvent = std::function<void(const mv::Exception& E)>;
using TOnReplaceUpgradeFileEvent = std::function<void(const QString& ADownloadedTempFileName)>;
/// Starts a program detached from this one; false when it could not be started.
using TIniciarProcessoEvent = std::function<bool(const QString& pPrograma, const QStringList& pArgumentos)>;

/// The worker: one run of start notice, version check, optional update and finish notice.
class TCustomAutoUpgraderThread : public QThread {
    Q_OBJECT
public:
    struct Parametros {
        QString RootURL;
        QString UpgradeFileName;
        bool ActiveUpdate = false;
        bool ExecuteUpgradeBatch = false;
        QString Channel;
        int CurrentVersion = 0;
        QByteArray ChavePublica; ///< 32 bytes, or empty: nothing is requested
        QString Programa;        ///< the running program's full path
    };

    /// Caps: the version file (more counts as 0), the archive and the program file.
    static constexpr qint64 kMaxVersao = 1024;
    static constexpr qint64 kMaxArquivo = qint64(256) * 1024 * 1024;
    static constexpr qint64 kMaxPrograma = qint64(512) * 1024 * 1024;
    static constexpr int kTimeoutMs = 5000;
    /// The replacement script's name in the private folder.
    static inline const QString NomeScript = QStringLiteral("ZarvikAutoUpgrader.sh");

    TCustomAutoUpgraderThread(TCustomAutoUpgrader* AOwner, Parametros p);
    ~TCustomAutoUpgraderThread() override;

    QString UrlAppName() const { return FUrlAppName; }
    QString UrlVerName() const { return FUrlVerName; }
    QString UrlZipName() const { return FUrlZipName; }
    QString UrlSigName() const { return FUrlSigName; }
    /// The script's fixed text: $1 the PID to wait for, $2 the staged file, $3 the program.
    static QByteArray TextoScript();

protected:
    void run() override;
    /// Download, verification and extraction; then the replacement of the target.
    virtual void ExecutarAtualizacao();
    /// Stages ANewFile beside the program and starts the script that swaps it in.
    virtual void ExecutarBatchAtualizacao(const QString& ANewFile);
    virtual void DoOnReplaceUpgradeFile(const QString& AFileName);
    virtual void DoOnTerminateUpgrade();

private:
    void InternalExecute();
    int LerVersaoRemota();
    /// GET into memory; with a cap, more than pLimite bytes fails (or, with pExcessoVazio,
    /// gives an empty result).
    QByteArray BaixarArquivo(const QString& pUrl, bool pProgresso, qint64 pLimite, bool pExcessoVazio = false);
    /// Extracts the regular root entry named as the upgrade file into pPasta; the target path, or
    /// empty when the archive holds none.
    QString DescompactarAtualizacao(const QByteArray& pArquivo, const QString& pPasta);
    static int CalcularProgresso(qint64 pPosicao, qint64 pTotal);
    void HttpWorkBegin(qint64 pTotal);
    void DoHttpWorkUpdate(qint64 pPosicao);
    void DoUnzipProgress(qint64 pPosicao, qint64 pTotal);
    void DoUpgradeStarted();
    void DoUpgradeFinished();
    void DoWork(EAutoUpgraderWorkAction pAcao, int pPosicao, int pTotal);
    /// Runs f on the owner's thread and waits; an exception of f is raised here.
    void NaThreadDoDono(const std::function<void()>& f);

    TCustomAutoUpgrader* FOwner;
    Parametros FParametros;
    QString FUrlAppName;
    QString FUrlVerName;
    QString FUrlZipName;
    QString FUrlSigName;
    int FVersaoRemota = 0;
    qint64 FWorkCountMax = 0;
    int FWorkProgressHttp = 0;
    int FWorkProgressZip = 0;
    int FUltimoProgresso = -1;
    QNetworkAccessManager* FRede = nullptr;
    std::unique_ptr<QTemporaryDir> FPasta;
};

class TCustomAutoUpgrader : public QObject {
    Q_OBJECT
public:
    explicit TCustomAutoUpgrader(QObject* AOwner = nullptr);
    /// Stops the worker and waits for it, serving its calls meanwhile; its events are no longer run.
    ~TCustomAutoUpgrader() override;

    QString RootURL;
    QString UpgradeFileName; ///< empty: the running program's file name
    bool ActiveUpdate = false;
    int CurrentVersion = 0;
    QString Channel = QStringLiteral("Default");
    QString TrustedPublicKey; ///< base64 of the 32-byte Ed25519 key; empty or invalid: no check
    QString Programa;         ///< the running program's path; empty: this process's file

    TOnAutoUpgraderActionEvent OnCanUpdate;
    TOnAutoUpgraderWorkEvent OnWork;
    TOnAutoUpgraderErrorEvent OnError;
    std::function<void()> OnTerminateUpgrade;
    TOnReplaceUpgradeFileEvent OnReplaceUpgradeFile;
    /// Starts the replacement script; empty: QProcess::startDetached.
    TIniciarProcessoEvent IniciarProcesso;

    /// Starts a worker unless one is running; with AWaitUntilDownload, waits for it to end while
    /// serving its events.
    void CheckUpdates(bool AWaitUntilDownload);
    bool Executando() const;
    /// Whether the replacement was handed to the script: the program should end now.
    bool Entregue() const { return FEntregue; }

private:
    friend class TCustomAutoUpgraderThread;
    void Aguardar();

    std::unique_ptr<TCustomAutoUpgraderThread> FUpgraderThread;
    std::atomic_bool FDestruindo{false};
    std::atomic_bool FEntregue{false};
};
