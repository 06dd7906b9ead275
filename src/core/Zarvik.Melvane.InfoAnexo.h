#pragma once
// The attachment sub-object of a client dataset (its InfoAnexo, "InternalInfoAnexo"): adds,
// deletes, saves, opens and copies the files that the attachment rows reference by a
// 32-hex-digit identifier, through the server's attachment methods, with upload progress.
//
// Downloaded files go to the user's private attachments folder (PastaAnexos) under a safe base
// name; names that come from server data never choose the folder.

#include "Param.h"

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <functional>

class TMvClientDataSet;

/// Before-event of an attachment action: clearing pContinueAction cancels it.
using TOnAcaoAnexoEvent = std::function<void(QObject* Sender, bool& pContinueAction)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;
/// Before an upload, with the file's size in bytes; clearing pContinueAction cancels it.
using TOnStartProgressBar = std::function<void(QObject* Sender, bool& pContinueAction, qint64 AFileSize)>;
/// A progress value of the server during an upload, on the file-size scale.
using TOnUpdateProgressBar = std::function<void(QObject* Sender, int AProgress)>;

/// A client callback that answers the server with its function's result (the upload's progress).
class TMessageCallback : public mv::net::Callback {
public:
    using TCallBackMethod = std::function<QJsonValue(const QJsonValue& Arg)>;
    explicit TMessageCallback(TCallBackMethod CallBackMethod) : m_method(std::move(CallBackMethod)) {}
    QJsonValue execute(const QJsonValue& Arg) override { return m_method ? m_method(Arg) : QJsonValue(); }

private:
    TCallBackMethod m_method;
};

class TMvInfoAnexo : public QObject {
    Q_OBJECT
public:
    /// Made by its dataset, which owns it.
    explicit TMvInfoAnexo(TMvClientDataSet* dataSet);
    ~TMvInfoAnexo() override;

    TMvClientDataSet* DataSet() const { return m_dataSet; }

    /// Attachments are handled for this dataset (cloning copies them only then).
    bool Ativo() const { return m_ativo; }
    void setAtivo(bool value) { m_ativo = value; }
    const QString& FieldNameNomeArquivo() const { return m_fieldNomeArquivo; }
    void setFieldNameNomeArquivo(const QString& value) { m_fieldNomeArquivo = value; }
    const QString& FieldNameDescricao() const { return m_fieldDescricao; }
    void setFieldNameDescricao(const QString& value) { m_fieldDescricao = value; }
    const QString& FieldNameAnexo() const { return m_fieldAnexo; }
    void setFieldNameAnexo(const QString& value) { m_fieldAnexo = value; }

    TOnAcaoAnexoEvent OnBeforeAdicionarAnexo;
    TNotifyEvent OnAfterAdicionarAnexo;
    TOnAcaoAnexoEvent OnBeforeApagarAnexo;
    TNotifyEvent OnAfterApagarAnexo;
    TOnAcaoAnexoEvent OnBeforeSalvarComoAnexo;
    TNotifyEvent OnAfterSalvarComoAnexo;
    TOnAcaoAnexoEvent OnBeforeAbrirAnexo;
    TNotifyEvent OnAfterAbrirAnexo;
    TOnStartProgressBar OnStartProgressBar;
    TNotifyEvent OnEndProgressBar;
    TOnUpdateProgressBar OnUpdateProgressBar;

    /// Adds the file at pFileName (only while the record is edited): a new row, posted, then the
    /// upload; when the upload fails that row is deleted (wherever the cursor went meanwhile) and
    /// the failure propagates. EFOpenError when the file cannot be read or is over 32 MB, the
    /// server's limit.
    virtual void AdicionarAnexo(const QString& pFileName, const QString& pFileDesc);
    /// Deletes the current row locally (only while the record is edited); the server keeps the file.
    virtual void ApagarAnexo();
    /// Writes the current attachment's file to the path pFileName.
    virtual void SalvarComoAnexo(const QString& pFileName);
    /// Writes the current attachment's file into PastaAnexos and, when pAbrirAnexo, opens it with
    /// the desktop's program for its type; returns the local path ("" when the row has no name).
    /// Failures read "Erro ao abrir anexo:" + their message.
    virtual QString AbrirAnexo(bool pAbrirAnexo);
    /// A server copy of the current row's file under a new identifier, which it returns; "" when
    /// the row references no file. EDatabaseError when the server gives no identifier back.
    virtual QString ClonarAnexo();

    /// The user's private folder for opened attachments, made (mode 0700) when missing:
    /// $XDG_RUNTIME_DIR/ZarvikMelvane/Anexos, else the user's cache folder. EFCreateError when it
    /// cannot be made, or is not a folder of this user's alone.
    static QString PastaAnexos();

    /// Opens a local file with the desktop's program for its type; false when nothing could.
    using TAbridorArquivo = std::function<bool(const QString& pCaminho)>;
    /// Replaces how AbrirAnexo opens files (QDesktopServices by default; empty restores it);
    /// returns the one replaced.
    static TAbridorArquivo SetAbridorArquivo(TAbridorArquivo pAbridor);

private:
    bool registroEmEdicao() const;
    QString nomeArquivoAtual() const;
    void enviar(const QString& guid, const QString& nomeArquivo, const QByteArray& conteudo);
    QJsonValue progresso(const QJsonValue& arg);
    void baixar(const QString& pasta, const QString& nomeArquivo);
    void desfazerInclusao(const QByteArray& linha, const QString& guid);

    TMvClientDataSet* m_dataSet;
    bool m_ativo = false;
    QString m_fieldNomeArquivo = QStringLiteral("NOME_ARQUIVO");
    QString m_fieldDescricao = QStringLiteral("DESCRICAO");
    QString m_fieldAnexo = QStringLiteral("ANEXO");
};
