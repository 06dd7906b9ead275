#pragma once
// The client configuration file: where the application server is and who logged in last, kept
// next to the program (or in the user's configuration folder when the program's folder is not
// writable) as the JSON marshalling form of TClientConfig, in Windows-1252.

#include "Zarvik.JSon.h"

#include <QString>

/// An abstract configuration. Password is kept scrambled: reading unscrambles, writing scrambles.
class TConfig : public TJSonMarshallable {
public:
    ~TConfig() override;

    QString Server() const { return FServer; }
    void SetServer(const QString& value) { FServer = value; }
    QString UserName() const { return FUserName; }
    void SetUserName(const QString& value) { FUserName = value; }
    QString Password() const;
    void SetPassword(const QString& value);

    virtual void SetDefaultValues() = 0;
    /// pFileName trimmed empty: the configuration file of the program.
    virtual void SaveToFile(const QString& pFileName) = 0;
    virtual void LoadFromFile(const QString& pFileName) = 0;

    void DefineFields(TJSonFields& fields) override;

protected:
    TConfig() = default;

private:
    QString FServer;
    QString FUserName;
    QString FPassword;
};

/// The client's connection settings and last login. The constructor loads the file.
class TClientConfig : public TConfig {
public:
    static inline const QString ClassName = QStringLiteral("Zarvik.Melvane.Tipos.TClientConfig");

    /// Loads pFileName, or the program's configuration file when it is blank (callers pass "").
    explicit TClientConfig(const QString& pFileName);

    /// "tcp/ip" or "http".
    QString Protocol() const { return FProtocol; }
    void SetProtocol(const QString& value) { FProtocol = value; }
    int Port() const { return FPort; }
    void SetPort(int value) { FPort = value; }
    /// The customer key, "000.000.000".
    QString Chave() const { return FChave; }
    void SetChave(const QString& value) { FChave = value; }
    /// The key of the connection's cipher filter, an installation setting kept scrambled like the
    /// password; when the file has none, the installation's default applies.
    QString ChaveTransporte() const;
    void SetChaveTransporte(const QString& value);
    /// The SHA-256 fingerprint of the server's certificate, kept beside the server's address;
    /// when the file has none, the installation's (ZM_SERVER_FINGERPRINT).
    QString CertificadoServidor() const { return FCertificadoServidor; }
    void SetCertificadoServidor(const QString& value) { FCertificadoServidor = value; }
    /// A CA file that signs the server's certificate, instead of or besides the fingerprint
    /// (ZM_SERVER_CA_FILE when the file has none).
    QString ArquivoCA() const { return FArquivoCA; }
    void SetArquivoCA(const QString& value) { FArquivoCA = value; }
    /// The upgrade site's root address, http(s) (ZM_UPGRADE_URL when the file has none); empty
    /// means no check for updates.
    QString SiteAtualizacao() const { return FSiteAtualizacao; }
    void SetSiteAtualizacao(const QString& value) { FSiteAtualizacao = value; }
    /// The trusted Ed25519 public key of the upgrades, base64 of 32 bytes (ZM_UPGRADE_KEY when
    /// the file has none).
    QString ChaveAtualizacao() const { return FChaveAtualizacao; }
    void SetChaveAtualizacao(const QString& value) { FChaveAtualizacao = value; }

    /// "tcp/ip", the installation's server (ZM_SERVER, else "localhost"), port 211, the
    /// installation's transport key (ZM_TRANSPORT_KEY, else none), server certificate
    /// (ZM_SERVER_FINGERPRINT, ZM_SERVER_CA_FILE) and upgrade site and key (ZM_UPGRADE_URL,
    /// ZM_UPGRADE_KEY), everything else empty.
    void SetDefaultValues() override;
    /// Replaces the file; EFCreateError when it cannot be written.
    void SaveToFile(const QString& pFileName) override;
    /// A missing, unreadable, invalid or foreign file gives the defaults.
    void LoadFromFile(const QString& pFileName) override;

    QString QualifiedClassName() const override { return ClassName; }
    void DefineFields(TJSonFields& fields) override;

    /// Lets the unmarshaller create TClientConfig objects; loading does it too.
    static void RegisterJSonClass();
    /// The configuration file of a program file: same folder and base name with ".cfg" (a name
    /// without extension gets ".cfg" added); in the user's configuration folder when the
    /// program's folder is not writable, or writable by others than its owner (this user or root).
    static QString ArquivoConfiguracao(const QString& pCaminhoPrograma);
    /// The file read for that program: the one written there when it exists, else the file
    /// beside the program (also in a folder that is not writable), but only when neither it nor
    /// its folder can be changed by others than their owner (this user or root).
    static QString ArquivoConfiguracaoLido(const QString& pCaminhoPrograma);

private:
    struct Blank {};
    explicit TClientConfig(Blank) {}
    QString resolve(const QString& pFileName) const;

    QString FProtocol;
    int FPort = 0;
    QString FChave;
    QString FChaveTransporte;
    QString FCertificadoServidor;
    QString FSiteAtualizacao;
    QString FChaveAtualizacao;
    QString FArquivoCA;
};
