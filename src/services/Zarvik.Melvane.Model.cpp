/*
 * Maps the server's JSON for a production process onto TPRO_PRO and turns JSON text, a parsed
 * array or a single object into owned TPRO_PRO instances. DefineFields binds each JSON key to the
 * member of the same name, after the base class's fields. RegistrarClassesModelo gives the
 * unmarshaller a factory under the class's qualified name. Each conversion routine calls it first,
 * so callers never have to register before converting.
 */
#include "Zarvik.Melvane.Model.h"

#include "Exceptions.h"

void TPRO_PRO::DefineFields(TJSonFields& f)
{
    // The base's fields come first; TClasseBase defines none, but the call lets a field added
    // there reach this class.
    TClasseBase::DefineFields(f);
    f.field(QStringLiteral("FCodEmpresa"), FCodEmpresa);
    f.field(QStringLiteral("FCodOs"), FCodOs);
    f.field(QStringLiteral("FCodOsAux"), FCodOsAux);
    f.field(QStringLiteral("FCodigo"), FCodigo);
    f.field(QStringLiteral("FSeq"), FSeq);
    f.field(QStringLiteral("FCodGrupoRecurso"), FCodGrupoRecurso);
    f.field(QStringLiteral("FGrupoRecurso"), FGrupoRecurso);
    f.field(QStringLiteral("FCodRecurso"), FCodRecurso);
    f.field(QStringLiteral("FRecurso"), FRecurso);
    f.field(QStringLiteral("FTempoSetup"), FTempoSetup);
    f.field(QStringLiteral("FTempoProcesso"), FTempoProcesso);
    f.field(QStringLiteral("FTempoTotal"), FTempoTotal);
    f.field(QStringLiteral("FObs"), FObs);
    f.field(QStringLiteral("FTarefaTitulo"), FTarefaTitulo);
    f.field(QStringLiteral("FFinalizado"), FFinalizado);
    f.field(QStringLiteral("FDtTerminoPrevisto"), FDtTerminoPrevisto);
    f.field(QStringLiteral("FDtInicioPrevisto"), FDtInicioPrevisto);
    f.field(QStringLiteral("FTravarHrTotal"), FTravarHrTotal);
    f.field(QStringLiteral("FTempoRealizado"), FTempoRealizado);
    f.field(QStringLiteral("FCodServTerceiro"), FCodServTerceiro);
    f.field(QStringLiteral("FCod_Fornecedor"), FCod_Fornecedor);
    f.field(QStringLiteral("FFornecedor"), FFornecedor);
}

void RegistrarClassesModelo()
{
    // The factory only builds a default TPRO_PRO, which the unmarshaller then fills through
    // DefineFields; the key is the same name QualifiedClassName returns.
    TZarvikJSon::RegisterClass(TPRO_PRO::NomeQualificado, [] { return std::make_unique<TPRO_PRO>(); });
}

std::vector<std::unique_ptr<TPRO_PRO>> JSonArrayStringToObjectList(const QString& pTexto)
{
    RegistrarClassesModelo();
    const std::optional<QJsonArray> array = TZarvikJSon::StringToJSonArray(pTexto);
    // Only a non-blank text that fails to parse is an error; an empty or all-whitespace text gives
    // no array and still goes on to the list routine as nullopt.
    if (!array && !pTexto.trimmed().isEmpty())
        throw mv::EConvertError(QStringLiteral("A lista de processos recebida do servidor não é um JSON válido."));
    return JSonArrayToObjectList(array);
}

std::vector<std::unique_ptr<TPRO_PRO>> JSonArrayToObjectList(const std::optional<QJsonArray>& pArray)
{
    RegistrarClassesModelo();
    return TZarvikJSon::JSonArrayToObjectList<TPRO_PRO>(pArray);
}

std::unique_ptr<TPRO_PRO> JSonObjectToObject(const std::optional<QJsonObject>& pObjeto)
{
    RegistrarClassesModelo();
    return TZarvikJSon::JSonObjectToObject<TPRO_PRO>(pObjeto);
}
