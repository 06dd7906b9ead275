// Publishes a build on an upgrade site folder: the version file, the archive holding the
// program at its root, and the signature the client checks. The private key stays in the file
// named on the command line; the public key to configure on the clients is printed.

#include "Exceptions.h"
#include "UpgradeSignature.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <zip.h>

#include <sys/stat.h>

namespace {

// Drops the text after the last dot, unless that dot is the first character: "app.exe" gives
// "app", while ".hidden" and "app" come back unchanged.
QString semExtensao(const QString& nome)
{
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    return ponto > 0 ? nome.left(ponto) : nome;
}

// Reads the whole file into memory. An empty file gives an empty array, and a file that cannot be
// opened throws EFOpenError with Qt's reason.
QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw mv::EFOpenError(QStringLiteral("Não é possível ler \"%1\": %2").arg(caminho, f.errorString()));
    return f.readAll();
}

void gravar(const QString& caminho, const QByteArray& dados)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an open
    // error, a short write or a failed commit leaves any earlier file in place.
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
        throw mv::EFCreateError(QStringLiteral("Não é possível gravar \"%1\": %2").arg(caminho, f.errorString()));
}

// The archive: the program alone, at the root, under the upgrade file name, keeping its mode.
QByteArray arquivar(const QString& programa, const QString& nome, const QString& pasta)
{
    const QByteArray conteudo = ler(programa);
    // Only the permission bits of this mode are used below, to give the archived program the same
    // rights as the file on disk.
    struct stat st {};
    ::stat(QFile::encodeName(programa).constData(), &st);
    const QString temporario = QDir(pasta).filePath(QStringLiteral(".publicando.zip"));
    // A leftover from an earlier run is removed first, because ZIP_EXCL makes zip_open fail when
    // the file already exists.
    QFile::remove(temporario);
    int erro = 0;
    zip_t* zip = zip_open(QFile::encodeName(temporario).constData(), ZIP_CREATE | ZIP_EXCL, &erro);
    if (!zip)
        throw mv::EFCreateError(QStringLiteral("Não é possível criar \"%1\".").arg(temporario));
    // With freep 0 the source does not own the buffer, so conteudo must outlive zip_close, and it
    // does as a local of this function.
    zip_source_t* fonte = zip_source_buffer(zip, conteudo.constData(), static_cast<zip_uint64_t>(conteudo.size()), 0);
    const zip_int64_t indice = fonte ? zip_file_add(zip, nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8) : -1;
    // When zip_file_add fails, the source still belongs to the caller and is freed here; on
    // success the archive owns it.
    if (indice < 0) {
        if (fonte)
            zip_source_free(fonte);
        zip_discard(zip);
        throw mv::EFCreateError(QStringLiteral("Falha ao montar o arquivo de atualização."));
    }
    // The Unix mode goes in the high 16 bits: a file with mode 0755 gives (0100000 | 0755) << 16 =
    // 0x81ED0000.
    zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(indice), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(S_IFREG | (st.st_mode & 0777)) << 16);
    // The archive is written to disk only at zip_close; when that fails the handle stays open and
    // must be discarded.
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        QFile::remove(temporario);
        throw mv::EFCreateError(QStringLiteral("Falha ao gravar o arquivo de atualização."));
    }
    // The bytes are read back so that the signature and the published .zip come from the same
    // data.
    const QByteArray bytes = ler(temporario);
    QFile::remove(temporario);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zm-upgrade-publish"));
    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(QStringLiteral("Publica uma versão do programa num site de atualização."));
    opcoes.addHelpOption();
    const QCommandLineOption programa(QStringLiteral("program"), QStringLiteral("O arquivo do programa."), QStringLiteral("arquivo"));
    const QCommandLineOption build(QStringLiteral("build"), QStringLiteral("O número da versão (build)."), QStringLiteral("n"));
    const QCommandLineOption canal(QStringLiteral("channel"), QStringLiteral("O canal (padrão \"Default\")."),
                                   QStringLiteral("canal"), QStringLiteral("Default"));
    const QCommandLineOption chave(QStringLiteral("key"), QStringLiteral("O arquivo da chave privada Ed25519 (PEM)."),
                                   QStringLiteral("arquivo"));
    const QCommandLineOption nome(QStringLiteral("name"),
                                  QStringLiteral("O nome do arquivo de atualização (padrão: o nome do programa)."),
                                  QStringLiteral("nome"));
    const QCommandLineOption saida(QStringLiteral("out"), QStringLiteral("A pasta raiz do site."), QStringLiteral("pasta"));
    opcoes.addOptions({programa, build, canal, chave, nome, saida});
    // process() handles --help and unknown options itself and ends the program.
    opcoes.process(app);

    QTextStream erro(stderr);
    QTextStream out(stdout);
    try {
        bool ok = false;
        // Text such as "abc" leaves ok false, and "0" or "-3" fail the numero <= 0 test, so both
        // end with the usage message.
        const int numero = opcoes.value(build).toInt(&ok);
        if (!opcoes.isSet(programa) || !opcoes.isSet(chave) || !opcoes.isSet(saida) || !ok || numero <= 0)
            throw mv::Exception(QStringLiteral("Informe --program, --build (um inteiro positivo), --key e --out."));
        const QString arquivoNome = opcoes.isSet(nome) ? opcoes.value(nome) : QFileInfo(opcoes.value(programa)).fileName();
        // A channel that is empty or only blanks falls back to "Default".
        const QString canalNome = opcoes.value(canal).trimmed().isEmpty() ? QStringLiteral("Default") : opcoes.value(canal).trimmed();
        // A '/' or ".." in either name would put the files outside <out>/<base>/<channel>.
        if (arquivoNome.isEmpty() || arquivoNome.contains(QLatin1Char('/')) || canalNome.contains(QLatin1Char('/'))
            || arquivoNome == QLatin1String("..") || canalNome == QLatin1String(".."))
            throw mv::Exception(QStringLiteral("Nome de arquivo ou canal inválido."));
        const QByteArray pem = ler(opcoes.value(chave));
        // an unusable key stops before anything is written
        const QString chavePublica = mv::UpgradeSignature::publicKeyOf(pem);
        const QString base = semExtensao(arquivoNome);
        // For example, --name app.exe, the default channel and --out /site give /site/app/Default,
        // holding app.zip, app.sig and app.ver.
        const QString pasta = QDir(opcoes.value(saida)).filePath(base + QLatin1Char('/') + canalNome);
        if (!QDir().mkpath(pasta))
            throw mv::EFCreateError(QStringLiteral("Não é possível criar a pasta \"%1\".").arg(pasta));
        const QByteArray arquivo = arquivar(opcoes.value(programa), arquivoNome, pasta);
        // The signature binds the file name, the channel and the build number to the exact archive
        // bytes.
        const QByteArray assinatura = mv::UpgradeSignature::sign(
            pem, mv::UpgradeSignature::signedText(arquivoNome, canalNome, numero, arquivo));
        // the archive and its signature first: a client reading the new version finds both
        gravar(QDir(pasta).filePath(base + QStringLiteral(".zip")), arquivo);
        gravar(QDir(pasta).filePath(base + QStringLiteral(".sig")), assinatura + '\n');
        gravar(QDir(pasta).filePath(base + QStringLiteral(".ver")), QByteArray::number(numero) + '\n');
        // The public key is printed only after all three files are written.
        out << "FChaveAtualizacao=" << chavePublica << '\n';
        return 0;
    } catch (const mv::Exception& e) {
        erro << e.message() << '\n';
        return 1;
    }
}
